// The program driver: start-up checks, title, pager, farewell, and the one exit path.
#pragma once
#include <cstdint>

#include "../platform/host.h"

extern uint32_t ExpectedDataSize;  // the size of the data file that ships with the program
extern uint16_t SavedAttribute;    // the attribute in force when the pager is set up

// The start-up check that showed the failure banner: the data file's search and size, or the
// executable's seal (the DOS layer and the seal keep the details).
enum class StartCheck : uint8_t { None, DataFile, Executable };
extern StartCheck FailedCheck;

// The phase ProgramMain has reached; only the driver sets it (the reading aids read it).
extern ProgramPhase RunningPhase;

constexpr char DataFileName[] = "Pelvan37.Dat";  // looked for in any case
// The start-up checks in their order (the data file, then the executable): the first that
// fails, or None. A run shows the failure banner for it; the reading aids that start no PC
// refuse the same way.
StartCheck FailingStartCheck();

[[noreturn]] void ProgramMain();
void ShowBanner();
void PagerSetUp();  // the attribute saved, green on black, the status row, the reader opened
// The status row's key help beside the line number: the one place its text is written.
void StatusRowSetUp();
[[noreturn]] void RestoreAndExit(uint8_t exitCode);

// Puts the driver's own objects back to their state at program start (the shipped data size
// among them). The pager and the runtime reset theirs: PagerReset, RuntimeReset.
void DriverReset();
