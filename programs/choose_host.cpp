// The binding of pelvan37: the window when a display is reachable and the window host starts,
// otherwise the terminal; PELVAN37_HOST=window|terminal forces one. The window host is a module
// of its own, loaded only here, so a run in the terminal maps no library of a desktop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../platform/host.h"
#include "../hosts/terminal/terminal_host.h"
#ifdef PELVAN37_HAVE_WINDOW
#include "window_loader.h"
#endif

namespace {

enum class Chosen { None, Window, Terminal };
Chosen Host = Chosen::None;

#ifdef PELVAN37_HAVE_WINDOW
const WindowHostFunctions* Window = nullptr;
#endif

bool StartWindow()
{
#ifdef PELVAN37_HAVE_WINDOW
    static bool tried = false;
    if (!tried) Window = LoadWindowModule();
    tried = true;
    if (Window && Window->Start()) {
        Host = Chosen::Window;
        return true;
    }
#endif
    return false;
}

bool StartTerminal()
{
    if (HostTerminalStart()) {
        Host = Chosen::Terminal;
        return true;
    }
    return false;
}

}  // namespace

#ifdef PELVAN37_HAVE_WINDOW
#define DISPATCH(call, ...) (Host == Chosen::Window ? Window->call(__VA_ARGS__) : HostTerminal##call(__VA_ARGS__))
#else
#define DISPATCH(call, ...) HostTerminal##call(__VA_ARGS__)
#endif

bool HostStart()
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

void HostPresent() { DISPATCH(Present); }
bool HostPollInput(HostEvent* event) { return DISPATCH(PollInput, event); }
int64_t HostNow() { return DISPATCH(Now); }
bool HostInterruptPending() { return DISPATCH(InterruptPending); }
void HostSleepUntil(int64_t deadlineNs) { DISPATCH(SleepUntil, deadlineNs); }
void HostBell() { DISPATCH(Bell); }
void HostWriteStdout(uint8_t character) { DISPATCH(WriteStdout, character); }
void HostExit(int exitCode, EndKind kind)
{
    DISPATCH(Exit, exitCode, kind);
    std::exit(exitCode);
}
