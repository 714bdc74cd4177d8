// The document pager: the buffered text reader on the DOS layer, the line index, the pager's
// keys and screen on the headless host, and whole runs of the program in the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "../runtime/failure.h"
#include "../programs/sim.h"
#include "../pager/line_index.h"
#include "../pager/pager.h"
#include "../pager/text_reader.h"
#include "console.h"
#include "dos.h"
#include "hosts/headless.h"
#include "machine.h"
#include "pc_tables.h"
#include "test_support.h"
#include "video.h"

namespace {

constexpr char DataName[] = "Pelvan37.Dat";
constexpr int64_t Ms = 1000000;
const std::regex RuntimeError161("Runtime error 161 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");

// Power-on state of the PC and of every program-wide object these tests touch.
void PowerOn() { SimPowerOn(); }

void Open(const std::string& bytes)
{
    WriteFile(DataName, bytes);
    ReaderOpen(DataFile, DataName);
    ASSERT_EQ(PendingError, 0);
}

std::string Read(uint8_t capacity = 79)
{
    ShortString<79> text;
    ReaderReadText(DataFile, text, capacity);
    return std::string(reinterpret_cast<const char*>(text.Chars), text.Length);
}

// The exit code when `run` ends the program, -1 when it comes back.
int EndCode(const std::function<void()>& run)
{
    try {
        run();
    } catch (const ProgramEnded& end) {
        return end.ExitCode;
    }
    return -1;
}

std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n")
{
    std::string s;
    for (const std::string& line : lines) s += line + end;
    return s;
}

// Row 1-25 of a screen as its 80 character codes.
std::string Row(const TextCell (&text)[TextRows][TextColumns], int row)
{
    std::string s;
    for (const TextCell& cell : text[row - 1]) s.push_back(static_cast<char>(cell.Char));
    return s;
}

std::string Padded(std::string s)
{
    s.resize(TextColumns, ' ');
    return s;
}

// A prefix and a number, built without the string concatenation GCC 12 misreads as overlapping.
std::string Numbered(const char* prefix, int n)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%d", prefix, n);
    return buf;
}

std::string Number5(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%5d", n);
    return buf;
}

// ---------------------------------------------------------------------------------------------
// The text reader

struct LineWalk {
    std::vector<int32_t> Starts;
    std::vector<std::string> Texts;
    int32_t End = -1;
};

// Reads the open document as the index build and a redraw do: position, text, skip.
LineWalk WalkLines()
{
    LineWalk walk;
    for (int guard = 0; guard < 100000 && !ReaderAtEnd(DataFile); ++guard) {
        walk.Starts.push_back(ReaderPosition(DataFile));
        walk.Texts.push_back(Read());
        ReaderSkipLine(DataFile);
    }
    walk.End = ReaderPosition(DataFile);
    return walk;
}

struct LineCase {
    const char* Name;
    std::string Bytes;
    std::vector<int32_t> Starts;
    std::vector<std::string> Texts;
    int32_t End;  // where sequential reading stops
};

const std::string X127(127, 'x');
const std::string L100(100, 'L');

std::vector<LineCase> LineCases()
{
    return {
        {"empty", "", {}, {}, 0},
        {"only Ctrl-Z", "\x1a", {}, {}, 0},
        {"two CR LF lines", "ab\r\ncd\r\n", {0, 4}, {"ab", "cd"}, 8},
        {"last line without CR", "ab\r\ncd", {0, 4}, {"ab", "cd"}, 6},
        {"CR at byte 128, LF at 129", X127 + "\r\nnext", {0, 129}, {X127.substr(0, 79), "next"}, 133},
        {"CR CR LF: an empty line between", "ab\r\r\ncd", {0, 3, 5}, {"ab", "", "cd"}, 7},
        {"lone LF is text", "a\nb\r\nc", {0, 5}, {"a\nb", "c"}, 6},
        {"LF alone never ends a line", "a\nb\nc\n", {0}, {"a\nb\nc\n"}, 6},
        {"CR alone ends a line", "a\rb\rc", {0, 2, 4}, {"a", "b", "c"}, 5},
        {"Ctrl-Z in the middle", "ab\r\ncd\x1a" "ef\r\ngh\r\n", {0, 4}, {"ab", "cd"}, 6},
        {"Ctrl-Z right after a line end", "ab\r\n\x1a" "cd", {0}, {"ab"}, 4},
        {"100 characters give 79", L100 + "\r\nz", {0, 102}, {L100.substr(0, 79), "z"}, 103},
        {"exactly 79 characters", std::string(79, 'q') + "\r\nz", {0, 81}, {std::string(79, 'q'), "z"}, 82},
        {"TAB, NUL, BEL and BS are text", std::string("a\tb\0c\ad\be\r\n", 11), {0}, {std::string("a\tb\0c\ad\be", 9)}, 11},
        {"lines across several fills", Lines({std::string(200, 'a'), std::string(126, 'b'), "c"}), {0, 202, 330}, {std::string(79, 'a'), std::string(79, 'b'), "c"}, 333},
    };
}

class PagerFixture : public ::testing::Test {
protected:
    void SetUp() override { PowerOn(); }
    void TearDown() override { DosReset(); }
    ScratchDir dir;
};
using TextReaderTest = PagerFixture;
using LineIndexTest = PagerFixture;
using PagerTest = PagerFixture;

