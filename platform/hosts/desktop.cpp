// The binding of pelvan37: the window when a display is reachable and SDL starts, otherwise
// the terminal; PELVAN37_HOST=window|terminal forces one.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../host.h"
#include "desktop.h"

namespace {

// Chooses one of two hosts at start and sends the later calls to it. The first host to start
// records itself in Host, which DISPATCH reads at each call when both are built in. HostStart must
// therefore succeed before the calls that draw, read input or wait.
enum class Chosen { None, Window, Terminal };
Chosen Host = Chosen::None;

bool StartWindow()
{
#ifdef PELVAN37_HAVE_WINDOW
    if (HostWindowStart()) {
        Host = Chosen::Window;
        return true;
    }
#endif
    // Host stays unchanged here, so HostStart can still try the terminal.
    return false;
}

bool StartTerminal()
{
#ifdef PELVAN37_HAVE_TERMINAL
    if (HostTerminalStart()) {
        Host = Chosen::Terminal;
        return true;
    }
#endif
    return false;
}

}  // namespace

#if defined(PELVAN37_HAVE_WINDOW) && defined(PELVAN37_HAVE_TERMINAL)
// DISPATCH(PollInput, event) becomes HostWindowPollInput(event) or HostTerminalPollInput(event);
// None also takes the terminal branch.
#define DISPATCH(call, ...) (Host == Chosen::Window ? HostWindow##call(__VA_ARGS__) : HostTerminal##call(__VA_ARGS__))
#elif defined(PELVAN37_HAVE_WINDOW)
#define DISPATCH(call, ...) HostWindow##call(__VA_ARGS__)
#else
#define DISPATCH(call, ...) HostTerminal##call(__VA_ARGS__)
#endif

bool HostStart()
{
    const char* forced = std::getenv("PELVAN37_HOST");
    // A forced host has no fallback: if it cannot start, neither does the program.
    if (forced && std::strcmp(forced, "window") == 0) return StartWindow();
    if (forced && std::strcmp(forced, "terminal") == 0) return StartTerminal();
    // An empty value counts as unset.
    if (forced && *forced) {
        std::fprintf(stderr, "pelvan37: PELVAN37_HOST must be window or terminal\n");
        return false;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool desktop = (display && *display) || (wayland && *wayland);
    // With neither display variable set, the window is not tried.
    return (desktop && StartWindow()) || StartTerminal();
}

void HostStop()
{
    // Without this test, None would reach the terminal's Stop.
    if (Host != Chosen::None) DISPATCH(Stop);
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
