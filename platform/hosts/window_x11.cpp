// The window host's X connection under SDL: the descriptor it sleeps on, the events the X
// library has already read, and the flush before a sleep. Other video drivers have none.
#include "window.h"
// After the program's headers: the X library's names (CursorShape among them) are macros.
#include <SDL_syswm.h>

namespace {
Display* Connection = nullptr;
}  // namespace

int WindowX11Connect(SDL_Window* window)
{
    Connection = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) Connection = info.info.x11.display;
#endif
    return Connection ? XConnectionNumber(Connection) : -1;
}

int WindowX11Queued() { return Connection ? XQLength(Connection) : 0; }

void WindowX11Flush()
{
    if (Connection) XFlush(Connection);
}
