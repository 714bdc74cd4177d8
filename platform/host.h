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

bool HostStart();                          // take the screen and keyboard; false when this host cannot
void HostStop();                           // give them back; safe to call more than once
void HostPresent();                        // show the machine state now (a host may skip frames)
bool HostPollInput(HostEvent* event);      // the next input event, if any, without waiting
int64_t HostNow();                         // monotonic nanoseconds since HostStart
// Called on every DOS file operation, so that a long run of them, with no other host call in
// between, still answers the outside world within a fraction of a second: acts on what is
// pending (a signal that ends the run ends it here, the screen given back first, and does not
// return), and returns true when a break waits for HostPollInput. Cheap: looks at the real
// keyboard at most every few milliseconds. A host with nothing from outside returns false.
bool HostInterruptPending();
// Returns at the deadline, or earlier when new input arrives while sleeping. Input that is
// still waiting to be polled does not cut a sleep short (the keyboard buffer may be full).
void HostSleepUntil(int64_t deadlineNs);
void HostBell();                           // a BEL was written
void HostWriteStdout(uint8_t character);   // one character to the program's standard output
[[noreturn]] void HostExit(int exitCode, EndKind kind);
