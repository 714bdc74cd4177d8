// The program driver: the start-up checks, the phases in their fixed order, and the exit path.
#include "driver.h"

#include "../pager/line_index.h"
#include "../pager/pager.h"
#include "../pager/text_reader.h"
#include "../platform/console.h"
#include "../platform/video.h"
#include "../platform/dos.h"
#include "../platform/machine.h"
#include "../scroller/scroller.h"
#include "../scroller/wave.h"
#include "../runtime/banners.h"
#include "../runtime/failure.h"
#include "../runtime/seal.h"

#ifndef PELVAN37_EXPECTED_SIZE
#error "the build sets PELVAN37_EXPECTED_SIZE to the size of data/Pelvan37.Dat"
#endif
static_assert(PELVAN37_EXPECTED_SIZE != 0, "the data file is never empty");

uint32_t ExpectedDataSize = PELVAN37_EXPECTED_SIZE;
uint16_t SavedAttribute = 0;
StartCheck FailedCheck = StartCheck::None;
ProgramPhase RunningPhase = ProgramPhase::Starting;

namespace {

constexpr uint8_t SearchAttributes = 0x3F;  // read-only, hidden, system, label, directory, archive
constexpr uint8_t BannerMode = VideoModeGraphics;
constexpr uint8_t TextMode = VideoModeText;

bool DataCheckPasses()
{
    bool found = false;
    uint32_t size = 0;
    // Any failure of the search, a device error included, counts as nothing found.
    if (FindDirectoryEntry(DataFileName, SearchAttributes, &found, &size) != 0) return false;
    return found && size == ExpectedDataSize;
}

// A failed check ends with exit code 1 after the banner (the original reported success).
[[noreturn]] void FailureSequence(StartCheck failed)
{
    FailedCheck = failed;
    RunningPhase = ProgramPhase::Failure;
    BannerText = FailureBanner;
    ShowBanner();
    ProgramEnd(1);
}

// A refused document: the refusal text stays until a key that was pressed after it.
[[noreturn]] void ShowRefusal()
{
    RunningPhase = ProgramPhase::Refusal;
    while (KeyWaiting()) NextKey();
    if (NextKey() == 0) NextKey();  // a key without a character: its scan code too
    RestoreAndExit(1);
}

}  // namespace

StartCheck FailingStartCheck()
{
    if (!DataCheckPasses()) return StartCheck::DataFile;
    // The executable is read as any file is: a break still ends the run however large it is.
    if (!ExecutableIsUnaltered(DosCheckBreak)) return StartCheck::Executable;
    return StartCheck::None;
}

void PagerSetUp()
{
    SavedAttribute = CurrentAttribute;
    SetForeground(2);
    SetBackground(0);
    StatusRowSetUp();
    ReaderOpen(DataFile, DataFileName);
    TestPendingError();
    LineCount = -1;
    ClearScreen();
    HideCursor();
}

void StatusRowSetUp() { AssignShortString(StatusText, " <-Line       KEYS: (\x18) (\x19)  PgUp/PgDn   Home   End   [ESC]"); }

void ShowBanner()
{
    BuildWaveTable();
    FetchGlyphTable();
    SetVideoMode(BannerMode);
    WaveScroller();
    SetVideoMode(TextMode);
}

void RestoreAndExit(uint8_t exitCode)
{
    RunningPhase = ProgramPhase::Ending;
    ReaderClose(DataFile);
    TestPendingError();
    CurrentAttribute = static_cast<uint8_t>(SavedAttribute);
    ShowCursor();
    ClearScreen();
    ProgramEnd(exitCode);
}

void ProgramMain()
{
    ConsoleStart();
    if (StartCheck failed = FailingStartCheck(); failed != StartCheck::None) FailureSequence(failed);
    RunningPhase = ProgramPhase::Title;
    ShowBanner();
    RunningPhase = ProgramPhase::Starting;
    PagerSetUp();
    if (!CheckDocumentSize(DataFile)) ShowRefusal();
    if (!BuildLineIndex(DataFile)) ShowRefusal();
    RunningPhase = ProgramPhase::Pager;
    RunPager();
    RunningPhase = ProgramPhase::Farewell;
    BannerText = FarewellBanner;
    ShowBanner();
    RestoreAndExit(0);
}

void DriverReset()
{
    ExpectedDataSize = PELVAN37_EXPECTED_SIZE;
    SavedAttribute = 0;
    FailedCheck = StartCheck::None;
    RunningPhase = ProgramPhase::Starting;
}
