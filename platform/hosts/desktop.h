// The window and terminal hosts, each the full set of Host functions under its own prefix.
#pragma once
#include "../host.h"

bool HostWindowStart();
void HostWindowStop();
void HostWindowPresent();
bool HostWindowPollInput(HostEvent* event);
int64_t HostWindowNow();
bool HostWindowInterruptPending();
void HostWindowSleepUntil(int64_t deadlineNs);
void HostWindowBell();
void HostWindowWriteStdout(uint8_t character);
[[noreturn]] void HostWindowExit(int exitCode, EndKind kind);

bool HostTerminalStart();
void HostTerminalStop();
void HostTerminalPresent();
bool HostTerminalPollInput(HostEvent* event);
int64_t HostTerminalNow();
bool HostTerminalInterruptPending();
void HostTerminalSleepUntil(int64_t deadlineNs);
void HostTerminalBell();
void HostTerminalWriteStdout(uint8_t character);
[[noreturn]] void HostTerminalExit(int exitCode, EndKind kind);
