// The whole program on the simulator: the start-up checks, the phases, the exit path, run-time
// errors and Ctrl-Break.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "../hosts/headless/headless.h"
#include "../platform/machine.h"
#include "../programs/sim.h"
#include "../runtime/banners.h"
#include "../scroller/scroller.h"
#include "../scroller/wave.h"
#include "test_support.h"

namespace {

const std::string Document = "First line of the issue\r\nSecond line\r\nThird\r\n\x1a";

struct RunResult {
    int ExitCode;
    std::string End;
    std::string Report;
};

RunResult Simulate(const std::string& script, const SimOptions& base = {})
{
    SimOptions options = base;
    options.Script = script;
    if (!options.ExpectedSize) options.ExpectedSize = static_cast<uint32_t>(Document.size());
    SimResult result;
    std::string error;
    EXPECT_TRUE(SimRun(options, &result, &error)) << error;
    return {result.ExitCode, result.End, result.Report};
}

// Title (a key), first page, ESC, farewell (a key).
const char* const WholeRun = "frames 40\nkey Enter\nms 200\nsnap page\nkey Esc\nframes 40\nsnap farewell\nkey Enter\n";

std::string Row(const std::string& report, const std::string& snap, int row)
{
    std::string text = JsonString(report, snap + ".text." + std::to_string(row - 1));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool BlankIn(const std::string& report, const std::string& snap, const std::string& attribute)
{
    for (int row = 0; row < 25; ++row) {
        std::string vram = JsonString(report, snap + ".vram." + std::to_string(row));
        if (vram.size() != 320) return false;
        for (std::size_t i = 0; i < vram.size(); i += 4)
            if (vram.substr(i, 4) != "20" + attribute) return false;
    }
    return true;
}

class Driver : public ::testing::Test {
protected:
    void SetUp() override { WriteFile("Pelvan37.Dat", Document); }
    ScratchDir dir;
};

TEST_F(Driver, ANormalRunEndsOnABlankScreenInTheStartingAttribute)
{
    RunResult run = Simulate(WholeRun);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.End, "exit");
    EXPECT_EQ(JsonString(run.Report, "stdout"), "");
    EXPECT_EQ(JsonNumber(run.Report, "keys_left"), 1);  // the key that ended the farewell
    EXPECT_EQ(JsonNumber(run.Report, "final.mode"), 3);
    EXPECT_TRUE(BlankIn(run.Report, "final", "07"));
    EXPECT_EQ(JsonField(run.Report, "final.cursor"), R"({"col":1,"row":1,"start":6,"end":7})");
    EXPECT_EQ(Row(run.Report, "snaps.page", 1), "First line of the issue");
    EXPECT_EQ(JsonNumber(run.Report, "snaps.farewell.mode"), 19);
}

TEST_F(Driver, TheSameScriptGivesTheSameReport)
{
    RunResult first = Simulate(WholeRun);
    RunResult second = Simulate(WholeRun);
    EXPECT_EQ(first.Report, second.Report);
}

// The frame a banner shows after `steps` column steps, run alone on the scroller.
std::string BannerFrame(const ShortString<255>& banner, int64_t at)
{
    HeadlessReset();
    MachineReset();
    BannerText = banner;
    HeadlessAddSnap(at, "frame");
    HeadlessAddKey(at, 'k', 37);
    BuildWaveTable();
    FetchGlyphTable();
    SetVideoMode(VideoModeGraphics);
    WaveScroller();
    const HeadlessSnapshot& s = HeadlessSnapshots().front();
    return std::string(s.Frame, s.Frame + FrameBufferSize);
}

std::string SimulatedFrame(const std::string& script, const SimOptions& options = {})
{
    Simulate(script, options);
    for (const HeadlessSnapshot& s : HeadlessSnapshots())
        if (s.Name == "banner") return std::string(s.Frame, s.Frame + FrameBufferSize);
    return "";
}

TEST_F(Driver, FailedDataChecksShowTheFailureBannerEndWithOneAndSayWhy)
{
    const int64_t at = RetraceStartNs(60) + 1000;
    const std::string failure = BannerFrame(FailureBanner, at);
    const std::string title = BannerFrame(TitleBanner, at);
    ASSERT_FALSE(failure == title);
    const std::string script = "frames 61\nsnap banner\nkey Enter\nms 500\nkey Down\nms 500\nkey Esc\n";
    const std::string here = std::filesystem::current_path().string(), size = std::to_string(Document.size());

    struct Case {
        const char* Name;
        void (*Prepare)();
        int64_t Expected;  // the size the build reads, as a difference from the document's
        std::string Reason;
    };
    const Case cases[] = {
        {"missing", [] { unlink("Pelvan37.Dat"); }, 0, "Pelvan37.Dat not found in " + here},
        {"one byte more", [] {}, -1,
         here + "/Pelvan37.Dat has " + size + " bytes; this build reads the " + std::to_string(Document.size() - 1) + "-byte issue"},
        {"one byte less", [] {}, +1,
         here + "/Pelvan37.Dat has " + size + " bytes; this build reads the " + std::to_string(Document.size() + 1) + "-byte issue"},
        {"thousands", [] { WriteFile("pelvan37.dat", std::string(1024, 'x')); unlink("Pelvan37.Dat"); }, 264890 - int64_t(Document.size()),
         here + "/pelvan37.dat has 1,024 bytes; this build reads the 264,890-byte issue"},
        // Past a DOS size (a sparse file): the largest DOS size would be a figure the file does not have.
        {"past 4 GiB", [] { EXPECT_EQ(truncate("Pelvan37.Dat", 5LL << 30), 0); }, 0,
         here + "/Pelvan37.Dat has more than 4 GiB; this build reads the " + size + "-byte issue"},
        {"a directory", [] { unlink("Pelvan37.Dat"); mkdir("Pelvan37.Dat", 0755); }, 0,
         here + "/Pelvan37.Dat is a folder; this build reads the " + size + "-byte issue"},
        {"a FIFO", [] { unlink("Pelvan37.Dat"); mkfifo("Pelvan37.Dat", 0644); }, 0,
         here + "/Pelvan37.Dat is not a regular file; this build reads the " + size + "-byte issue"},
        {"a link to /dev/zero", [] { unlink("Pelvan37.Dat"); EXPECT_EQ(symlink("/dev/zero", "Pelvan37.Dat"), 0); }, 0,
         here + "/Pelvan37.Dat is not a regular file; this build reads the " + size + "-byte issue"},
        {"elsewhere", [] { unlink("Pelvan37.Dat"); mkdir("sub", 0755); WriteFile("sub/Pelvan37.Dat", Document); }, 0,
         "Pelvan37.Dat not found in " + here},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile("Pelvan37.Dat", Document);
        c.Prepare();
        SimOptions options;
        options.ExpectedSize = static_cast<uint32_t>(int64_t(Document.size()) + c.Expected);
        EXPECT_TRUE(SimulatedFrame(script, options) == failure);
        RunResult run = Simulate(script, options);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.End, "exit");
        EXPECT_EQ(JsonString(run.Report, "failure_reason"), c.Reason);
        EXPECT_TRUE(BlankIn(run.Report, "final", "07"));  // no text written
        EXPECT_EQ(JsonNumber(run.Report, "keys_left"), 1);  // the banner's key is never read
        rmdir("Pelvan37.Dat");
        unlink("Pelvan37.Dat");
        unlink("pelvan37.dat");
        unlink("sub/Pelvan37.Dat");
        rmdir("sub");
    }
    // Passing checks: the title, whatever the name's case or the file's mode, and no reason.
    WriteFile("PELVAN37.DAT", Document);
    chmod("PELVAN37.DAT", 0444);
    EXPECT_TRUE(SimulatedFrame(script) == title);
    EXPECT_EQ(JsonString(Simulate(WholeRun).Report, "failure_reason"), "");
}

