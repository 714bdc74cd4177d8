// Shared by the devices of the emulated PC: how waiting is turned into sleeping (the poll
// streak itself, and its rule, are in machine.h).
#pragma once
#include <cstdint>

#include "machine.h"

// Shows the screen, sleeps until the deadline or input, then takes the input in.
void PlatformSleepUntil(int64_t deadlineNs);

// Acts on a Ctrl-Break waiting with the host (and on keys, in order): "^C", exit code 255.
void ConsoleCheckBreak();
