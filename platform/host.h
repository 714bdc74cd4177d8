// How the emulated PC meets the real world: each host is one table of functions, and an
// executable binds one table (HostBind) before the program runs; the platform calls through it.
#pragma once
#include <cstdint>
#include <cstdlib>

enum class HostEventKind : uint8_t { Key, Break };

struct HostEvent {
    HostEventKind Kind;
    uint8_t Char;  // code-page-437 character code, 0 for keys without one
    uint8_t Scan;  // PC scan code
};

enum class EndKind : uint8_t { Exit, RuntimeError, Break };

struct HostOverlay;  // host_overlay.h

constexpr int64_t HostForever = INT64_MAX;

// Which part of the program runs, and the line its status row reads: read from the program's
// own state by the reading aids and handed to the host (Shows) for what it shows outside the
// PC's screen, the terminal's title or the page's live region, so that no host reads them off
// the screen.
enum class ProgramPhase : uint8_t { Starting, Title, Failure, Refusal, Pager, Farewell, Ending };
struct ProgramView {
    ProgramPhase Phase;
    int32_t StatusLine;  // the line the status row reads (0-based, as it counts); -1 outside the pager
};

// The contract of each function. Only platform/ calls them (the devices of the emulated PC),
// apart from Start, which the executable calls once, before the program runs. None is called
// from a signal handler or from two threads. A plain C view, so that a host loaded at run time
// (the window module) can hand its table across.
struct HostFunctions {
    // Takes the screen and keyboard; false when this host cannot. Called once, before any
    // other. Never throws.
    bool (*Start)();
    // Shows the machine state now; a host may skip frames it cannot draw in time (a slow
    // terminal makes it skip, not wait). Takes at most the time of drawing one frame; never throws.
    void (*Present)();
    // The next input event, if any, without waiting. Never blocks and never throws.
    bool (*PollInput)(HostEvent* event);
    // Monotonic nanoseconds since Start; never goes back, and may run ahead of real time where
    // a wait costs this host nothing (the terminal's retrace after a key). Never blocks or throws.
    int64_t (*Now)();
    // Called on every DOS file operation, so that a long run of them, with no other host call
    // in between, still answers the outside world within a fraction of a second: acts on what
    // is pending (a signal that ends the run ends it here, the screen given back first, and
    // does not return), and returns true when a break waits for PollInput. Cheap: looks at the
    // real keyboard at most every few milliseconds; never blocks. A host with nothing from
    // outside (the headless one) returns false.
    bool (*InterruptPending)();
    // Returns at the deadline (HostForever: only when input comes), or earlier when new input
    // arrives while sleeping. Input that is still waiting to be polled does not cut a sleep
    // short (the keyboard buffer may be full). The one call that blocks. The headless host
    // throws ProgramEnded from it when its script has run out and the program would wait for ever.
    void (*SleepUntil)(int64_t deadlineNs);
    void (*Bell)();  // a BEL was written; never blocks or throws
    // One character to the program's standard output. The window and terminal hosts hold it
    // until Exit, so that it appears after the screen is given back; the headless host writes
    // it at once. Never throws.
    void (*WriteStdout)(uint8_t character);
    // Ends the program: shows the last picture, gives the screen and keyboard back, writes the
    // held standard output and exits with exitCode. Called once a run; nothing follows it. The
    // headless host throws ProgramEnded instead of exiting, so that the simulator or a test
    // goes on. There is no separate stop: Exit is the only way out once Start has succeeded.
    void (*Exit)(int exitCode, EndKind kind);
    // A line about the run, shown where the host has room outside the PC's screen (the
    // terminal's title, the window's title), never on it: the executable's binding hands it the
    // failure banner's reason while the banner runs, the reading aids a short note ("Not
    // found"); "" takes the note back. Null: the host has no such place.
    void (*Note)(const char* text);
    // What the program shows now, handed by the executable's binding before each Present that
    // reaches the host (never by platform/). Never blocks or throws. Null: the host has no use
    // for it.
    void (*Shows)(ProgramView view);
    // What the reading aids want drawn over the text screen from the next Present on (the find
    // prompt, the matched cells, the help), never into it; null: nothing. The overlay is the
    // caller's and stays valid until the next call. Never blocks or throws. Null: the host
    // draws no overlay.
    void (*Overlay)(const HostOverlay* overlay);
};

// The host the platform calls from now on; the table must outlive the run.
void HostBind(const HostFunctions& host);
extern const HostFunctions* BoundHost;
// A table that shows nothing and has nothing from outside (no key, no break, the clock still),
// its Exit ending the process: for reading through DOS before any host has started, so that no
// file call waits on a screen or keyboard.
extern const HostFunctions HostNone;

// The platform's calls, through the bound table.
inline bool HostStart() { return BoundHost->Start(); }
inline void HostPresent() { BoundHost->Present(); }
inline bool HostPollInput(HostEvent* event) { return BoundHost->PollInput(event); }
inline int64_t HostNow() { return BoundHost->Now(); }
inline bool HostInterruptPending() { return BoundHost->InterruptPending(); }
inline void HostSleepUntil(int64_t deadlineNs) { BoundHost->SleepUntil(deadlineNs); }
inline void HostBell() { BoundHost->Bell(); }
inline void HostWriteStdout(uint8_t character) { BoundHost->WriteStdout(character); }
[[noreturn]] inline void HostExit(int exitCode, EndKind kind)
{
    BoundHost->Exit(exitCode, kind);
    std::exit(exitCode);  // a host's Exit does not come back; should one, the run still ends
}
