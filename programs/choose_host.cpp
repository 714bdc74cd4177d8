// The binding of pelvan37: the window when a display is reachable and the window host starts,
// otherwise the terminal; PELVAN37_HOST=window|terminal forces one. The window host is a module
// of its own, loaded only here, so a run in the terminal maps no library of a desktop. Either
// way the host is a table of functions (platform/host.h), bound once it has started.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "choose_host.h"
#include "../platform/host.h"
#include "../runtime/said.h"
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
    bool known = forced && (std::strcmp(forced, "window") == 0 || std::strcmp(forced, "terminal") == 0);
    if (forced && *forced && !known) {
        std::fprintf(stderr, "pelvan37: PELVAN37_HOST must be window or terminal, not %s\n", Quoted(forced).c_str());
        return false;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool desktop = (display && *display) || (wayland && *wayland);
    if (known ? (std::strcmp(forced, "window") == 0 ? StartWindow() : StartTerminal()) : (desktop && StartWindow()) || StartTerminal())
        return true;
    // A terminal that cannot show the reader has been named, with what to use instead.
    if (HostTerminalUnfit()) return false;
#ifdef PELVAN37_HAVE_WINDOW
    const bool refused = WindowModuleRefused();
#else
    const bool refused = false;
#endif
    // One line: what was missing, and, when no terminal was found at all, why.
    const char* missing = HostTerminalMissing();
    std::string why = missing ? std::string(" (") + missing + ")" : std::string();
    if (known && std::strcmp(forced, "terminal") == 0 && missing)
        std::fprintf(stderr, "pelvan37: no terminal to draw on%s: start it from a terminal\n", why.c_str());
    else if (known)
        std::fprintf(stderr, "pelvan37: the %s host cannot start here\n", forced);
    else if (refused)
        std::fprintf(stderr, "pelvan37: no window (said above), and no terminal to draw on%s\n", why.c_str());
    else
        std::fprintf(stderr, "pelvan37: no display for a window, and no terminal to draw on%s: start it from a terminal or a desktop session\n",
                     why.c_str());
    return false;
}

void ProgramTellWithoutTerminal([[maybe_unused]] const std::string& text)
{
#ifdef PELVAN37_HAVE_WINDOW
    // A process with a controlling terminal has one to read standard error on.
    int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) {
        close(tty);
        return;
    }
    WindowModuleAlertShown("pelvan37 could not show the issue", text.c_str());
#endif
}