TEST_F(TextReaderTest, WhatALineIs)
{
    for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(c.Name);
        PowerOn();
        Open(c.Bytes);
        EXPECT_EQ(ReaderPosition(DataFile), 0);
        LineWalk walk = WalkLines();
        EXPECT_EQ(walk.Starts, c.Starts);
        EXPECT_EQ(walk.Texts, c.Texts);
        EXPECT_EQ(walk.End, c.End);
        // No sequence of sequential operations gets past the end.
        ReaderSkipLine(DataFile);
        EXPECT_EQ(Read(), "");
        EXPECT_TRUE(ReaderAtEnd(DataFile));
        EXPECT_EQ(ReaderPosition(DataFile), c.End);
        EXPECT_EQ(ReaderSize(DataFile), static_cast<int32_t>(c.Bytes.size()));
        EXPECT_EQ(PendingError, 0);
    }
}

TEST_F(TextReaderTest, BufferIsFilledLazilyAndPositionCountsBufferedBytes)
{
    Open(std::string(300, 'a') + "\r\n");
    EXPECT_EQ(DataFile.BufferSize, 128);
    EXPECT_EQ(DataFile.DataEnd, 0);  // nothing read before the first peek
    EXPECT_EQ(Read(79).size(), 79u);
    EXPECT_EQ(DataFile.DataEnd, 128);
    EXPECT_EQ(Read(49).size(), 49u);
    // 128 bytes consumed and no further fill yet: the file position runs 0 bytes ahead.
    EXPECT_EQ(DataFile.ReadIndex, 128);
    EXPECT_EQ(ReaderPosition(DataFile), 128);
    EXPECT_EQ(Read(1), "a");
    EXPECT_EQ(ReaderPosition(DataFile), 129);
    EXPECT_EQ(DataFile.ReadIndex, 1);
    EXPECT_EQ(PendingError, 0);
}