// The data file is looked for in the current directory, and only when that holds no entry of
// its name, in the data folder; the file the pager opens is the one the check found.
TEST_F(Driver, TheDataFolderIsLookedInWhenTheCurrentDirectoryHoldsNoEntry)
{
    const std::string folder = dir.Path() + "/share";
    const std::string here = std::filesystem::canonical(dir.Path()).string() + "/run";
    const std::string other = "Installed copy of the issue\r\nSecond line\r\nThird\r\n\x1a";
    ASSERT_EQ(other.size(), Document.size() + 4);
    struct Case {
        const char* Name;
        void (*Prepare)(const std::string& folder, const std::string& other);
        const char* FirstRow;  // of the page shown; nullptr for the failure banner
        std::string Reason;
    };
    const Case cases[] = {
        {"only in the data folder, in another case",
         [](const std::string& f, const std::string& o) { WriteFile(f + "/PELVAN37.DAT", o); }, "Installed copy of the issue", ""},
        {"in both: the current directory's",
         [](const std::string& f, const std::string& o) { WriteFile(f + "/Pelvan37.Dat", o); WriteFile("Pelvan37.Dat", o + "new"); },
         nullptr, here + "/Pelvan37.Dat has " + std::to_string(other.size() + 3) + " bytes; this build reads the " + std::to_string(other.size()) + "-byte issue"},
        {"a folder of that name here stops the search",
         [](const std::string& f, const std::string& o) { WriteFile(f + "/Pelvan37.Dat", o); mkdir("Pelvan37.Dat", 0755); },
         nullptr, here + "/Pelvan37.Dat is a folder; this build reads the " + std::to_string(other.size()) + "-byte issue"},
        {"a dangling link here lists as nothing",
         [](const std::string& f, const std::string& o) { WriteFile(f + "/Pelvan37.Dat", o); EXPECT_EQ(symlink("gone", "Pelvan37.Dat"), 0); },
         "Installed copy of the issue", ""},
        {"the wrong size there", [](const std::string& f, const std::string&) { WriteFile(f + "/Pelvan37.Dat", Document); },
         nullptr, folder + "/Pelvan37.Dat has " + std::to_string(Document.size()) + " bytes; this build reads the " + std::to_string(other.size()) + "-byte issue"},
        {"neither", [](const std::string&, const std::string&) {}, nullptr, "Pelvan37.Dat not found in " + here + " (nor in " + folder + ")"},
        {"no data folder at all", [](const std::string& f, const std::string&) { rmdir(f.c_str()); }, nullptr,
         "Pelvan37.Dat not found in " + here + " (nor in " + folder + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(system(("rm -rf '" + folder + "' '" + here + "' && mkdir '" + folder + "' '" + here + "'").c_str()), 0);
        ASSERT_EQ(chdir(here.c_str()), 0);
        c.Prepare(folder, other);
        SimOptions options;
        options.ExpectedSize = static_cast<uint32_t>(other.size());
        options.DataFolder = folder;
        RunResult run = Simulate(WholeRun, options);
        EXPECT_EQ(JsonString(run.Report, "failure_reason"), c.Reason);
        if (c.FirstRow) {
            EXPECT_EQ(run.ExitCode, 0);
            EXPECT_EQ(Row(run.Report, "snaps.page", 1), c.FirstRow);
        } else {
            EXPECT_EQ(run.ExitCode, 1);
            EXPECT_EQ(JsonField(run.Report, "snaps.page"), "");
        }
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    }
    // A current directory that cannot be listed (a failing listing, made for the test) leaves
    // the data folder to serve; without the issue there, the reason names both.
    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "unlisted, the issue installed" : "unlisted, none installed");
        ASSERT_EQ(system(("rm -rf '" + folder + "' '" + here + "' && mkdir '" + folder + "' '" + here + "'").c_str()), 0);
        ASSERT_EQ(chdir(here.c_str()), 0);
        if (installed) WriteFile(folder + "/Pelvan37.Dat", other);
        SimOptions options;
        options.ExpectedSize = static_cast<uint32_t>(other.size());
        options.DataFolder = folder;
        options.FailOperation = 1;
        options.FailErrno = EIO;
        RunResult run = Simulate(WholeRun, options);
        EXPECT_EQ(run.ExitCode, installed ? 0 : 1);
        EXPECT_EQ(JsonString(run.Report, "failure_reason"),
                  installed ? "" : "cannot look for Pelvan37.Dat in " + here + ": Input/output error (nor is it in " + folder + ")");
        if (installed) {
            EXPECT_EQ(Row(run.Report, "snaps.page", 1), "Installed copy of the issue");
        }
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    }
}

