// The failure convention: one pending input/output error code, tested after each group of
// file or console operations, and the run-time error end when a test finds it set.
#pragma once
#include <cstdint>

extern uint16_t PendingError;  // 0: none

// Ends the program with the run-time error message when PendingError is not 0; the message
// names this call's place in the program's code.
void TestPendingError();

// Whether the program is ending with the run-time error message (from the test that found the
// code until the program has ended).
bool EndingOnRuntimeError();

// Puts the runtime's objects (PendingError, the error place, BannerText) back as at start.
void RuntimeReset();

// Program end on every path: closes the console (which acts on a pending break), writes the
// run-time error message when there is one, and hands the exit code to the system.
[[noreturn]] void ProgramEnd(uint8_t exitCode);
