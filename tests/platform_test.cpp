// The emulated PC on the headless host: console, keyboard, break, retrace clock, DOS on POSIX.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../hosts/headless/headless.h"
#include "../platform/console.h"
#include "../platform/dos.h"
#include "../platform/machine.h"
#include "../platform/test_bounds.h"
#include "../platform/vga_render.h"
#include "../platform/video.h"
#include "test_support.h"

namespace {

void PowerOn()
{
    HeadlessReset();
    DosReset();
    MachineReset();
    ConsoleStart();
}

void Write(const std::string& text) { WriteText(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

std::string RowText(int row)
{
    std::string s;
    for (const TextCell& c : Machine.Text[row - 1]) s.push_back(static_cast<char>(c.Char));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int Col() { return Machine.CursorCol + 1; }
int Row() { return Machine.CursorRow + 1; }

TEST(Console, PowerOnIsModeThreeBlankInLightGrey)
{
    PowerOn();
    EXPECT_EQ(Machine.VideoMode, VideoModeText);
    EXPECT_EQ(CurrentAttribute, 0x07);
    EXPECT_EQ(Col(), 1);
    EXPECT_EQ(Row(), 1);
    EXPECT_EQ(Machine.CursorStart, 0x06);
    EXPECT_EQ(Machine.CursorEnd, 0x07);
    for (const auto& row : Machine.Text)
        for (const TextCell& c : row) ASSERT_TRUE(c.Char == 0x20 && c.Attr == 0x07);
}

TEST(Console, StartTakesTheAttributeUnderTheCursorWithoutBlink)
{
    PowerOn();
    Machine.Text[0][0].Attr = 0x9E;
    ConsoleStart();
    EXPECT_EQ(CurrentAttribute, 0x1E);
}

struct WriteCase {
    const char* Name;
    uint8_t StartCol, StartRow;
    std::string Text;
    int Col, Row;
    std::string Row1;  // expected text of the start row afterwards
};

TEST(Console, ControlCodesWrapAndScroll)
{
    const WriteCase cases[] = {
        {"plain", 1, 1, "abc", 4, 1, "abc"},
        {"carriage return", 5, 1, "ab\rX", 2, 1, "X   ab"},
        {"line feed keeps the column", 3, 1, "ab\ncd", 7, 2, "  ab"},
        {"backspace", 1, 1, "abc\b\bX", 3, 1, "aXc"},
        {"backspace stops at column 1", 1, 1, "\b\bA", 2, 1, "A"},
        {"bell is not shown", 1, 1, "a\ab", 3, 1, "ab"},
        {"tab and ctrl-z are glyphs", 1, 1, "\t\x1a", 3, 1, "\t\x1a"},
        {"wrap after column 80", 79, 1, "abc", 2, 2, std::string(78, ' ') + "ab"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        PowerOn();
        MoveCursor(c.StartCol, c.StartRow);
        Write(c.Text);
        EXPECT_EQ(Col(), c.Col);
        EXPECT_EQ(Row(), c.Row);
        EXPECT_EQ(RowText(c.StartRow), c.Row1);
    }
}

TEST(Console, WrapLastCellKeepsWriting)
{
    PowerOn();
    MoveCursor(79, 1);
    Write("abc");
    EXPECT_EQ(RowText(2), "c");
}

TEST(Console, MovingDownFromRow25ScrollsWithANewRowInTheCurrentAttribute)
{
    PowerOn();
    Write("top");
    MoveCursor(1, 2);
    Write("second");
    CurrentAttribute = 0x1F;
    MoveCursor(10, 25);
    Write("last\n");
    EXPECT_EQ(RowText(1), "second");
    EXPECT_EQ(RowText(24), std::string(9, ' ') + "last");
    EXPECT_EQ(Row(), 25);
    EXPECT_EQ(Col(), 14);
    for (const TextCell& c : Machine.Text[24]) ASSERT_TRUE(c.Char == 0x20 && c.Attr == 0x1F);
    // The wrap at the very last cell scrolls too.
    MoveCursor(80, 25);
    Write("Z");
    EXPECT_EQ(Machine.Text[23][79].Char, 'Z');
    EXPECT_EQ(Row(), 25);
    EXPECT_EQ(Col(), 1);
}

TEST(Console, MoveCursorIgnoresPositionsOutsideTheWindow)
{
    PowerOn();
    MoveCursor(5, 6);
    for (auto [c, r] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {255, 255}}) MoveCursor(static_cast<uint8_t>(c), static_cast<uint8_t>(r));
    EXPECT_EQ(Col(), 5);
    EXPECT_EQ(Row(), 6);
    MoveCursor(80, 25);
    EXPECT_EQ(Col(), 80);
    EXPECT_EQ(Row(), 25);
}

TEST(Console, ColourRules)
{
    struct Case {
        uint8_t Start;
        bool Foreground;
        uint8_t Colour;
        uint8_t Result;
    };
    const Case cases[] = {
        {0x07, true, 2, 0x02},    {0x17, true, 15, 0x1F},   {0x17, true, 16, 0x90},  {0x17, true, 27, 0x9B},
        {0x97, true, 3, 0x13},    {0x07, false, 1, 0x17},   {0x87, false, 9, 0x97},  {0x7F, false, 0, 0x0F},
        {0x8A, false, 255, 0xFA},
    };
    for (const Case& c : cases) {
        CurrentAttribute = c.Start;
        if (c.Foreground) SetForeground(c.Colour);
        else SetBackground(c.Colour);
        EXPECT_EQ(CurrentAttribute, c.Result) << "start " << int(c.Start) << " colour " << int(c.Colour);
    }
}

TEST(Console, ClearScreenAndClearToLineEnd)
{
    PowerOn();
    Write("hello world");
    CurrentAttribute = 0x02;
    MoveCursor(6, 1);
    ClearToLineEnd();
    EXPECT_EQ(RowText(1), "hello");
    EXPECT_EQ(Machine.Text[0][4].Attr, 0x07);
    EXPECT_EQ(Machine.Text[0][5].Attr, 0x02);
    EXPECT_EQ(Col(), 6);
    ClearScreen();
    EXPECT_EQ(Col(), 1);
    EXPECT_EQ(Row(), 1);
    for (const auto& row : Machine.Text)
        for (const TextCell& c : row) ASSERT_TRUE(c.Char == 0x20 && c.Attr == 0x02);
}

// Runs `body` and gives the exit code and kind that ended it.
template <typename Body>
ProgramEnded RunUntilEnd(Body body)
{
    try {
        body();
    } catch (const ProgramEnded& end) {
        return end;
    }
    ADD_FAILURE() << "the program did not end";
    return {};
}

TEST(Keyboard, KeysWithoutACharacterComeAsZeroThenTheScanCode)
{
    PowerOn();
    HeadlessAddKey(0, 'a', 30);
    HeadlessAddKey(0, 0, 72);
    HeadlessAddKey(0, 27, 1);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(NextKey(), 'a');
    EXPECT_EQ(NextKey(), 0);
    EXPECT_TRUE(KeyWaiting());  // still true between the two codes
    EXPECT_EQ(NextKey(), 72);
    EXPECT_EQ(NextKey(), 27);
    EXPECT_EQ(HeadlessKeysLeft(), 0);
}

TEST(Keyboard, AFullBufferNeverLosesAKey)
{
    PowerOn();
    const int keys = KeyBufferSize + KeyHoldSize + 21;  // past the hold, keys stay with the host
    for (int i = 0; i < keys; ++i) HeadlessAddKey(0, static_cast<uint8_t>(i), 1);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(Machine.KeyCount, KeyBufferSize);
    EXPECT_EQ(HeadlessKeysLeft(), keys);
    for (int i = 0; i < keys; ++i) {
        uint8_t code = NextKey();
        if (code == 0) code = NextKey() == 1 ? 0 : 255;  // key 0 comes as 0, then its scan code
        ASSERT_EQ(code, i);
    }
}

TEST(Keyboard, CtrlBreakIsSeenBehindAFullBuffer)
{
    PowerOn();
    for (int i = 0; i < 40; ++i) HeadlessAddKey(0, static_cast<uint8_t>('0' + i), 0);
    HeadlessAddBreak(0);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_TRUE(Machine.BreakPending);
    ProgramEnded end = RunUntilEnd([] { NextKey(); });
    EXPECT_EQ(end.ExitCode, 255);
    EXPECT_EQ(HeadlessKeysLeft(), 0);  // every waiting key discarded, held ones too
}

// Keys past the buffer and the hold stay with the host; a break that comes after them throws
// them away, and the PC sees it as soon as the hold has room: after one key, not 72.
TEST(Keyboard, ABreakDiscardsTheKeysTheHostStillHolds)
{
    PowerOn();
    constexpr int keys = 150;
    for (int i = 0; i < keys; ++i) HeadlessAddKey(0, 'k', 37);
    HeadlessAddBreak(1000000);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(PcKeysWaiting(), KeyBufferSize + KeyHoldSize);
    EXPECT_EQ(HeadlessKeysLeft(), keys);
    WaitMilliseconds(2);
    EXPECT_EQ(HeadlessKeysLeft(), KeyBufferSize + KeyHoldSize);  // only what the PC had taken
    int read = 0;
    ProgramEnded end = RunUntilEnd([&read] {
        for (;;) read += NextKey() == 'k';
    });
    EXPECT_EQ(end.ExitCode, 255);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(HeadlessKeysLeft(), 0);
}

TEST(Keyboard, NextKeyWaitsForTheKeyInVirtualTime)
{
    PowerOn();
    HeadlessAddKey(2000000000, 'x', 45);
    EXPECT_EQ(NextKey(), 'x');
    EXPECT_EQ(HostNow(), 2000000000);
}

TEST(Keyboard, PollingForAKeySleepsUntilItArrives)
{
    PowerOn();
    HeadlessAddKey(500000000, 'k', 37);
    int polls = 0;
    while (!KeyWaiting()) ++polls;
    EXPECT_LE(polls, 2);  // the second poll of a spin sleeps until the key
    EXPECT_EQ(HostNow(), 500000000);
}

// Every device operation between two polls ends the streak, so the second poll answers at
// once instead of sleeping until the key: a program that works between polls is not spinning.
TEST(Keyboard, ADeviceOperationBetweenPollsKeepsTheSecondFromSleeping)
{
    const std::pair<const char*, void (*)()> operations[] = {
        {"nothing", [] {}},  // the control: the repeated poll sleeps
        {"a DOS search", [] { bool found; uint32_t size; FindDirectoryEntry("no-such-file", 0x3F, &found, &size); }},
        {"a DOS open", [] { uint16_t handle; FileOpenRead("no-such-file", &handle); }},
        {"a DOS close", [] { FileClose(7); }},
        {"standard output", [] { DosWriteStdout('x'); }},
        {"a cursor move", [] { MoveCursor(2, 2); }},
        {"a cursor shape", [] { HideCursor(); }},
        {"a text write", [] { Write("x"); }},
        {"a mode set", [] { BiosSetVideoMode(VideoModeText); }},
        {"the font", [] { BiosGraphicsFont8x8(); }},
    };
    for (auto [what, operation] : operations) {
        PowerOn();
        HeadlessAddKey(1000000000, 'k', 37);
        EXPECT_FALSE(KeyWaiting()) << what;
        operation();
        bool spinning = std::string(what) == "nothing";
        EXPECT_EQ(KeyWaiting(), spinning) << what;
        EXPECT_EQ(HostNow(), spinning ? 1000000000 : 0) << what;
    }
}

TEST(Keyboard, WaitMillisecondsTakesVirtualTime)
{
    PowerOn();
    WaitMilliseconds(0);
    EXPECT_EQ(HostNow(), 0);
    WaitMilliseconds(250);
    EXPECT_EQ(HostNow(), 250000000);
}

TEST(Break, ActsAtTheNextKeyReadDiscardingWaitingKeys)
{
    PowerOn();
    MoveCursor(3, 4);
    HeadlessAddKey(0, 'a', 30);
    HeadlessAddBreak(0);
    HeadlessAddKey(0, 'b', 48);
    EXPECT_TRUE(KeyWaiting());
    ProgramEnded end = RunUntilEnd([] { NextKey(); });
    EXPECT_EQ(end.ExitCode, 255);
    EXPECT_EQ(end.Kind, EndKind::Break);
    EXPECT_EQ(RowText(4), "  ^C");
    EXPECT_EQ(Col(), 1);
    EXPECT_EQ(Row(), 5);
    EXPECT_EQ(Machine.KeyCount, 0);
}

TEST(Break, CountsAsAWaitingKeyAndActsAtTheNextTextWrite)
{
    PowerOn();
    HeadlessAddBreak(0);
    EXPECT_TRUE(KeyWaiting());
    ClearScreen();  // not a text write
    ProgramEnded end = RunUntilEnd([] { Write("text"); });
    EXPECT_EQ(end.ExitCode, 255);
    EXPECT_EQ(RowText(1), "^C");
    EXPECT_EQ(Row(), 2);
}

TEST(Break, ActsAtProgramEndAtTheLatest)
{
    PowerOn();
    HeadlessAddBreak(0);
    KeyboardPump();
    ProgramEnded end = RunUntilEnd([] {
        ConsoleClose();
        EndProgram(0);
    });
    EXPECT_EQ(end.ExitCode, 255);
    EXPECT_EQ(end.Kind, EndKind::Break);
    EXPECT_EQ(RowText(1), "^C");
}

TEST(Video, ModeSwitchesClearAndLoadTheDefaultPalette)
{
    PowerOn();
    Write("x");
    Machine.Palette[40][0] = 0;
    BiosSetVideoMode(VideoModeGraphics);
    EXPECT_EQ(Machine.VideoMode, VideoModeGraphics);
    EXPECT_EQ(std::memcmp(Machine.Palette, DefaultPalette, sizeof Machine.Palette), 0);
    FrameBuffer[100] = 7;
    BiosSetVideoMode(VideoModeGraphics);
    EXPECT_EQ(FrameBuffer[100], 0);
    CurrentAttribute = 0x02;
    BiosSetVideoMode(VideoModeText);
    EXPECT_EQ(CurrentAttribute, 0x02);  // the console is not told
    EXPECT_EQ(RowText(1), "");
    EXPECT_EQ(Machine.Text[0][0].Attr, 0x07);
    EXPECT_EQ(Machine.CursorStart, 0x06);
    HideCursor();
    EXPECT_EQ(Machine.CursorStart, 0x20);
    EXPECT_EQ(Machine.CursorEnd, 0x00);
}

TEST(Video, PaletteAndFontFigures)
{
    // Entries 248-255 are black; 32 is the bright blue that starts the hue rings.
    for (int i = 248; i < 256; ++i) EXPECT_EQ(DefaultPalette[i][0] + DefaultPalette[i][1] + DefaultPalette[i][2], 0);
    EXPECT_EQ(DefaultPalette[32][2], 63);
    const uint8_t* font = BiosGraphicsFont8x8();
    const uint8_t letterA[8] = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};
    EXPECT_EQ(std::memcmp(font + 8 * 'A', letterA, 8), 0);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(font[8 * 0xDB + r], 0xFF);  // full block
    for (int r = 0; r < 8; ++r) EXPECT_EQ(font[8 * ' ' + r], 0x00);
}

TEST(Retrace, TheClocksFiguresHold)
{
    EXPECT_EQ(RetraceIndexAt(0), -1);
    EXPECT_EQ(RetraceIndexAt(FirstRetraceNs), 0);
    // 70,086 retraces start in every 1,000 seconds.
    EXPECT_EQ(RetraceIndexAt(FirstRetraceNs + 1000LL * 1000000000) , 70086);
    for (int64_t k : {1, 2, 69, 70, 12345, 999999}) {
        EXPECT_EQ(RetraceIndexAt(RetraceStartNs(k)), k);
        EXPECT_EQ(RetraceIndexAt(RetraceStartNs(k) - 1), k - 1);
    }
    EXPECT_NEAR(double(RetraceStartNs(1) - RetraceStartNs(0)), 14268184.8, 1.0);
}

TEST(Retrace, WaitingOutAndWaitingForStepsOncePerFrame)
{
    PowerOn();
    int64_t previous = -1;
    for (int step = 0; step < 200; ++step) {
        while (InVerticalRetrace()) {}
        while (!InVerticalRetrace()) {}
        int64_t index = RetraceIndexAt(HostNow());
        ASSERT_EQ(HostNow(), RetraceStartNs(index));
        if (previous >= 0) {
            ASSERT_EQ(index, previous + 1);
        }
        previous = index;
    }
}

TEST(Retrace, AWaitForRetraceInProgressGoesOnAtOnce)
{
    PowerOn();
    while (!InVerticalRetrace()) {}
    int64_t at = HostNow();
    MoveCursor(1, 1);  // the pager draws between its waits
    while (!InVerticalRetrace()) {}  // still in the same retrace: no time passes
    EXPECT_EQ(HostNow(), at);
}

class Dos : public ::testing::Test {
protected:
    void SetUp() override { PowerOn(); }
    ScratchDir dir;
};

TEST_F(Dos, FindsNamesWithoutRegardToCaseAndOpensThatEntry)
{
    WriteFile("PELVAN37.DAT", "upper");
    for (const char* name : {"Pelvan37.Dat", "pelvan37.dat", "PELVAN37.DAT"}) {
        bool found = false;
        uint32_t size = 0;
        EXPECT_EQ(FindDirectoryEntry(name, 0x3F, &found, &size), DosOk);
        EXPECT_TRUE(found) << name;
        EXPECT_EQ(size, 5u);
        uint16_t handle = 0;
        ASSERT_EQ(FileOpenRead(name, &handle), DosOk);
        uint8_t buffer[8];
        uint16_t got = 0;
        EXPECT_EQ(FileRead(handle, buffer, 8, &got), DosOk);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "upper");
        EXPECT_EQ(FileClose(handle), DosOk);
    }
    // An exact match wins over one that differs in case.
    WriteFile("Pelvan37.Dat", "exact!");
    bool found;
    uint32_t size;
    FindDirectoryEntry("Pelvan37.Dat", 0x3F, &found, &size);
    EXPECT_EQ(size, 6u);
}

TEST_F(Dos, EntriesThatAreNotPlainFiles)
{
    bool found = true;
    uint32_t size = 1;
    FindDirectoryEntry("Pelvan37.Dat", 0x3F, &found, &size);
    EXPECT_FALSE(found);

    mkdir("Pelvan37.Dat", 0755);
    EXPECT_EQ(FindDirectoryEntry("Pelvan37.Dat", 0x3F, &found, &size), DosOk);
    EXPECT_TRUE(found);
    EXPECT_EQ(size, 0u);  // a directory reports size 0
    uint16_t handle;
    EXPECT_EQ(FileOpenRead("Pelvan37.Dat", &handle), DosAccessDenied);
    rmdir("Pelvan37.Dat");

    // A FIFO in the file's place never blocks the open, and is refused.
    ASSERT_EQ(mkfifo("Pelvan37.Dat", 0644), 0);
    EXPECT_EQ(FileOpenRead("Pelvan37.Dat", &handle), DosAccessDenied);
    unlink("Pelvan37.Dat");

    ASSERT_EQ(symlink("nowhere", "Pelvan37.Dat"), 0);
    FindDirectoryEntry("Pelvan37.Dat", 0x3F, &found, &size);
    EXPECT_FALSE(found);
    EXPECT_EQ(FileOpenRead("Pelvan37.Dat", &handle), DosFileNotFound);
    unlink("Pelvan37.Dat");

    EXPECT_EQ(FileOpenRead("../etc/passwd", &handle), DosFileNotFound);  // names never leave the directory
}

std::string ReadAllOf(uint16_t handle)
{
    uint8_t buffer[64];
    uint16_t got = 0;
    EXPECT_EQ(FileRead(handle, buffer, sizeof buffer, &got), DosOk);
    return std::string(reinterpret_cast<char*>(buffer), got);
}

// The data folder: looked in only for a name the current directory holds no entry of, and the
// open that follows a search opens the entry that search found, wherever it was.
TEST_F(Dos, TheDataFolderStandsBehindTheCurrentDirectory)
{
    const std::string folder = dir.Path() + "/share";
    ASSERT_EQ(mkdir("share", 0755), 0);
    ASSERT_EQ(mkdir("run", 0755), 0);
    ASSERT_EQ(chdir("run"), 0);
    WriteFile(folder + "/DATA.TXT", "installed");
    bool found = true;
    uint32_t size = 0;
    uint16_t handle = 0;
    EXPECT_EQ(FindDirectoryEntry("data.txt", 0x3F, &found, &size), DosNoMoreFiles);  // no folder set: nothing
    EXPECT_FALSE(found);
    EXPECT_EQ(FileOpenRead("data.txt", &handle), DosFileNotFound);

    DosSetDataFolder(folder.c_str());
    EXPECT_EQ(FindDirectoryEntry("data.txt", 0x3F, &found, &size), DosOk);
    EXPECT_TRUE(found);
    EXPECT_EQ(size, 9u);
    EXPECT_TRUE(DosLastSearch().InDataFolder);
    EXPECT_STREQ(DosLastSearch().Entry, "DATA.TXT");
    // A file of that name appearing here after the search does not change what opens.
    WriteFile("data.txt", "local");
    ASSERT_EQ(FileOpenRead("data.txt", &handle), DosOk);
    EXPECT_EQ(ReadAllOf(handle), "installed");
    EXPECT_EQ(FileClose(handle), DosOk);
    // A new search finds it here first, and the open follows.
    EXPECT_EQ(FindDirectoryEntry("DATA.TXT", 0x3F, &found, &size), DosOk);
    EXPECT_FALSE(DosLastSearch().InDataFolder);
    EXPECT_EQ(size, 5u);
    ASSERT_EQ(FileOpenRead("DATA.TXT", &handle), DosOk);
    EXPECT_EQ(ReadAllOf(handle), "local");
    EXPECT_EQ(FileClose(handle), DosOk);
    // An open without a search of its name looks here, then in the folder.
    WriteFile(folder + "/other", "there");
    ASSERT_EQ(FileOpenRead("OTHER", &handle), DosOk);
    EXPECT_EQ(ReadAllOf(handle), "there");
    EXPECT_EQ(FileClose(handle), DosOk);
    EXPECT_EQ(FileOpenRead("absent", &handle), DosFileNotFound);  // in neither
    // Names with a slash reach neither into the folder nor anywhere else.
    EXPECT_EQ(FindDirectoryEntry("../share/other", 0x3F, &found, &size), DosNoMoreFiles);
    EXPECT_EQ(FileOpenRead("../share/other", &handle), DosFileNotFound);
    // A folder that cannot be listed finds nothing; the search says why.
    DosSetDataFolder((folder + "/missing").c_str());
    EXPECT_EQ(FindDirectoryEntry("nothing", 0x3F, &found, &size), DosNoMoreFiles);
    EXPECT_EQ(DosLastSearch().DataFolderError, ENOENT);
    EXPECT_STREQ(DosLastSearch().Name, "nothing");
    EXPECT_EQ(FileOpenRead("nothing", &handle), DosFileNotFound);
    // A reset forgets the folder.
    DosReset();
    EXPECT_STREQ(DosDataFolder(), "");
    EXPECT_EQ(FileOpenRead("other", &handle), DosFileNotFound);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
}

// The aids' read of a file beside DOS: found as an open finds it (any case, here before the
// data folder, a dangling link here leaving the folder to look in), a regular file only, at
// most the bytes asked for; and DOS left as it was: no search recorded, no handle taken, the
// test switch not counted.
TEST_F(Dos, AReadAsideFindsWhatAnOpenFindsAndLeavesDosAlone)
{
    const std::string folder = dir.Path() + "/share";
    ASSERT_EQ(mkdir("share", 0755), 0);
    WriteFile(folder + "/ISSUE.DAT", "installed");
    WriteFile(folder + "/Other", "there");
    WriteFile("issue.dat", "here");
    ASSERT_EQ(symlink("nowhere", "other"), 0);
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    DosSetDataFolder(folder.c_str());
    DosFailFileOperation(1, EIO);
    const struct {
        const char* Name;
        uint32_t Most;
        uint16_t Error;
        const char* Bytes;
        uint32_t Size;
    } cases[] = {
        {"Issue.Dat", 100, DosOk, "here", 4},
        {"issue.dat", 2, DosOk, "he", 4},
        {"OTHER", 100, DosOk, "there", 5},  // the link here leads nowhere: the folder's
        {"folder", 100, DosAccessDenied, "", 0},
        {"pipe", 100, DosAccessDenied, "", 0},
        {"absent", 100, DosFileNotFound, "", 0},
        {"share/ISSUE.DAT", 100, DosFileNotFound, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string bytes = "stale";
        uint32_t size = 99;
        EXPECT_EQ(DosReadAside(c.Name, c.Most, &bytes, &size), c.Error);
        EXPECT_EQ(bytes, c.Bytes);
        EXPECT_EQ(size, c.Size);
    }
    EXPECT_STREQ(DosLastSearch().Name, "");
    EXPECT_EQ(DosLastFailure().Operation, nullptr);
    uint16_t handle = 0;
    EXPECT_EQ(FileOpenRead("issue.dat", &handle), DosReadFault) << "the switch still waits for its first operation";
    ASSERT_EQ(FileOpenRead("issue.dat", &handle), DosOk);
    EXPECT_EQ(handle, 5) << "the first handle is still free";
    EXPECT_EQ(FileClose(handle), DosOk);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
}

TEST_F(Dos, ASizeBeyond32BitsReportsTheLargestSize)
{
    int fd = open("big", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    if (ftruncate(fd, off_t(5) << 30) != 0) GTEST_SKIP() << "no sparse files here";
    close(fd);
    bool found;
    uint32_t size;
    FindDirectoryEntry("BIG", 0x3F, &found, &size);
    EXPECT_EQ(size, 4294967295u);
}

TEST_F(Dos, SeekReadAndHandles)
{
    WriteFile("f", "0123456789");
    uint16_t handle;
    ASSERT_EQ(FileOpenRead("f", &handle), DosOk);
    EXPECT_GE(handle, 5);
    int32_t at;
    EXPECT_EQ(FileSeek(handle, 0, SeekFromEnd, &at), DosOk);
    EXPECT_EQ(at, 10);
    EXPECT_EQ(FileSeek(handle, 25, SeekFromStart, &at), DosOk);  // past the end is accepted
    uint8_t b[4];
    uint16_t got = 9;
    EXPECT_EQ(FileRead(handle, b, 4, &got), DosOk);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(FileSeek(handle, -3, SeekFromCurrent, &at), DosOk);
    EXPECT_EQ(at, 22);
    EXPECT_EQ(FileClose(handle), DosOk);
    EXPECT_EQ(FileClose(handle), DosInvalidHandle);
    EXPECT_EQ(FileRead(handle, b, 4, &got), DosInvalidHandle);
    EXPECT_EQ(FileRead(77, b, 4, &got), DosInvalidHandle);
    // The file was opened read-only and close-on-exec.
    ASSERT_EQ(FileOpenRead("f", &handle), DosOk);
    bool cloexec = false;
    for (int fd = 3; fd < 64; ++fd) {
        int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) cloexec = cloexec || (flags & FD_CLOEXEC);
    }

    EXPECT_TRUE(cloexec);
}

// The position DOS reports without asking the system stays the file's own through reads (short
// ones at the end included), seeks of every kind and a handle used again after a close.
TEST_F(Dos, TheReportedPositionFollowsReadsAndSeeks)
{
    WriteFile("f", "0123456789");
    struct Step {
        char Op;  // 'r' read 4, 's' seek from the start, 'c' from the current position, 'e' from the end
        int32_t Distance;
        int32_t Expected;
    };
    const Step steps[] = {
        {'r', 0, 4}, {'r', 0, 8}, {'r', 0, 10}, {'r', 0, 10}, {'s', 3, 3}, {'r', 0, 7},
        {'c', -2, 5}, {'r', 0, 9}, {'e', -1, 9}, {'s', 25, 25}, {'r', 0, 25}, {'c', 0, 25},
    };
    for (int round = 0; round < 2; ++round) {
        uint16_t handle;
        ASSERT_EQ(FileOpenRead("f", &handle), DosOk);
        int32_t at = -1;
        EXPECT_EQ(FileSeek(handle, 0, SeekFromCurrent, &at), DosOk);
        EXPECT_EQ(at, 0);
        for (const Step& step : steps) {
            uint8_t b[4];
            uint16_t got;
            if (step.Op == 'r') EXPECT_EQ(FileRead(handle, b, 4, &got), DosOk);
            else {
                uint8_t origin = step.Op == 's' ? SeekFromStart : step.Op == 'c' ? SeekFromCurrent : SeekFromEnd;
                EXPECT_EQ(FileSeek(handle, step.Distance, origin, &at), DosOk);
            }
            EXPECT_EQ(FileSeek(handle, 0, SeekFromCurrent, &at), DosOk);
            EXPECT_EQ(at, step.Expected) << "after " << step.Op << " " << step.Distance;
            // The next byte read is the one at the reported position.
            if (at < 10) {
                EXPECT_EQ(FileRead(handle, b, 1, &got), DosOk);
                EXPECT_EQ(b[0], '0' + at);
                EXPECT_EQ(FileSeek(handle, at, SeekFromStart, &at), DosOk);
            }
        }
        EXPECT_EQ(FileClose(handle), DosOk);  // the second round opens the same handle again
    }
}

TEST_F(Dos, TooManyOpenFiles)
{
    WriteFile("f", "x");
    uint16_t handle;
    int opened = 0;
    while (FileOpenRead("f", &handle) == DosOk) ++opened;
    EXPECT_EQ(opened, 15);  // handles 5-19
    EXPECT_EQ(FileOpenRead("f", &handle), DosTooManyOpenFiles);
}

// The errno table: DOS's own numbers for the errors a reader meets, each errno listed once, and
// every row reaching the program the same way from each file call.
TEST(DosErrors, OperatingSystemErrorsBecomeDosNumbers)
{
    const std::pair<int, int> anchors[] = {{ENOENT, 2}, {EACCES, 5}, {EBADF, 6}, {ESPIPE, 25}, {EIO, 161}, {ENXIO, 152}};
    for (auto [os, dos] : anchors) EXPECT_EQ(DosErrorFromErrno(os), dos) << std::strerror(os);
    EXPECT_EQ(DosErrorFromErrno(0), DosOk);
    EXPECT_EQ(DosErrorFromErrno(EPROTO), DosGeneralFailure);  // not listed

    std::set<int> seen;
    for (const DosErrnoRow& row : DosErrnoTable())
        EXPECT_TRUE(seen.insert(row.OsError).second) << row.Name << " is listed twice";
}

TEST_F(Dos, EveryListedErrorReachesTheProgramFromEachFileCall)
{
    WriteFile("f", "abc");
    for (const DosErrnoRow& row : DosErrnoTable()) {
        uint16_t handle;
        bool found;
        uint32_t size;
        DosFailFileOperation(1, row.OsError);
        EXPECT_EQ(FindDirectoryEntry("f", 0x3F, &found, &size), row.Dos) << row.Name;
        DosFailFileOperation(1, row.OsError);
        EXPECT_EQ(FileOpenRead("f", &handle), row.Dos) << row.Name;
        ASSERT_EQ(FileOpenRead("f", &handle), DosOk);
        uint8_t b[4];
        uint16_t got;
        int32_t at;
        DosFailFileOperation(1, row.OsError);
        EXPECT_EQ(FileRead(handle, b, sizeof b, &got), row.Dos) << row.Name;
        DosFailFileOperation(1, row.OsError);
        EXPECT_EQ(FileSeek(handle, 0, SeekFromStart, &at), row.Dos) << row.Name;
        DosFailFileOperation(1, row.OsError);
        EXPECT_EQ(FileClose(handle), row.Dos) << row.Name;
        EXPECT_EQ(FileClose(handle), DosOk) << row.Name;  // the failed call closed nothing
    }
}

TEST_F(Dos, TheFaultSwitchFailsTheNthFileOperation)
{
    WriteFile("f", "abc");
    uint16_t handle;
    ASSERT_EQ(FileOpenRead("f", &handle), DosOk);
    DosFailFileOperation(2, EIO);
    int32_t at;
    uint8_t b[4];
    uint16_t got;
    EXPECT_EQ(FileSeek(handle, 0, SeekFromStart, &at), DosOk);
    EXPECT_EQ(FileRead(handle, b, 4, &got), DosReadFault);
    EXPECT_EQ(FileRead(handle, b, 4, &got), DosOk);  // only that one
    EXPECT_EQ(got, 3);
    DosFailFileOperation(1, ENXIO);
    bool found = true;
    uint32_t size;
    EXPECT_EQ(FindDirectoryEntry("f", 0x3F, &found, &size), DosDriveNotReady);
    EXPECT_FALSE(found);
    DosFailFileOperation(1, EACCES);
    EXPECT_EQ(FileOpenRead("f", &handle), DosAccessDenied);
}

}  // namespace

namespace {

// Which of the 16 scan lines of the cursor's cell show the cursor's colour, in a blink-on frame.
std::vector<int> CursorLines(uint8_t start, uint8_t end)
{
    PowerOn();
    MoveCursor(3, 2);
    CurrentAttribute = 0x0E;
    ClearScreen();
    MoveCursor(3, 2);
    BiosSetCursorShape(start, end);
    std::vector<uint32_t> dots(TextDotsWide * TextDotsHigh);
    VgaRenderText(Machine, 0, dots.data());
    std::vector<int> lines;
    for (int y = 0; y < 16; ++y)
        if (dots[(16 + y) * TextDotsWide + 2 * 9] == TextColourRgb(0x0E)) lines.push_back(y);
    return lines;
}

TEST(VgaRender, CursorShapesOnTheSixteenLineCell)
{
    EXPECT_EQ(CursorLines(0x06, 0x07), (std::vector<int>{13, 14}));
    EXPECT_EQ(CursorLines(0x07, 0x07), (std::vector<int>{14}));
    EXPECT_EQ(CursorLines(0x0D, 0x0F), (std::vector<int>{13, 14, 15}));
    EXPECT_EQ(CursorLines(0x20, 0x00), std::vector<int>{});
    EXPECT_EQ(CursorLines(0x07, 0x06), std::vector<int>{});
}

}  // namespace

// A test's bound is taken only as a whole number of milliseconds no longer than the default.
TEST(TestBounds, OnlyAShorterWholeNumberOfMillisecondsIsTaken)
{
    struct Case {
        const char* Value;  // nullptr: unset
        int64_t Bound;
    } const cases[] = {{nullptr, 2000}, {"500", 500}, {"1", 1}, {"2000", 2000}, {"2001", 2000}, {"99999999999999999999", 2000},
                       {"0", 2000},     {"-5", 2000}, {"5x", 2000}, {"", 2000}, {" 5", 2000},   {"+5", 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value ? c.Value : "unset");
        if (c.Value) setenv("PELVAN37_TEST_PLATFORM_MS", c.Value, 1);
        else unsetenv("PELVAN37_TEST_PLATFORM_MS");
        EXPECT_EQ(TestBoundMs("PELVAN37_TEST_PLATFORM_MS", 2000), c.Bound);
    }
    unsetenv("PELVAN37_TEST_PLATFORM_MS");
}
