// The reading aids: the contents table against the issue's headings, the go-to keys against the
// program in the simulator, the values a reader may give, the typed keys' drawing hold, and the
// issue as text.
#include "pager_support.h"

#include "../aids/contents.h"
#include "../aids/go_to.h"
#include "../aids/issue_text.h"
#include "../hosts/aids/typed_keys.h"
#include "../driver/driver.h"
#include "../platform/pc_keys.h"
#include "../platform/retrace_steps.h"

using namespace pager_tests;

namespace {

std::string ShippedIssue()
{
    std::ifstream in(PELVAN37_DATA_FILE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The issue's lines as raw code-page-437 bytes, split at CR LF (all the shipped issue uses).
std::vector<std::string> ShippedLines()
{
    std::string issue = ShippedIssue();
    issue.resize(issue.find('\x1a'));
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < issue.size();) {
        std::size_t end = issue.find("\r\n", start);
        lines.push_back(issue.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

int StatusNumber(const HeadlessSnapshot& snap) { return StatusNumberShown(snap.Text); }

std::string ScriptKey(const HostEvent& key)
{
    switch (key.Scan) {
    case ScanHome: return "key Home\n";
    case ScanPgDn: return "key PgDn\n";
    case ScanDown: return "key Down\n";
    }
    ADD_FAILURE() << "a go-to typed scan code " << int(key.Scan);
    return "";
}

}  // namespace

TEST(Contents, EveryArticleHeadingIsAtItsLine)
{
    std::vector<std::string> lines = ShippedLines();
    ASSERT_EQ(ContentsCount, 18);
    EXPECT_EQ(DocumentLineCount, static_cast<int32_t>(lines.size()));
    for (int k = 1; k <= ContentsCount; ++k) {
        const ContentsEntry& entry = Contents[k - 1];
        SCOPED_TRACE(entry.Title);
        ASSERT_GE(entry.Line, 0);
        ASSERT_LT(entry.Line, DocumentLineCount);
        // A heading's middle line: the stripes, the article's number, its title.
        const std::string& heading = lines[static_cast<std::size_t>(entry.Line)];
        char number[12];
        std::snprintf(number, sizeof number, "%02d", k);
        EXPECT_EQ(heading.substr(0, 12), std::string("\xDB\xB2\xB1\xB0 ") + number + " \xB0\xB1\xB2\xDB");
        EXPECT_NE(heading.find(std::string("  ") + entry.Title + "  "), std::string::npos) << heading;
        if (k > 1) {
            EXPECT_GT(entry.Line, Contents[k - 2].Line);
        }
    }
}

// The keys, typed into the program after a move away from the first page, leave the status row
// reading the line asked for, clamped to what it can read.
TEST(GoTo, KeysMakeTheStatusRowReadTheLine)
{
    ScratchDir dir;
    const int32_t last = DocumentLineCount - 1;
    const struct {
        int32_t Asked, Shown;
    } cases[] = {{-3, 23}, {0, 23}, {1, 23}, {23, 23}, {24, 24}, {47, 47}, {48, 48}, {71, 71},
                 {2327, 2327}, {last - 1, last - 1}, {last, last}, {last + 1, last}, {999999, last}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Asked);
        std::vector<HostEvent> keys(static_cast<std::size_t>(GoToMostKeys()));
        int count = GoToLineKeys(c.Asked, keys.data(), static_cast<int>(keys.size()));
        ASSERT_GT(count, 0);
        ASSERT_LE(count, GoToMostKeys());
        EXPECT_EQ(GoToLineKeys(c.Asked, nullptr, 0), count);
        std::string script = "frames 10\nkey Enter\nkey End\nkey Up\n";
        for (int i = 0; i < count; ++i) script += ScriptKey(keys[static_cast<std::size_t>(i)]);
        // Each key takes one redraw, a retrace or so of the clock: the snapshot waits for them all.
        script += "frames 600\nsnap there\nkey Esc\nframes 10\nkey Enter\n";
        WriteFile(DataName, ShippedIssue());
        SimOptions options;
        options.Script = script;
        SimResult result;
        std::string error;
        ASSERT_TRUE(SimRun(options, &result, &error)) << error;
        EXPECT_EQ(result.End, "exit");
        const HeadlessSnapshot* there = nullptr;
        for (const HeadlessSnapshot& s : HeadlessSnapshots())
            if (s.Name == "there") there = &s;
        ASSERT_NE(there, nullptr);
        EXPECT_EQ(StatusNumber(*there), c.Shown);
    }
}

TEST(GoTo, ArticleLinePutsItsHeadingOnTheTopRow)
{
    for (int k = 1; k <= ContentsCount; ++k) {
        int32_t top = ArticleStatusLine(k) - FirstStatusLine;
        // The top row shows the heading's upper stripe unless the last page cannot start there.
        if (Contents[k - 1].Line - 1 + 24 <= DocumentLineCount) EXPECT_EQ(top, Contents[k - 1].Line - 1) << k;
        else EXPECT_EQ(top, DocumentLineCount - 24) << k;
    }
    EXPECT_EQ(ArticleStatusLine(0), -1);
    EXPECT_EQ(ArticleStatusLine(ContentsCount + 1), -1);
}

TEST(GoTo, ValuesFromOutsideAreCheckedBeforeUse)
{
    const int32_t last = DocumentLineCount - 1;
    const struct {
        GoToKind Kind;
        const char* Text;
        bool Valid;
        int32_t Line;
        bool Noted;
    } cases[] = {
        {GoToKind::Line, "2327", true, 2327, false},
        {GoToKind::Line, "+100", true, 100, false},
        {GoToKind::Line, "5", true, 23, false},  // on the first page already
        {GoToKind::Line, "-3", true, 23, true},
        {GoToKind::Line, "999999", true, last, true},
        {GoToKind::Line, "99999999999999999999999", true, last, true},
        {GoToKind::Line, "abc", false, 0, true},
        {GoToKind::Line, "12x", false, 0, true},
        {GoToKind::Line, "", false, 0, true},
        {GoToKind::Line, " 12", false, 0, true},
        {GoToKind::Line, "-", false, 0, true},
        {GoToKind::Line, nullptr, false, 0, true},
        {GoToKind::Article, "8", true, 2326 + 23, false},  // its heading's upper stripe on the top row
        {GoToKind::Article, "0", false, 0, true},
        {GoToKind::Article, "19", false, 0, true},
        {GoToKind::Article, "seven", false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text ? c.Text : "(null)");
        GoToRequest request = ParseGoTo(c.Kind, c.Text);
        EXPECT_EQ(request.Valid, c.Valid);
        if (c.Valid) {
            EXPECT_EQ(request.Line, c.Line);
        }
        EXPECT_EQ(!request.Note.empty(), c.Noted) << request.Note;
        EXPECT_EQ(request.Note.find('\n'), std::string::npos);
    }
    EXPECT_NE(ParseGoTo(GoToKind::Line, "999999").Note.find("4,745"), std::string::npos);
}

// A host that records what the aid asked of it.
namespace fake_host {
std::vector<HostEvent> Input;
int Presents = 0;
int64_t Clock = 0;
std::vector<int64_t> Sleeps;
void Present() { ++Presents; }
bool PollInput(HostEvent* event)
{
    if (Input.empty()) return false;
    *event = Input.front();
    Input.erase(Input.begin());
    return true;
}
int64_t Now() { return Clock; }
void SleepUntil(int64_t deadline) { Sleeps.push_back(deadline); }
const HostFunctions Calls = {nullptr, Present, PollInput, Now, nullptr, SleepUntil, nullptr, nullptr, nullptr, nullptr, nullptr};
void Reset()
{
    Input.clear();
    Presents = 0;
    Clock = 0;
    Sleeps.clear();
}
}  // namespace fake_host

TEST(TypedKeys, FollowTheKeyThatEndsTheTitleAndHoldTheDrawingUntilRead)
{
    SimPowerOn();
    AidReset();
    fake_host::Reset();
    const HostEvent home{HostEventKind::Key, 0, ScanHome}, down{HostEventKind::Key, 0, ScanDown};
    const HostEvent enter{HostEventKind::Key, 13, ScanEnter}, typedLater{HostEventKind::Key, 'x', 45};
    HostEvent keys[] = {home, down};
    AidTypeAfterNextKey(keys, 2);
    HostEvent got;
    EXPECT_FALSE(AidPollInput(fake_host::Calls, &got));  // nothing typed before the user's key
    AidPresent(fake_host::Calls);
    EXPECT_EQ(fake_host::Presents, 1);

    fake_host::Input = {enter, typedLater};
    std::vector<uint8_t> scans;
    while (AidPollInput(fake_host::Calls, &got)) scans.push_back(got.Scan);
    EXPECT_EQ(scans, (std::vector<uint8_t>{ScanEnter, ScanHome, ScanDown, uint8_t(45)}));
    EXPECT_TRUE(AidHoldsDrawing());

    // Held: no present, and a sleep to a deadline passes at once with the clock moved on.
    Machine.KeyCount = 1;  // the PC has not read every typed key yet
    AidPresent(fake_host::Calls);
    AidSleepUntil(fake_host::Calls, 14000000);
    EXPECT_EQ(fake_host::Presents, 1);
    EXPECT_TRUE(fake_host::Sleeps.empty());
    EXPECT_EQ(AidNow(fake_host::Calls), 14000000);

    // Every key read, the program waits for ever: the page is presented, once, and the sleeps
    // after it reach the host on its own clock.
    Machine.KeyCount = 0;
    AidSleepUntil(fake_host::Calls, 20000000);  // still drawing the last page
    EXPECT_EQ(fake_host::Presents, 1);
    AidSleepUntil(fake_host::Calls, HostForever);
    EXPECT_EQ(fake_host::Presents, 2);
    EXPECT_FALSE(AidHoldsDrawing());
    AidSleepUntil(fake_host::Calls, 30000000);
    EXPECT_EQ(fake_host::Sleeps, (std::vector<int64_t>{HostForever, 10000000}));
    AidReset();
}

TEST(TypedKeys, NothingIsTypedAfterEscOrABreak)
{
    for (HostEvent first : {HostEvent{HostEventKind::Key, 27, ScanEsc}, HostEvent{HostEventKind::Break, 0, 0}}) {
        SimPowerOn();
        AidReset();
        fake_host::Reset();
        HostEvent keys[] = {{HostEventKind::Key, 0, ScanHome}};
        AidTypeAfterNextKey(keys, 1);
        fake_host::Input = {first};
        HostEvent got;
        EXPECT_TRUE(AidPollInput(fake_host::Calls, &got));
        EXPECT_FALSE(AidPollInput(fake_host::Calls, &got));
        EXPECT_FALSE(AidHoldsDrawing());
    }
    AidReset();
}

// The whole program on the headless host with the aids bound around it: every present of the
// text screen is recorded by the status row's number it shows.
namespace shown {
std::vector<int> Statuses;
HostFunctions Counting{};
void Present()
{
    if (Machine.VideoMode != VideoModeText) return;
    std::string row;
    for (int col = 1; col <= 5; ++col) row.push_back(static_cast<char>(Machine.Text[24][col].Char));
    if (row.find_first_not_of(" 0123456789") == std::string::npos && row != "     ") {
        int number = std::stoi(row);
        if (Statuses.empty() || Statuses.back() != number) Statuses.push_back(number);
    }
}
}  // namespace shown

TEST(TypedKeys, OnlyThePageTheyLeadToIsShown)
{
    ScratchDir dir;
    const struct {
        const char* Name;
        int32_t Line;  // -1: no go-to
        const char* TitleKey;
        std::vector<int> Shown;
    } cases[] = {
        {"no go-to", -1, "Enter", {23}},  // first: its farewell's steps are the others' measure
        {"to an article", 2327, "Enter", {2327}},
        {"the user's Down acts first, then the go-to", 4745, "Down", {4745}},
        {"Esc ends the reading: nothing typed", 2327, "Esc", {23}},
    };
    int64_t farewellSteps = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SimPowerOn();
        AidReset();
        WriteFile(DataName, ShippedIssue());
        std::string error;
        std::string script = std::string("frames 10\nkey ") + c.TitleKey + "\nframes 300\n";
        if (std::string(c.TitleKey) != "Esc") script += "key Esc\nframes 10\n";
        ASSERT_TRUE(HeadlessLoadScript(script + "key Enter\n", &error)) << error;
        shown::Statuses.clear();
        shown::Counting = HeadlessHost;
        shown::Counting.Present = shown::Present;
        AidBind(shown::Counting);
        if (c.Line >= 0) {
            std::vector<HostEvent> keys(static_cast<std::size_t>(GoToMostKeys()));
            AidTypeAfterNextKey(keys.data(), GoToLineKeys(c.Line, keys.data(), static_cast<int>(keys.size())));
        }
        int exitCode = EndCode([] {
            HostStart();
            ProgramMain();
        });
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(shown::Statuses, c.Shown);
        EXPECT_FALSE(AidHoldsDrawing());
        // The clock the typed keys ran ahead is the PC's: the farewell's steps count as without them.
        const std::vector<RetraceStepRun>& banners = PcRetraceSteps.Runs();
        ASSERT_EQ(banners.size(), 2u);
        EXPECT_GT(banners[0].Steps, 0);
        if (c.Line < 0) farewellSteps = banners[1].Steps;
        EXPECT_GT(banners[1].Steps, 0);
        if (std::string(c.TitleKey) != "Esc") {
            EXPECT_EQ(banners[1].Steps, farewellSteps);  // the same 10 frames
        }
    }
    AidReset();
}

TEST(IssueText, LinesAsThePagerReadsThem)
{
    const struct {
        const char* Name;
        std::string Bytes, Text;
    } cases[] = {
        {"CR LF and CR end lines", "a\r\nb\rc\r\n", "a\nb\nc\n"},
        {"an LF alone stays in the line", "a\nb\r\n", "a\xE2\x97\x99" "b\n"},
        {"Ctrl-Z ends the document", std::string("a\r\nb\x1a" "c\r\n"), "a\nb\n"},
        {"a last line without CR", "a\r\nb", "a\nb\n"},
        {"CR CR is an empty line", "a\r\r\nb\r\n", "a\n\nb\n"},
        {"glyphs, blanks for 00h and FFh", std::string("\xB0\x01\x00\xFF|", 5), "\xE2\x96\x91\xE2\x98\xBA  |\n"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IssueAsText(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size()), c.Text);
    }
    std::string issue = ShippedIssue();
    std::string text = IssueAsText(reinterpret_cast<const uint8_t*>(issue.data()), issue.size());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), DocumentLineCount);
}