TEST_F(Driver, AFailedFileOperationEndsWithTheRunTimeErrorMessage)
{
    struct Case {
        uint32_t Operation;  // 1 is the data check's search, 2 the pager's open
        int Errno;
        int Code;
    };
    const Case cases[] = {{2, EACCES, 5}, {2, ENOENT, 2}, {2, ENXIO, 152}, {3, EIO, 161}};
    for (const Case& c : cases) {
        SimOptions options;
        options.FailOperation = c.Operation;
        options.FailErrno = c.Errno;
        RunResult run = Simulate(WholeRun, options);
        EXPECT_EQ(run.ExitCode, c.Code);
        EXPECT_EQ(run.End, "runtime_error");
        std::string out = JsonString(run.Report, "stdout");
        char code[4];
        std::snprintf(code, sizeof code, "%03d", c.Code);
        EXPECT_TRUE(std::regex_match(out, std::regex(std::string("Runtime error ") + code + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"))) << out;
    }
    // A device error during the data check counts as a search that found nothing.
    SimOptions options;
    options.FailOperation = 1;
    options.FailErrno = EIO;
    RunResult run = Simulate(WholeRun, options);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(JsonString(run.Report, "stdout"), "");
    EXPECT_EQ(JsonString(run.Report, "failure_reason"), "cannot look for Pelvan37.Dat in " + std::filesystem::current_path().string() + ": Input/output error");
}

TEST_F(Driver, CtrlBreakInTheTitleEndsAtTheFirstTextWritten)
{
    RunResult run = Simulate("frames 30\nbreak\n");
    EXPECT_EQ(run.ExitCode, 255);
    EXPECT_EQ(run.End, "break");
    EXPECT_EQ(JsonString(run.Report, "stdout"), "");
    // The pager's first row was about to be written: "^C" stands there in green, the cursor
    // hidden, with no clean-up.
    EXPECT_EQ(Row(run.Report, "final", 1), "^C");
    EXPECT_EQ(JsonString(run.Report, "final.vram.0").substr(0, 8), "5e024302");
    EXPECT_EQ(JsonField(run.Report, "final.cursor"), R"({"col":1,"row":2,"start":32,"end":0})");
}

TEST_F(Driver, CtrlBreakInTheFarewellRestoresThenWritesTheCaretC)
{
    RunResult run = Simulate("frames 40\nkey Enter\nms 200\nkey Esc\nframes 40\nbreak\n");
    EXPECT_EQ(run.ExitCode, 255);
    EXPECT_EQ(run.End, "break");
    EXPECT_EQ(Row(run.Report, "final", 1), "^C");
    EXPECT_EQ(JsonString(run.Report, "final.vram.0").substr(0, 12), "5e0743072007");
    EXPECT_EQ(JsonField(run.Report, "final.cursor"), R"({"col":1,"row":2,"start":6,"end":7})");
    EXPECT_EQ(JsonNumber(run.Report, "keys_left"), 0);
}

TEST_F(Driver, EscToLeaveTheTitleShowsTheFirstPageThenTheFarewell)
{
    RunResult run = Simulate("frames 40\nkey Esc\nframes 40\nsnap farewell\nkey Enter\n");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(JsonNumber(run.Report, "snaps.farewell.mode"), 19);
}

TEST_F(Driver, AStallIsStoppedSixtySecondsAfterTheLastEvent)
{
    RunResult run = Simulate("frames 40\nkey Enter\n");
    EXPECT_EQ(run.ExitCode, 124);
    EXPECT_EQ(run.End, "stalled");
}

}  // namespace
