// The program's promise under faults: every file operation of a whole run failing with every
// DOS error, and the data file changing under the pager. A run always ends, and the screen
// only ever shows what the program had drawn before the failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "../hosts/headless/headless.h"
#include "../driver/driver.h"
#include "../pager/line_index.h"
#include "../pager/pager.h"
#include "../pager/text_reader.h"
#include "../platform/console.h"
#include "../platform/dos.h"
#include "../platform/machine.h"
#include "../platform/pc_keys.h"
#include "../platform/video.h"
#include "../programs/sim.h"
#include "../runtime/failure.h"
#include "test_support.h"

namespace {

constexpr char DataName[] = "Pelvan37.Dat";
constexpr int64_t Ms = 1000000;

std::string Document(int lines)
{
    std::string doc;
    char line[64];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "Line %02d of the document under test\r\n", i);
        doc += line;
    }
    return doc;
}

// The DOS error each operating-system error becomes, as the DOS layer's table has it.
struct DosCode {
    int Errno;
    int Code;
};

void PrintTo(const DosCode& c, std::ostream* out) { *out << "errno " << c.Errno << " as DOS error " << c.Code; }

// Every errno the DOS layer names, and one it does not (a general failure).
std::vector<DosCode> EveryErrno()
{
    std::vector<DosCode> all;
    for (const DosErrnoRow& row : DosErrnoTable()) all.push_back({row.OsError, row.Dos});
    all.push_back({EXDEV, DosGeneralFailure});
    return all;
}

// One errno for every number DOS reports.
std::vector<DosCode> EveryCode()
{
    std::vector<DosCode> one;
    for (const DosCode& c : EveryErrno())
        if (std::none_of(one.begin(), one.end(), [&](const DosCode& o) { return o.Code == c.Code; })) one.push_back(c);
    return one;
}

// Title (ended by Enter, which the pager ignores), the first page, PgDn, ESC, the farewell.
const char WholeRun[] =
    "frames 20\nkey Enter\nms 300\nsnap first\nkey PgDn\nms 300\nsnap second\n"
    "key Esc\nframes 20\nkey Enter\n";

struct Outcome {
    SimResult Result;
    std::string Stdout;
};

Outcome Simulate(const std::string& doc, uint32_t failOperation, int failErrno)
{
    SimOptions options;
    options.Script = WholeRun;
    options.ExpectedSize = static_cast<uint32_t>(doc.size());
    options.FailOperation = failOperation;
    options.FailErrno = failErrno;
    Outcome run;
    std::string error;
    EXPECT_TRUE(SimRun(options, &run.Result, &error)) << error;
    run.Stdout = JsonString(run.Result.Report, "stdout");
    return run;
}

std::string FinalScreen(const Outcome& run)
{
    std::string rows;
    for (int row = 0; row < TextRows; ++row) rows += JsonString(run.Result.Report, "final.vram." + std::to_string(row));
    return rows;
}

std::string SnapScreen(const Outcome& run, const char* name)
{
    std::string rows;
    for (int row = 0; row < TextRows; ++row) rows += JsonString(run.Result.Report, std::string("snaps.") + name + ".vram." + std::to_string(row));
    return rows;
}

const std::string BlankIn07 = [] {
    std::string vram;
    for (int i = 0; i < TextRows * TextColumns; ++i) vram += "2007";
    return vram;
}();

// Every cell a blank, all in one attribute.
bool Blank(const std::string& vram)
{
    if (vram.size() != 4u * TextRows * TextColumns) return false;
    for (std::size_t i = 0; i < vram.size(); i += 4)
        if (vram.compare(i, 2, "20") != 0 || vram.compare(i + 2, 2, vram, 2, 2) != 0) return false;
    return true;
}

std::string RuntimeErrorPattern(int code)
{
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", code);
    return std::string("Runtime error ") + digits + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n";
}

// What a faulted run left on the screen: nothing drawn yet, or the first page.
enum class Left { Blank, FirstPage, Other };

class Faults : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(DataName, doc); }
    const std::string doc = Document(26);
    ScratchDir dir;
};

// One DOS error at a time, so that the codes run side by side.
class EveryFileOperation : public Faults, public ::testing::WithParamInterface<DosCode> {};

