// The binding of pelvan37: the window when a display is reachable and the window host starts,
// otherwise the terminal; PELVAN37_HOST=window|terminal forces one. The window host is a module
// of its own, loaded only here, so a run in the terminal maps no library of a desktop. Either
// way the host is a table of functions (platform/host.h), bound once it has started.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "choose_host.h"
#include "../platform/host.h"
#include "../hosts/terminal/terminal_host.h"
#ifdef PELVAN37_HAVE_WINDOW
#include "window_loader.h"
#endif

namespace {

#ifdef PELVAN37_HAVE_WINDOW
const HostFunctions* Window = nullptr;
#endif

bool StartWindow()
{
#ifdef PELVAN37_HAVE_WINDOW
    static bool tried = false;
    if (!tried) Window = LoadWindowModule();
    tried = true;
    if (Window && Window->Start()) {
        HostBind(*Window);
        return true;
    }
#endif
    return false;
}

bool StartTerminal()
{
    if (!TerminalHost.Start()) return false;
    HostBind(TerminalHost);
    return true;
}

}  // namespace

bool ProgramHostStart()
{
    const char* forced = std::getenv("PELVAN37_HOST");
    if (forced && std::strcmp(forced, "window") == 0) return StartWindow();
    if (forced && std::strcmp(forced, "terminal") == 0) return StartTerminal();
    if (forced && *forced) {
        std::fprintf(stderr, "pelvan37: PELVAN37_HOST must be window or terminal\n");
        return false;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool desktop = (display && *display) || (wayland && *wayland);
    return (desktop && StartWindow()) || StartTerminal();
}