TEST_F(TextReaderTest, SizeBetweenReadsChangesNothing)
{
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes += Numbered("line ", i) + "\r\n";
    bytes += "\x1a" + std::string(50, 't');  // bytes behind the Ctrl-Z count for the size
    Open(bytes);
    std::vector<std::string> plain, measured;
    while (!ReaderAtEnd(DataFile)) {
        plain.push_back(Read(3));
        ReaderSkipLine(DataFile);
    }
    ReaderSeek(DataFile, 0);
    while (!ReaderAtEnd(DataFile)) {
        int32_t before = ReaderPosition(DataFile);
        EXPECT_EQ(ReaderSize(DataFile), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(ReaderPosition(DataFile), before);
        measured.push_back(Read(3));
        EXPECT_EQ(ReaderSize(DataFile), static_cast<int32_t>(bytes.size()));
        ReaderSkipLine(DataFile);
    }
    EXPECT_EQ(measured, plain);
    EXPECT_EQ(plain.size(), 40u);
    EXPECT_EQ(PendingError, 0);
}

TEST_F(TextReaderTest, SeekAlwaysReadsAgainFromTheFile)
{
    Open("abcdefgh\r\nsecond\r\n");
    EXPECT_EQ(Read(2), "ab");
    {
        // The file changes under the reader: buffered bytes stay, a seek reads the new ones.
        std::fstream f(DataName, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(2);
        f << "WXYZ";
    }
    EXPECT_EQ(Read(2), "cd");
    EXPECT_EQ(ReaderPosition(DataFile), 4);
    ReaderSeek(DataFile, 4);
    EXPECT_EQ(DataFile.ReadIndex, DataFile.DataEnd);
    EXPECT_EQ(ReaderPosition(DataFile), 4);
    EXPECT_EQ(Read(2), "YZ");
    ReaderSeek(DataFile, 10);
    EXPECT_EQ(Read(), "second");
    ReaderSeek(DataFile, 1);
    EXPECT_EQ(Read(), "bWXYZgh");
    for (int32_t past : {18, 19, 5000}) {
        ReaderSeek(DataFile, past);
        EXPECT_EQ(ReaderPosition(DataFile), past);
        EXPECT_TRUE(ReaderAtEnd(DataFile));
        EXPECT_EQ(Read(), "");
    }
    EXPECT_EQ(PendingError, 0);
}

TEST_F(TextReaderTest, ClosedReaderGuardsAndPendingCodes)
{
    ShortString<79> text;
    text.Length = 5;
    struct GuardCase {
        const char* Name;
        std::function<int32_t()> Call;
        uint16_t Code;
    };
    const GuardCase closed[] = {
        {"AtEnd", [] { return int32_t(ReaderAtEnd(DataFile)); }, 104},
        {"ReadText", [&] { ReaderReadText(DataFile, text, 79); return int32_t(text.Length); }, 104},
        {"SkipLine", [] { ReaderSkipLine(DataFile); return 0; }, 104},
        {"Position", [] { return ReaderPosition(DataFile); }, 104},
        {"Size", [] { return ReaderSize(DataFile); }, 104},
        {"Seek", [] { ReaderSeek(DataFile, 3); return 0; }, 104},
        {"Close", [] { ReaderClose(DataFile); return 0; }, 103},
    };
    for (const GuardCase& c : closed) {
        SCOPED_TRACE(c.Name);
        PendingError = 0;
        EXPECT_EQ(c.Call(), 0);
        EXPECT_EQ(PendingError, c.Code);
    }
    // A reader closed after use refuses the same way.
    PendingError = 0;
    Open("ab\r\n");
    ReaderClose(DataFile);
    EXPECT_EQ(PendingError, 0);
    EXPECT_EQ(DataFile.OpenMode, ReaderMode::Closed);
    ReaderClose(DataFile);
    EXPECT_EQ(PendingError, 103);
    PendingError = 0;
    EXPECT_FALSE(ReaderAtEnd(DataFile));
    EXPECT_EQ(PendingError, 104);

    // With a code pending the sequential operations do nothing and keep it; the positioning
    // ones work.
    PowerOn();
    Open("abc\r\ndef\r\n");
    PendingError = 7;
    EXPECT_FALSE(ReaderAtEnd(DataFile));
    EXPECT_EQ(Read(), "");
    ReaderSkipLine(DataFile);
    EXPECT_EQ(DataFile.DataEnd, 0);
    EXPECT_EQ(ReaderSize(DataFile), 10);
    ReaderSeek(DataFile, 5);
    EXPECT_EQ(ReaderPosition(DataFile), 5);
    EXPECT_EQ(PendingError, 7);
    PendingError = 0;
    EXPECT_EQ(Read(), "def");
}

TEST_F(TextReaderTest, OpenAndOperatingSystemFailures)
{
    ReaderOpen(DataFile, "Missing.Dat");
    EXPECT_EQ(PendingError, 2);
    EXPECT_EQ(DataFile.OpenMode, ReaderMode::Closed);

    // Opening an open reader closes it first: the handle is given back and taken again.
    PowerOn();
    Open("ab\r\n");
    uint16_t handle = DataFile.FileHandle;
    EXPECT_EQ(Read(), "ab");
    ReaderOpen(DataFile, DataName);
    EXPECT_EQ(DataFile.FileHandle, handle);
    EXPECT_EQ(ReaderPosition(DataFile), 0);
    EXPECT_EQ(Read(), "ab");

    // A name is kept to its first 79 characters, and the file opened is the one it names.
    PowerOn();
    std::string longName(79, 'n');
    WriteFile(longName, "long\r\n");
    ReaderOpen(DataFile, (longName + "-tail").c_str());
    EXPECT_EQ(DataFile.FileName.Length, 79);
    EXPECT_EQ(PendingError, 0);
    EXPECT_EQ(Read(), "long");

    // A failed fill: the data counts as ended and the code is pending.
    PowerOn();
    Open("abc\r\n");
    DosFailFileOperation(1, EIO);
    EXPECT_TRUE(ReaderAtEnd(DataFile));
    EXPECT_EQ(PendingError, 161);
    EXPECT_EQ(DataFile.DataEnd, 0);
    EXPECT_EQ(DataFile.ReadIndex, 0);

    // A failed seek leaves the buffer and its indices alone.
    PowerOn();
    Open("abcdef\r\n");
    EXPECT_EQ(Read(2), "ab");
    DosFailFileOperation(1, EIO);
    ReaderSeek(DataFile, 0);
    EXPECT_EQ(PendingError, 161);
    EXPECT_EQ(DataFile.ReadIndex, 2);
    EXPECT_EQ(DataFile.DataEnd, 8);
    PendingError = 0;
    EXPECT_EQ(Read(2), "cd");
    // A negative offset is refused by the system as a seek error.
    ReaderSeek(DataFile, -1);
    EXPECT_EQ(PendingError, 25);
    PendingError = 0;

    // Each of the three seeks of ReaderSize reports its failure.
    for (uint32_t nth = 1; nth <= 3; ++nth) {
        PowerOn();
        Open("abc\r\n");
        DosFailFileOperation(nth, ENOENT);
        ReaderSize(DataFile);
        EXPECT_EQ(PendingError, 2) << "seek " << nth;
    }

    // A failed close still closes.
    PowerOn();
    Open("abc\r\n");
    DosFailFileOperation(1, EIO);
    ReaderClose(DataFile);
    EXPECT_EQ(PendingError, 161);
    EXPECT_EQ(DataFile.OpenMode, ReaderMode::Closed);
}

// ---------------------------------------------------------------------------------------------
// The line index

constexpr int32_t Unwritten = 0x5A5A5A5A;

void FillIndexWithGarbage()
{
    for (int32_t& entry : LineStart) entry = Unwritten;
}

TEST_F(LineIndexTest, IndexRecordsEveryLineAndPointsTheRestAtTheEnd)
{
    for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(c.Name);
        PowerOn();
        FillIndexWithGarbage();
        Open(c.Bytes);
        ASSERT_TRUE(CheckDocumentSize(DataFile));
        ASSERT_TRUE(BuildLineIndex(DataFile));
        ASSERT_EQ(LineCount, static_cast<int32_t>(c.Starts.size()));
        for (int32_t i = 0; i < LineCount; ++i) EXPECT_EQ(LineStart[i], c.Starts[i]) << "line " << i;
        for (int32_t i = LineCount; i < LineStartCapacity; ++i) ASSERT_EQ(LineStart[i], c.End) << "entry " << i;
        EXPECT_EQ(PendingError, 0);
    }
}

TEST_F(LineIndexTest, IndexHoldsExactly15001Lines)
{
    FillIndexWithGarbage();
    std::string bytes;
    for (int i = 0; i < 15001; ++i) bytes += "x\r";
    Open(bytes);
    ASSERT_TRUE(CheckDocumentSize(DataFile));
    ASSERT_TRUE(BuildLineIndex(DataFile));
    EXPECT_EQ(LineCount, 15001);
    EXPECT_EQ(LineStart[0], 0);
    EXPECT_EQ(LineStart[15000], 30000);
}

struct RefusalCase {
    const char* Name;
    std::string Bytes;
    bool SizeGatePasses;
    const char* Reason;  // nullptr: the document is indexed
};

std::string ManyLines(int count) { return std::string(static_cast<std::size_t>(count), '\r'); }

std::string FilledDocument(std::size_t size)
{
    std::string line = std::string(68, 'A') + "\r\n";
    std::string bytes;
    while (bytes.size() < size) bytes += line;
    bytes.resize(size);
    return bytes;
}

std::vector<RefusalCase> RefusalCases()
{
    return {
        {"750,000 bytes", FilledDocument(750000), true, nullptr},
        {"750,001 bytes", FilledDocument(750001), false, "File Size Larger Than 750,000"},
        {"a Ctrl-Z does not shorten the size", "\x1a" + std::string(750000, 'z'), false, "File Size Larger Than 750,000"},
        {"15,002 lines", ManyLines(15002), true, "File Has More Than 15,001 Lines"},
        {"far more lines than the table, far below the size", ManyLines(700000), true, "File Has More Than 15,001 Lines"},
    };
}

TEST_F(LineIndexTest, RefusedDocumentsWriteTheirTextOnRowsTwoAndFour)
{
    for (const RefusalCase& c : RefusalCases()) {
        SCOPED_TRACE(c.Name);
        PowerOn();
        Open(c.Bytes);
        ClearScreen();
        bool shown = CheckDocumentSize(DataFile);
        EXPECT_EQ(shown, c.SizeGatePasses);
        if (shown) shown = BuildLineIndex(DataFile);
        EXPECT_EQ(shown, c.Reason == nullptr);
        EXPECT_EQ(PendingError, 0);
        if (c.Reason == nullptr) continue;
        EXPECT_EQ(Row(Machine.Text, 1), Padded(""));
        EXPECT_EQ(Row(Machine.Text, 2), Padded("ERROR..."));
        EXPECT_EQ(Row(Machine.Text, 3), Padded(""));
        EXPECT_EQ(Row(Machine.Text, 4), Padded(c.Reason));
        EXPECT_EQ(Machine.CursorCol, 0);
        EXPECT_EQ(Machine.CursorRow, 4);
        // Nothing beyond the table: the count stops at its last entry.
        EXPECT_LE(LineCount, LineStartCapacity - 1);
    }
}

// ---------------------------------------------------------------------------------------------
// The pager on the headless host

struct Key {
    uint8_t Char, Scan;
};
constexpr Key Up{0, 72}, Down{0, 80}, PgUp{0, 73}, PgDn{0, 81}, Home{0, 71}, End{0, 79};
constexpr Key Left{0, 75}, Right{0, 77}, Ins{0, 82}, Del{0, 83}, F1{0, 59}, F10{0, 68}, F12{0, 134};
constexpr Key Enter{13, 28}, Tab{9, 15}, Backspace{8, 14}, Esc{27, 1};
constexpr Key Letter(char c) { return {static_cast<uint8_t>(c), 0}; }

const char StatusLiteral[] = " <-Line       KEYS: (\x18) (\x19)  PgUp/PgDn   Home   End   [ESC]";

// The document open and indexed, the screen as the driver leaves it for the pager.
void StartPager(const std::string& bytes)
{
    Open(bytes);
    ASSERT_TRUE(CheckDocumentSize(DataFile));
    ASSERT_TRUE(BuildLineIndex(DataFile));
    SetForeground(2);
    SetBackground(0);
    AssignShortString(StatusText, StatusLiteral);
    ClearScreen();
    HideCursor();
}

// Runs the pager with these keys, 50 ms apart, then ESC; the screen 40 ms after the last key.
HeadlessSnapshot RunKeys(const std::vector<Key>& keys)
{
    int64_t at = 50 * Ms;
    for (Key k : keys) {
        HeadlessAddKey(at, k.Char, k.Scan);
        at += 50 * Ms;
    }
    HeadlessAddSnap(at - 10 * Ms, "last");
    HeadlessAddKey(at, Esc.Char, Esc.Scan);
    int code = EndCode(RunPager);
    EXPECT_EQ(code, -1) << "the pager did not come back after ESC";
    EXPECT_FALSE(HeadlessSnapshots().empty());
    return HeadlessSnapshots().empty() ? HeadlessTakeSnapshot("none") : HeadlessSnapshots().back();
}

// Rows 1-24 show the given texts, row 25 the line number and the key help, in their colours.
void ExpectPage(const HeadlessSnapshot& s, const std::function<std::string(int)>& rowText, int number)
{
    for (int row = 1; row <= 24; ++row) {
        EXPECT_EQ(Row(s.Text, row), Padded(rowText(row))) << "row " << row;
        for (const TextCell& cell : s.Text[row - 1]) ASSERT_EQ(cell.Attr, 0x02) << "row " << row;
    }
    std::string status = Row(s.Text, 25);
    EXPECT_EQ(status.substr(1, 5), Number5(number));
    EXPECT_EQ(status.substr(7, 59), StatusLiteral);
    for (int col = 1; col <= 80; ++col) {
        uint8_t attr = s.Text[24][col - 1].Attr;
        uint8_t expected = col >= 2 && col <= 6 ? 0x0B : col >= 8 && col <= 66 ? 0x0F : 0x02;
        EXPECT_EQ(attr, expected) << "column " << col;
        if (expected == 0x02) {
            EXPECT_EQ(status[col - 1], ' ') << "column " << col;
        }
    }
    EXPECT_EQ(CurrentAttribute, 0x02);
    EXPECT_EQ(s.CursorStart, 0x20);  // still hidden
}

// A BEL at the end of every line: each redraw rings the bell 24 times, and shows nothing of it.
std::string HundredLines()
{
    std::string bytes;
    for (int i = 0; i < 100; ++i) bytes += "Line " + std::to_string(1000 + i).substr(1) + "\a\r\n";
    return bytes;
}

std::string HundredRow(int line) { return "Line " + std::to_string(1000 + line).substr(1); }

struct KeyCase {
    std::string Name;
    std::vector<Key> Before;  // moving keys, each with its redraw
    Key Pressed;
    int32_t Top;
    bool Redraws;
};

std::vector<KeyCase> KeyCases()
{
    std::vector<KeyCase> cases = {
        {"first page", {}, Letter('x'), 0, false},
        {"End", {}, End, 76, true},
        {"PgDn from 50", {PgDn, PgDn, Down, Down}, PgDn, 74, true},
        {"PgDn from 74", {PgDn, PgDn, Down, Down, PgDn}, PgDn, 76, true},
        {"Down at 76 stays", {End}, Down, 76, true},
        {"Down from 75", {End, Up}, Down, 76, true},
        {"Down from 0", {}, Down, 1, true},
        {"PgUp from 30", {End, PgUp, PgUp, Down, Down}, PgUp, 6, true},
        {"PgUp from 25", {PgDn, Down}, PgUp, 1, true},
        {"PgUp from 24", {PgDn}, PgUp, 0, true},
        {"PgUp from 20", {PgDn, Up, Up, Up, Up}, PgUp, 0, true},
        {"Up at 0 stays", {}, Up, 0, true},
        {"Up from 76", {End}, Up, 75, true},
        {"Home", {End}, Home, 0, true},
        {"End at the end", {End}, End, 76, true},
        {"H is Up", {End}, Letter('H'), 75, true},
        {"P is Down", {}, Letter('P'), 1, true},
        {"I is PgUp", {End}, Letter('I'), 52, true},
        {"Q is PgDn", {}, Letter('Q'), 24, true},
        {"G is Home", {End}, Letter('G'), 0, true},
        {"O is End", {}, Letter('O'), 76, true},
    };
    // Keys that are not in the table: no move and no redraw, from the middle of the document.
    const std::pair<const char*, Key> still[] = {
        {"h", Letter('h')}, {"p", Letter('p')}, {"i", Letter('i')}, {"q", Letter('q')}, {"g", Letter('g')},
        {"o", Letter('o')}, {"a", Letter('a')}, {"0", Letter('0')}, {"7", Letter('7')}, {"9", Letter('9')},
        {"K is Left's code", Letter('K')}, {"M is Right's code", Letter('M')}, {"J", Letter('J')},
        {"R", Letter('R')}, {"Left", Left}, {"Right", Right}, {"Ins", Ins}, {"Del", Del}, {"F1", F1},
        {"F10", F10}, {"F12", F12}, {"Enter", Enter}, {"Tab", Tab}, {"Backspace", Backspace},
    };
    for (const auto& [name, key] : still) cases.push_back({std::string("no move: ") + name, {PgDn, Down}, key, 25, false});
    return cases;
}

TEST_F(PagerTest, PagerKeyTable)
{
    for (const KeyCase& c : KeyCases()) {
        SCOPED_TRACE(c.Name);
        PowerOn();
        StartPager(HundredLines());
        std::vector<Key> keys = c.Before;
        keys.push_back(c.Pressed);
        HeadlessSnapshot s = RunKeys(keys);
        EXPECT_EQ(TopLine, c.Top);
        int redraws = 1 + static_cast<int>(c.Before.size()) + (c.Redraws ? 1 : 0);
        EXPECT_EQ(HeadlessBells(), 24u * redraws);
        ExpectPage(s, [&](int row) { return HundredRow(c.Top + row - 1); }, c.Top + 23);
        EXPECT_EQ(LastKey, 27);
    }
}

TEST_F(PagerTest, DrawingWaitsOnlyForARetraceToBeInProgress)
{
    StartPager(HundredLines());
    // 113 ms lies inside the eighth retrace, which starts at 112.967 ms and lasts 63.6 us.
    WaitMilliseconds(113);
    ASSERT_GE(HostNow(), RetraceStartNs(7));
    ASSERT_LT(HostNow(), RetraceStartNs(7) + RetraceLengthNs);
    RedrawPage();
    EXPECT_EQ(HostNow(), 114 * Ms);  // drawn at once, then the one-millisecond pause
    EXPECT_EQ(Row(Machine.Text, 1), Padded("Line 000"));
    // Outside a retrace the drawing waits for the next one to begin.
    TopLine = 5;
    RedrawPage();
    EXPECT_EQ(HostNow(), RetraceStartNs(8) + 1 * Ms);
    EXPECT_EQ(Row(Machine.Text, 1), Padded("Line 005"));
    EXPECT_EQ(PendingError, 0);
}

TEST_F(PagerTest, DocumentsShorterThanAPage)
{
    struct ShortCase {
        const char* Name;
        std::string Bytes;
        std::vector<std::string> Rows;
    };
    std::vector<std::string> lines24, lines25;
    for (int i = 0; i < 25; ++i) (i < 24 ? lines24 : lines25).push_back(Numbered("r", i));
    const ShortCase cases[] = {
        {"no lines", "", {}},
        {"only a Ctrl-Z and what follows it", "\x1a" "after\r\n", {}},
        {"three lines", "a\r\nb\r\nc", {"a", "b", "c"}},
        {"three lines, then Ctrl-Z and more", "a\r\nb\r\nc\x1a" "d\r\ne\r\n", {"a", "b", "c"}},
        {"23 lines", Lines(std::vector<std::string>(lines24.begin(), lines24.end() - 1)), std::vector<std::string>(lines24.begin(), lines24.end() - 1)},
        {"24 lines", Lines(lines24), lines24},
    };
    for (const ShortCase& c : cases)
        for (Key key : {End, Down, PgDn, PgUp, Up, Home}) {
            SCOPED_TRACE(std::string(c.Name) + ", scan " + std::to_string(key.Scan));
            PowerOn();
            StartPager(c.Bytes);
            HeadlessSnapshot s = RunKeys({key, key});
            EXPECT_EQ(TopLine, 0);
            ExpectPage(s, [&](int row) { return row <= int(c.Rows.size()) ? c.Rows[row - 1] : ""; }, 23);
        }
    // One line more than a page: the bottom bound is line 1.
    std::vector<std::string> all = lines24;
    all.push_back(lines25[0]);
    for (Key key : {End, Down, PgDn}) {
        PowerOn();
        StartPager(Lines(all));
        HeadlessSnapshot s = RunKeys({key, key});
        EXPECT_EQ(TopLine, 1);
        ExpectPage(s, [&](int row) { return all[row]; }, 24);
    }
}

TEST_F(PagerTest, LastPageOfAFullIndex)
{
    std::string bytes;
    for (int i = 0; i < 15001; ++i) bytes += std::to_string(i) + "\r\n";
    StartPager(bytes);
    HeadlessSnapshot s = RunKeys({End});
    EXPECT_EQ(TopLine, 15001 - 24);
    ExpectPage(s, [](int row) { return std::to_string(15001 - 24 + row - 1); }, 15000);
}

TEST_F(PagerTest, LongLinesAreCutAndLeaveNothingBehind)
{
    std::vector<std::string> lines = {"short", std::string(100, 'L'), "tiny", std::string(79, 'E'), std::string(80, 'F')};
    for (int i = 0; i < 30; ++i) lines.push_back(Numbered("n", i));
    auto shown = [&](int line) { return lines[line].substr(0, 79); };
    PowerOn();
    StartPager(Lines(lines));
    HeadlessSnapshot first = RunKeys({});
    ExpectPage(first, [&](int row) { return shown(row - 1); }, 23);
    PowerOn();
    StartPager(Lines(lines));
    // Row 2 showed the long line; one line down it shows "tiny" and nothing of the long one.
    HeadlessSnapshot down = RunKeys({Down});
    ExpectPage(down, [&](int row) { return shown(row); }, 24);
}

TEST_F(PagerTest, ControlBytesOfALineReachTheConsole)
{
    std::vector<std::string> lines = {"a\tb", "x\ay", "abc\bX", "\x1b[2J", "end"};
    PowerOn();
    StartPager(Lines(lines));
    HeadlessSnapshot s = RunKeys({});
    EXPECT_EQ(Row(s.Text, 1), Padded("a\tb"));
    EXPECT_EQ(Cp437Unicode[9], 0x25CBu);  // TAB shows as its glyph, a circle
    EXPECT_EQ(Row(s.Text, 2), Padded("xy"));
    EXPECT_EQ(HeadlessBells(), 1u);
    EXPECT_EQ(Row(s.Text, 3), Padded("abX"));
    EXPECT_EQ(Row(s.Text, 4), Padded("\x1b[2J"));  // ESC is a glyph like any other
    EXPECT_EQ(Row(s.Text, 5), Padded("end"));

    // A lone LF moves down one row in the same column. The rows after it move down too, and
    // the line end after row 24 then scrolls the screen up by one row.
    std::vector<std::string> fed = {"ab\ncd"};
    for (int i = 1; i < 30; ++i) fed.push_back(Numbered("L", i));
    PowerOn();
    StartPager(Lines(fed));
    HeadlessSnapshot lf = RunKeys({});
    EXPECT_EQ(Row(lf.Text, 1), Padded("  cd"));
    for (int row = 2; row <= 24; ++row) EXPECT_EQ(Row(lf.Text, row), Padded(Numbered("L", row - 1))) << row;
    EXPECT_EQ(Row(lf.Text, 25).substr(1, 5), Number5(23));
}

TEST_F(PagerTest, EveryFailedFileOperationOfABuildOrARedrawEndsTheRun)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) lines.push_back(Numbered("line ", 100 + i));
    const std::string bytes = Lines(lines);  // 10-byte lines: a row never needs a second fill

    int failures = 0;
    for (uint32_t nth = 1; nth < 1000; ++nth) {
        PowerOn();
        Open(bytes);
        ASSERT_TRUE(CheckDocumentSize(DataFile));
        DosFailFileOperation(nth, EIO);
        int code = EndCode([] { BuildLineIndex(DataFile); });
        if (code == -1) break;
        ++failures;
        EXPECT_EQ(code, 161) << "operation " << nth;
        EXPECT_TRUE(std::regex_match(HeadlessStdout(), RuntimeError161)) << HeadlessStdout();
    }
    // 40 position queries, the end's, four fills of the 400 bytes and the one that finds the end.
    EXPECT_EQ(failures, 40 + 1 + 4 + 1);

    failures = 0;
    for (uint32_t nth = 1; nth < 1000; ++nth) {
        PowerOn();
        StartPager(bytes);
        TopLine = 10;
        uint32_t changes = Machine.TextChanges;
        DosFailFileOperation(nth, EIO);
        int code = EndCode(RedrawPage);
        if (code == -1) break;
        ++failures;
        EXPECT_EQ(code, 161) << "operation " << nth;
        EXPECT_TRUE(std::regex_match(HeadlessStdout(), RuntimeError161)) << HeadlessStdout();
        EXPECT_EQ(Machine.TextChanges, changes) << "the screen is drawn only after all rows are read";
    }
    // No page is cached: every row costs a seek and a fill.
    EXPECT_EQ(failures, 2 * 24);
}

