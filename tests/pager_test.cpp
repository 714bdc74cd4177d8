// The pager on the headless host: its keys, its screen, its waits and its file failures.
#include "../platform/cp437.h"
#include "../platform/pc_keys.h"
#include "pager_support.h"

using namespace pager_tests;

namespace {

using Key = PcKey;
using namespace PcKeys;
constexpr Key F1 = Function(1), F10 = Function(10), F12 = Function(12);
constexpr Key Letter(char c) { return Character(static_cast<uint8_t>(c)); }


// The document open and indexed, the screen as the driver leaves it for the pager.
void StartPager(const std::string& bytes)
{
    Open(bytes);
    ASSERT_TRUE(CheckDocumentSize(DataFile));
    ASSERT_TRUE(BuildLineIndex(DataFile));
    SetForeground(2);
    SetBackground(0);
    StatusRowSetUp();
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
    EXPECT_EQ(status.substr(7, 59), StatusHelp());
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
    EXPECT_EQ(Cp437ToUnicode(9), 0x25CBu);  // TAB shows as its glyph, a circle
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

}  // namespace