TEST_P(EveryFileOperation, FailingEndsWithItsCodeAndAScreenTheProgramDrew)
{
    const DosCode c = GetParam();
    const Outcome clean = Simulate(doc, 0, 0);
    ASSERT_EQ(clean.Result.End, "exit");
    ASSERT_EQ(clean.Result.ExitCode, 0);
    const std::string firstPage = SnapScreen(clean, "first");
    ASSERT_FALSE(Blank(firstPage));
    ASSERT_NE(firstPage, SnapScreen(clean, "second"));

    // The search failing counts as no data file: the failure banner, exit 1, no text written,
    // and the reason names the error.
    Outcome search = Simulate(doc, 1, c.Errno);
    EXPECT_EQ(search.Result.End, "exit");
    EXPECT_EQ(search.Result.ExitCode, 1);
    EXPECT_NE(search.Result.FailureReason.find(std::string(": ") + std::strerror(c.Errno)), std::string::npos) << search.Result.FailureReason;
    EXPECT_EQ(search.Stdout, "");
    EXPECT_EQ(FinalScreen(search), BlankIn07);

    // From the open on, each operation in turn: the run-time error with this code, and on the
    // screen only what had been drawn before.
    std::vector<Left> left;
    for (uint32_t nth = 2, unaffected = 0; unaffected < 5; ++nth) {
        SCOPED_TRACE(::testing::Message() << "operation " << nth);
        Outcome run = Simulate(doc, nth, c.Errno);
        if (run.Result.Report == clean.Result.Report) {
            ++unaffected;  // past the last operation
            continue;
        }
        ASSERT_EQ(unaffected, 0u) << "an operation before this one failed without effect";
        EXPECT_EQ(run.Result.End, "runtime_error");
        EXPECT_EQ(run.Result.ExitCode, c.Code);
        EXPECT_TRUE(std::regex_match(run.Stdout, std::regex(RuntimeErrorPattern(c.Code)))) << run.Stdout;
        EXPECT_EQ(JsonNumber(run.Result.Report, "final.mode"), 3);
        const std::string screen = FinalScreen(run);
        left.push_back(Blank(screen) ? Left::Blank : screen == firstPage ? Left::FirstPage : Left::Other);
        EXPECT_NE(left.back(), Left::Other) << "a screen the program never drew";
    }
    RecordProperty("file_operations", static_cast<int>(left.size()) + 1);
    // In order: the open, the size gate, the index and the first page fail on a blank screen;
    // the second page's operations leave the first page; the close, after the farewell, a blank.
    ASSERT_GE(left.size(), 4u);
    EXPECT_EQ(left.back(), Left::Blank) << "the close is the last file operation";
    std::size_t i = 0;
    while (i < left.size() && left[i] == Left::Blank) ++i;
    EXPECT_GE(i, 1u + 3 + 26 + 24) << "open, size, a position per line, a seek per row";
    const std::size_t firstPageFrom = i;
    while (i < left.size() && left[i] == Left::FirstPage) ++i;
    EXPECT_GE(i - firstPageFrom, 24u) << "the second page's rows";
    EXPECT_EQ(i, left.size() - 1) << "nothing but the close after the second page";
}

std::string CodeName(const ::testing::TestParamInfo<DosCode>& info) { return "Dos" + std::to_string(info.param.Code); }

// A sanitizer build is slower by far, and the codes take one path: one code stands for all.
#ifdef PELVAN37_SANITIZED
INSTANTIATE_TEST_SUITE_P(Codes, EveryFileOperation, ::testing::Values(EveryCode().front()), CodeName);
#else
INSTANTIATE_TEST_SUITE_P(Codes, EveryFileOperation, ::testing::ValuesIn(EveryCode()), CodeName);
#endif

// The number of file operations of a whole run: past it, a failure has no effect.
uint32_t CountOperations(const std::string& doc, const std::string& cleanReport)
{
    uint32_t low = 1, high = 4096;  // low has an effect, high has none
    while (high - low > 1) {
        uint32_t mid = (low + high) / 2;
        (Simulate(doc, mid, EIO).Result.Report == cleanReport ? high : low) = mid;
    }
    return low;
}