// ---------------------------------------------------------------------------------------------
// Whole runs in the simulator

struct Outcome {
    SimResult Result;
    std::vector<HeadlessSnapshot> Snaps;
    const HeadlessSnapshot* Snap(const std::string& name) const
    {
        for (const HeadlessSnapshot& s : Snaps)
            if (s.Name == name) return &s;
        return nullptr;
    }
};

// Runs the program on this document in the current directory; a stalled run ends on its own.
Outcome Simulate(const std::string& bytes, const std::string& script, uint32_t failOperation = 0)
{
    WriteFile(DataName, bytes);
    SimOptions options;
    options.Script = script;
    options.ExpectedSize = static_cast<uint32_t>(bytes.size());
    options.FailOperation = failOperation;
    options.FailErrno = EIO;
    Outcome run;
    std::string error;
    EXPECT_TRUE(SimRun(options, &run.Result, &error)) << error;
    run.Snaps = HeadlessSnapshots();
    return run;
}

class SimTest : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(SimTest, RefusedDocumentStaysOnScreenUntilANewKey)
{
    for (const RefusalCase& c : RefusalCases()) {
        if (c.Reason == nullptr) continue;
        SCOPED_TRACE(c.Name);
        Outcome run = Simulate(c.Bytes, "frames 10\nkey Enter\nframes 40\nsnap refusal\nframes 40\nkey Enter\n");
        EXPECT_EQ(run.Result.End, "exit");
        EXPECT_EQ(run.Result.ExitCode, 1);
        EXPECT_EQ(JsonNumber(run.Result.Report, "keys_left"), 0);
        const HeadlessSnapshot* s = run.Snap("refusal");
        ASSERT_NE(s, nullptr);
        const char* rows[] = {"", "ERROR...", "", c.Reason, ""};
        for (int row = 1; row <= 5; ++row) EXPECT_EQ(Row(s->Text, row), Padded(rows[row - 1])) << row;
        EXPECT_EQ(s->Text[1][0].Attr, 0x02);
        // Then the exit path: cleared in the start-up attribute, the cursor visible again.
        EXPECT_EQ(JsonNumber(run.Result.Report, "final.cursor.start"), 6);
        EXPECT_EQ(JsonString(run.Result.Report, "final.text.1"), std::string(80, ' '));
        EXPECT_EQ(JsonString(run.Result.Report, "final.vram.1").substr(0, 4), "2007");

        // The key that ended the title does not count: without a new key the text stays.
        Outcome waiting = Simulate(c.Bytes, "frames 10\nkey Enter\n");
        EXPECT_EQ(waiting.Result.End, "stalled");
        EXPECT_EQ(JsonString(waiting.Result.Report, "final.text.1").substr(0, 8), "ERROR...");
    }
}

