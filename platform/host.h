// How the emulated PC meets the real world. Exactly one host binds these functions in an
// executable; the platform calls them when the program waits, polls or ends.
#pragma once
#include <cstdint>

enum class HostEventKind : uint8_t { Key, Break };

struct HostEvent {
    HostEventKind Kind;
    uint8_t Char;  // code-page-437 character code, 0 for keys without one
    uint8_t Scan;  // PC scan code
};

enum class EndKind : uint8_t { Exit, RuntimeError, Break };

constexpr int64_t HostForever = INT64_MAX;

// The contract of each function. Only platform/ calls them (the devices of the emulated PC),
// apart from HostStart, which the executable calls once, before the program runs. None is
// called from a signal handler or from two threads.

// Takes the screen and keyboard; false when this host cannot. Called once, before any other.
// Never throws.
bool HostStart();
// Shows the machine state now; a host may skip frames it cannot draw in time (a slow terminal
// makes it skip, not wait). Takes at most the time of drawing one frame; never throws.
void HostPresent();
// The next input event, if any, without waiting. Never blocks and never throws.
bool HostPollInput(HostEvent* event);
// Monotonic nanoseconds since HostStart; never goes back. Never blocks or throws.
int64_t HostNow();
// Called on every DOS file operation, so that a long run of them, with no other host call in
// between, still answers the outside world within a fraction of a second: acts on what is
// pending (a signal that ends the run ends it here, the screen given back first, and does not
// return), and returns true when a break waits for HostPollInput. Cheap: looks at the real
// keyboard at most every few milliseconds; never blocks. A host with nothing from outside
// (the headless one) returns false.
bool HostInterruptPending();
// Returns at the deadline (HostForever: only when input comes), or earlier when new input
// arrives while sleeping. Input that is still waiting to be polled does not cut a sleep short
// (the keyboard buffer may be full). The one call that blocks. The headless host throws
// ProgramEnded from it when its script has run out and the program would wait for ever.
void HostSleepUntil(int64_t deadlineNs);
void HostBell();                           // a BEL was written; never blocks or throws
// One character to the program's standard output. The window and terminal hosts hold it until
// HostExit, so that it appears after the screen is given back; the headless host writes it at
// once. Never throws.
void HostWriteStdout(uint8_t character);
// Ends the program: shows the last picture, gives the screen and keyboard back, writes the
// held standard output and exits with exitCode. Called once a run; nothing follows it. The
// headless host throws ProgramEnded instead of exiting, so that the simulator or a test goes on.
// There is no separate stop: HostExit is the only way out once HostStart has succeeded.
[[noreturn]] void HostExit(int exitCode, EndKind kind);
