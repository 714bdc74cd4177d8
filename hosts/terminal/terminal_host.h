// The terminal host: its table of functions, and each of them under its own name for the tests
// that drive it directly. The window host is a module loaded at run time (window_module.h).
#pragma once
#include "../../platform/host.h"

extern const HostFunctions TerminalHost;

bool HostTerminalStart();
// The last start found a terminal that cannot show the reader and said so on standard error.
bool HostTerminalUnfit();
// Why the last start found no terminal at all (/dev/tty would not open as one), or null: the
// binding puts it into its one line, beside what it found of a display.
const char* HostTerminalMissing();
void HostTerminalNote(const char* text);
void HostTerminalShows(ProgramView view);
void HostTerminalOverlay(const HostOverlay* overlay);
void HostTerminalPresent();
bool HostTerminalPollInput(HostEvent* event);
int64_t HostTerminalNow();
bool HostTerminalInterruptPending();
void HostTerminalSleepUntil(int64_t deadlineNs);
void HostTerminalBell();
void HostTerminalWriteStdout(uint8_t character);
[[noreturn]] void HostTerminalExit(int exitCode, EndKind kind);
