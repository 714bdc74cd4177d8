// Whole runs of the program in the simulator: refusals, the largest document, failed file
// operations, and the shipped issue from its first line to its last and back.
#include "pager_support.h"

using namespace pager_tests;

namespace {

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

// Every run starts from power-on: a size given for one run does not stay for the next.
TEST_F(SimTest, EachRunStartsFromTheShippedSize)
{
    std::string bytes;
    std::ifstream in(PELVAN37_DATA_FILE, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    WriteFile(DataName, bytes);
    const std::string script = "frames 10\nkey Enter\nms 300\nsnap page\n";
    SimOptions other;
    other.Script = script;
    other.ExpectedSize = static_cast<uint32_t>(bytes.size() + 1);
    SimResult result;
    std::string error;
    ASSERT_TRUE(SimRun(other, &result, &error)) << error;
    EXPECT_EQ(JsonField(result.Report, "snaps.page"), "");  // the failure banner: no page
    SimOptions shipped;
    shipped.Script = script;
    ASSERT_TRUE(SimRun(shipped, &result, &error)) << error;
    EXPECT_EQ(JsonNumber(result.Report, "snaps.page.mode"), VideoModeText);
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

// A break throws away the keys still waiting, so it ends the run at the same retrace however
// many keys were typed with it: none, a full buffer and hold, or keys past them still with the host.
TEST_F(SimTest, ABreakBehindKeysEndsTheRunAsSoonAsABreakAlone)
{
    std::string bytes;
    ShippedLines(&bytes);
    int64_t alone = -1;
    for (int keys : {0, KeyBufferSize + KeyHoldSize, 100, 150}) {
        SCOPED_TRACE(testing::Message() << keys << " keys before the break");
        std::string script = "frames 10\nkey Enter\nms 500\n";
        for (int i = 0; i < keys; ++i) script += "key Down\n";
        script += "break\n";
        Outcome run = Simulate(bytes, script);
        EXPECT_EQ(run.Result.End, "break");
        EXPECT_EQ(run.Result.ExitCode, 255);
        EXPECT_EQ(JsonNumber(run.Result.Report, "keys_left"), 0);
        int64_t retraces = JsonNumber(run.Result.Report, "retraces");
        if (keys == 0) alone = retraces;
        EXPECT_EQ(retraces, alone);
    }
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
        ASSERT_EQ(s->Mode, VideoModeText);
        for (int row = 1; row <= 24; ++row) {
            int line = tops[i] + row - 1;
            ASSERT_EQ(Row(s->Text, row), Padded(lines[line].substr(0, 79))) << "snap " << i << " row " << row;
            seen[line] = true;
        }
        ASSERT_EQ(Row(s->Text, 25), Padded(" " + Number5(tops[i] + 23) + " " + StatusHelp())) << "snap " << i;
    }
    for (int line = 0; line < count; ++line) EXPECT_TRUE(seen[line]) << "line " << line << " never shown";
    // Back in the start-up attribute with the cursor shown.
    EXPECT_EQ(JsonNumber(run.Result.Report, "final.cursor.start"), 6);
}

}  // namespace