TEST_F(Faults, EveryOperatingSystemErrorBecomesItsDosCode)
{
    const Outcome clean = Simulate(doc, 0, 0);
    // The open, the first fill of the index build (after the size gate's three seeks), and the
    // close at the very end.
    const uint32_t operations[] = {2, 6, CountOperations(doc, clean.Result.Report)};
    for (uint32_t nth : operations)
        for (const DosCode& c : EveryErrno()) {
            SCOPED_TRACE(::testing::Message() << "operation " << nth << ", errno " << c.Errno);
            Outcome run = Simulate(doc, nth, c.Errno);
            EXPECT_EQ(run.Result.End, "runtime_error");
            EXPECT_EQ(run.Result.ExitCode, c.Code);
            EXPECT_TRUE(std::regex_match(run.Stdout, std::regex(RuntimeErrorPattern(c.Code)))) << run.Stdout;
        }
}

// ---------------------------------------------------------------------------------------------
// The data file changing while the pager runs

void PowerOn() { SimPowerOn(); }

// The pager's set-up and index as the driver runs them, on the file as it is now.
void OpenAndIndex()
{
    ReaderOpen(DataFile, DataName);
    ASSERT_EQ(PendingError, 0);
    ASSERT_TRUE(CheckDocumentSize(DataFile));
    ASSERT_TRUE(BuildLineIndex(DataFile));
    SetForeground(2);
    SetBackground(0);
    StatusRowSetUp();
    ClearScreen();
    HideCursor();
}

// A row as the file holds it now: from the line start to a CR, a Ctrl-Z, the end, or 79 bytes.
std::string RowInFile(const std::string& file, int32_t start)
{
    std::string row;
    for (std::size_t i = static_cast<std::size_t>(start); i < file.size() && row.size() < 79; ++i) {
        if (file[i] == '\r' || file[i] == '\x1a') break;
        row.push_back(file[i]);
    }
    return row;
}

std::string ScreenRow(int row)
{
    std::string s;
    for (const TextCell& cell : Machine.Text[row]) s.push_back(static_cast<char>(cell.Char));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST_F(Faults, TheDataFileTruncatedOrGrownUnderThePager)
{
    const std::string original = Document(60) + "last line without an end";
    struct Case {
        const char* Name;
        std::string After;  // what the file holds once the index is built
    };
    const Case cases[] = {
        {"emptied", ""},
        {"cut inside a line", original.substr(0, 40 * 38 + 11)},
        {"cut at a line start", original.substr(0, 30 * 38)},
        {"cut inside the first page", original.substr(0, 5 * 38 + 3)},
        {"grown behind the last line", original + " and more\r\nnew line\r\n"},
        {"grown by a megabyte of one line", original + std::string(1 << 20, 'x')},
        {"rewritten shorter", std::string(100, 'x')},
        {"rewritten with control bytes", std::string(3000, '\x1b')},
    };
    struct Keys {
        const char* Name;
        std::vector<PcKey> Keys;
    };
    using namespace PcKeys;
    const Keys walks[] = {
        {"first page", {}},
        {"End", {End}},
        {"down the middle", {PgDn, Down, Down, PgDn}},
        {"End then back", {End, PgUp, Up, Home}},
    };
    for (const Case& c : cases)
        for (const Keys& walk : walks) {
            SCOPED_TRACE(std::string(c.Name) + ", " + walk.Name);
            PowerOn();
            WriteFile(DataName, original);
            OpenAndIndex();
            ASSERT_EQ(LineCount, 61);
            // Rewritten in place, as an editor that truncates and writes would leave it.
            int fd = open(DataName, O_WRONLY | O_TRUNC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, c.After.data(), c.After.size()), ssize_t(c.After.size()));
            close(fd);

            int64_t at = 50 * Ms;
            for (PcKey key : walk.Keys) HeadlessAddKey(at += 50 * Ms, key.Char, key.Scan);
            HeadlessAddKey(at += 50 * Ms, Esc.Char, Esc.Scan);
            try {
                RunPager();
            } catch (const ProgramEnded& end) {
                FAIL() << "reading a shorter or longer file is no error; the run ended with " << end.ExitCode;
            }
            for (int k = 0; k < PageRows; ++k) {
                // The file is read as it was when it was opened: no further than its size then.
                const std::string want = RowInFile(c.After.substr(0, original.size()), LineStart[TopLine + k]);
                EXPECT_EQ(std::string(PageBuffer[k].Chars, PageBuffer[k].Chars + PageBuffer[k].Length), want) << "row " << k + 1;
                if (want.find_first_of("\x07\x08\x0a") == std::string::npos) {
                    std::string shown = want;
                    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
                    EXPECT_EQ(ScreenRow(k), shown) << "row " << k + 1;
                }
            }
        }
}

}  // namespace