TEST_F(SimTest, DocumentOfTheLargestSizeIsShown)
{
    Outcome run = Simulate(FilledDocument(750000), "frames 10\nkey End\nframes 40\nsnap last\nkey Esc\nframes 200\nkey Enter\n");
    EXPECT_EQ(run.Result.End, "exit");
    EXPECT_EQ(run.Result.ExitCode, 0);
    const HeadlessSnapshot* s = run.Snap("last");
    ASSERT_NE(s, nullptr);
    // 750,000 bytes of 70-byte lines: 10,714 whole lines and a last one of 20 bytes.
    EXPECT_EQ(Row(s->Text, 24), Padded(std::string(20, 'A')));
    EXPECT_EQ(Row(s->Text, 25).substr(1, 5), Number5(10714));
}

TEST_F(SimTest, FailedFileOperationsEndWithTheRuntimeError)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) lines.push_back(Numbered("line ", i));
    const std::string bytes = Lines(lines);  // 30 lines, 260 bytes
    const std::string script = "frames 10\nkey Down\nframes 20\nsnap page\nkey PgDn\nframes 20\nkey Esc\nframes 200\nkey Enter\n";
    // The run's file operations in order: the data check's search, the open, three seeks of the
    // size gate, the build's 35 (30 positions, the end's, four fills), three pages of 24 seeks
    // and 24 fills each, the close.
    struct FailCase {
        uint32_t Nth;
        const char* What;
    };
    const FailCase cases[] = {
        {2, "the open"}, {3, "the size gate's first seek"}, {5, "the size gate's last seek"},
        {6, "the build's first fill"}, {7, "the build's first position"}, {40, "the build's last operation"},
        {41, "the first page's first seek"}, {42, "the first page's first fill"},
        {184, "the last page's last fill"}, {185, "the close"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.What);
        Outcome run = Simulate(bytes, script, c.Nth);
        EXPECT_EQ(run.Result.End, "runtime_error");
        EXPECT_EQ(run.Result.ExitCode, 161);
        EXPECT_TRUE(std::regex_match(JsonString(run.Result.Report, "stdout"), RuntimeError161))
            << JsonString(run.Result.Report, "stdout");
    }
    // A failed search counts as no file: the failure banner, exit code 1, nothing written.
    Outcome search = Simulate(bytes, script, 1);
    EXPECT_EQ(search.Result.End, "exit");
    EXPECT_EQ(search.Result.ExitCode, 1);
    EXPECT_EQ(JsonString(search.Result.Report, "stdout"), "");
    EXPECT_EQ(JsonField(search.Result.Report, "snaps.page"), "");  // ended by the banner's key, before any page
    // One operation past the close is never reached.
    Outcome clean = Simulate(bytes, script, 186);
    EXPECT_EQ(clean.Result.End, "exit");
    EXPECT_EQ(clean.Result.ExitCode, 0);
    EXPECT_EQ(JsonString(clean.Result.Report, "snaps.page.text.0"), Padded("line 1"));
}

