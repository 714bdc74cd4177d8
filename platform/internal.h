// Shared by the devices of the emulated PC: how waiting is turned into sleeping.
#pragma once
#include <cstdint>

enum class PollKind : uint8_t { None, Retrace, Key };

// A poll that gives the same answer as the poll just before it, of the same kind, means the
// program is spinning on it: the caller then sleeps until the answer can change.
bool PollRepeats(PollKind kind, bool answer);
void PollRecord(PollKind kind, bool answer);
void PollForget();  // any other operation ends a streak

// Shows the screen, sleeps until the deadline or input, then takes the input in.
void PlatformSleepUntil(int64_t deadlineNs);

// Acts on a Ctrl-Break waiting with the host (and on keys, in order): "^C", exit code 255.
void ConsoleCheckBreak();