std::vector<std::string> ShippedLines(std::string* bytes)
{
    std::ifstream in(PELVAN37_DATA_FILE, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    const std::string text = bytes->substr(0, bytes->find('\x1a'));
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST_F(SimTest, ShippedIssueFromFirstLineToLastAndBack)
{
    std::string bytes;
    const std::vector<std::string> lines = ShippedLines(&bytes);
    const int count = static_cast<int>(lines.size());
    ASSERT_GT(count, 48);
    const int bottom = count - 24;

    // The key that ends the title is the pager's first: Down scrolls the first page at once.
    std::string script = "frames 10\nkey Down\nframes 30\nsnap s0\n";
    std::vector<int> tops = {1};
    auto press = [&](const char* key, int top) {
        script += std::string("key ") + key + "\nms 40\nsnap s" + std::to_string(tops.size()) + "\nms 10\n";
        tops.push_back(top);
    };
    int top = 1;
    press("Up", top = 0);
    press("Up", top);
    for (int i = 0; i < 30; ++i) press(i % 2 ? "'P'" : "Down", ++top);
    while (top < bottom) press("PgDn", top = std::min(top + 24, bottom));
    press("PgDn", top);
    press("Down", top);
    press("'Q'", top);
    for (int i = 0; i < 30; ++i) press(i % 2 ? "'H'" : "Up", --top);
    while (top > 0) {
        const char* key = top % 2 ? "PgUp" : "'I'";
        press(key, top = std::max(top - 24, 0));
    }
    press("PgUp", top);
    press("End", top = bottom);
    press("'x'", top);
    press("Home", top = 0);
    press("'O'", top = bottom);
    press("'G'", top = 0);
    script += "key Esc\nframes 200\nkey Enter\n";

    Outcome run = Simulate(bytes, script);
    EXPECT_EQ(run.Result.End, "exit");
    EXPECT_EQ(run.Result.ExitCode, 0);
    EXPECT_EQ(JsonNumber(run.Result.Report, "keys_left"), 1);  // the key that ended the farewell
    std::vector<bool> seen(lines.size(), false);
    for (std::size_t i = 0; i < tops.size(); ++i) {
        const HeadlessSnapshot* s = run.Snap(Numbered("s", i));
        ASSERT_NE(s, nullptr) << i;
        ASSERT_EQ(s->Mode, 0x03);
        for (int row = 1; row <= 24; ++row) {
            int line = tops[i] + row - 1;
            ASSERT_EQ(Row(s->Text, row), Padded(lines[line].substr(0, 79))) << "snap " << i << " row " << row;
            seen[line] = true;
        }
        ASSERT_EQ(Row(s->Text, 25), Padded(" " + Number5(tops[i] + 23) + " " + StatusLiteral)) << "snap " << i;
    }
    for (int line = 0; line < count; ++line) EXPECT_TRUE(seen[line]) << "line " << line << " never shown";
    // Back in the start-up attribute with the cursor shown.
    EXPECT_EQ(JsonNumber(run.Result.Report, "final.cursor.start"), 6);
}

}  // namespace
