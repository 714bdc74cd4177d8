// The reading aids: the contents table against the issue's headings, the go-to keys against the
// program in the simulator, the values a reader may give, the typed keys' drawing hold, and the
// issue as text.
#include <array>

#include "pager_support.h"

#include "../aids/contents.h"
#include "../aids/find.h"
#include "../aids/program_view.h"
#include "../aids/go_to.h"
#include "../aids/issue_text.h"
#include "../hosts/aids/overlay.h"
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
    case ScanEnd: return "key End\n";
    case ScanPgDn: return "key PgDn\n";
    case ScanPgUp: return "key PgUp\n";
    case ScanDown: return "key Down\n";
    case ScanUp: return "key Up\n";
    }
    ADD_FAILURE() << "a go-to typed scan code " << int(key.Scan);
    return "";
}

// The status row's number on the screen the simulator shows at the snapshot "there" of `script`,
// run over the shipped issue to its end.
int32_t StatusThere(const std::string& script)
{
    WriteFile(DataName, ShippedIssue());
    SimOptions options;
    options.Script = script;
    SimResult result;
    std::string error;
    if (!SimRun(options, &result, &error)) {
        ADD_FAILURE() << error;
        return -1;
    }
    EXPECT_EQ(result.End, "exit");
    for (const HeadlessSnapshot& s : HeadlessSnapshots())
        if (s.Name == "there") return StatusNumber(s);
    ADD_FAILURE() << "no snapshot";
    return -1;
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
    // From Home or from End, by pages and lines on, or a page past and lines back.
    } cases[] = {{-3, 23}, {0, 23}, {1, 23}, {23, 23}, {24, 24}, {47, 47}, {48, 48}, {71, 71}, {115, 115},
                 {2327, 2327}, {last - 68, last - 68}, {last - 1, last - 1}, {last, last}, {last + 1, last}, {999999, last}};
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
        EXPECT_EQ(StatusThere(script), c.Shown);
    }
}

// From a page the pager is known to stay on, the keys go from there when that takes fewer than
// from Home or End, and land on the line asked for all the same.
TEST(GoTo, KeysFromThePageShownWhenFewer)
{
    ScratchDir dir;
    const int32_t last = DocumentLineCount - 1;
    const struct {
        int32_t From, Asked;
        bool Fewer;  // the page itself is nearer than Home and End
    } cases[] = {{2327, 2357, true}, {2327, 2322, true}, {2327, 2350, true}, {2327, 2327, true}, {2327, 1200, true}, {2327, 500, false},
                 {47, 24, false}, {last - 10, last, false}, {last - 30, last + 5, false}, {100, 23, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.From) + " to " + std::to_string(c.Asked));
        std::vector<HostEvent> keys(static_cast<std::size_t>(GoToMostKeys()));
        std::string script = "frames 10\nkey Enter\n";
        int count = GoToLineKeys(c.From, keys.data(), static_cast<int>(keys.size()));
        for (int i = 0; i < count; ++i) script += ScriptKey(keys[static_cast<std::size_t>(i)]);
        const int fromHomeOrEnd = GoToLineKeys(c.Asked, nullptr, 0);
        count = GoToLineKeys(c.Asked, keys.data(), static_cast<int>(keys.size()), c.From - FirstStatusLine);
        EXPECT_EQ(GoToLineKeys(c.Asked, nullptr, 0, c.From - FirstStatusLine), count);
        EXPECT_EQ(count < fromHomeOrEnd, c.Fewer) << count << " keys, from Home or End " << fromHomeOrEnd;
        EXPECT_LE(count, fromHomeOrEnd);
        script += "frames 600\n";
        for (int i = 0; i < count; ++i) script += ScriptKey(keys[static_cast<std::size_t>(i)]);
        script += "frames 600\nsnap there\nkey Esc\nframes 10\nkey Enter\n";
        EXPECT_EQ(StatusThere(script), ClampStatusLine(c.Asked));
    }
}

// The page is known only while the pager waits with no key still to read: one in the PC's
// keyboard, or typed by an aid, may move it yet.
TEST(ProgramView, TheSettledPageWaitsForEveryKeyToBeRead)
{
    SimPowerOn();
    AidReset();
    EXPECT_EQ(ProgramSettledTop(), -1) << "not in the pager";
    RunningPhase = ProgramPhase::Pager;
    TopLine = 100;
    EXPECT_EQ(ProgramSettledTop(), 100);
    Machine.KeyCount = 1;
    EXPECT_EQ(ProgramSettledTop(), -1) << "a key in the PC's keyboard";
    Machine.KeyCount = 0;
    const HostEvent pgDn{HostEventKind::Key, PcKeys::PgDn.Char, PcKeys::PgDn.Scan};
    AidTypeKeys(&pgDn, 1);
    EXPECT_EQ(ProgramSettledTop(), -1) << "a key typed by an aid";
    AidReset();
    EXPECT_EQ(ProgramSettledTop(), 100);
    DriverReset();
    PagerReset();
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
const HostFunctions Calls = {nullptr, Present, PollInput, Now, nullptr, SleepUntil, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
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

// An aid's key that comes while the PC still has keys to read (the first page drawn, the key
// that ended the title unread) waits for them, and the keys after it wait behind it: then it
// opens its aid if the pager still waits, else goes to the PC, in the order typed. A break goes
// ahead and the waiting keys are thrown away, as the PC throws away its own.
TEST(TypedKeys, AnAidsKeyBehindUnreadKeysWaitsForThem)
{
    const HostEvent slash{HostEventKind::Key, '/', 53}, b{HostEventKind::Key, 'b', 48}, z{HostEventKind::Key, 'z', 44};
    const HostEvent esc{HostEventKind::Key, 27, ScanEsc}, brk{HostEventKind::Break, 0, 0};
    static bool waits;
    AidFinder = [](const char*, bool) { return AidFinderAnswer{false, false, -1, 0, 0, 0}; };
    AidPagerWaits = [] { return waits; };
    auto arm = [](std::vector<HostEvent> input) {
        SimPowerOn();
        AidReset();
        fake_host::Reset();
        waits = true;
        Machine.KeyCount = 1;  // the key that ended the title, not read yet
        fake_host::Input = std::move(input);
    };
    HostEvent got;

    // The pager still waits once its key is read: the prompt opens and reads "/b".
    arm({z, slash, b});
    ASSERT_TRUE(AidPollInput(fake_host::Calls, &got)) << "a key no aid wants goes to the PC at once";
    EXPECT_EQ(got.Char, 'z');
    EXPECT_FALSE(AidPollInput(fake_host::Calls, &got)) << "the / and the key behind it wait";
    EXPECT_FALSE(AidOverlayNow().PromptShown);
    EXPECT_TRUE(fake_host::Input.empty());
    Machine.KeyCount = 0;  // the PC has read its keys
    AidSleepUntil(fake_host::Calls, HostForever);
    EXPECT_TRUE(fake_host::Sleeps.empty()) << "no sleep for ever with keys waiting to be read";
    EXPECT_FALSE(AidPollInput(fake_host::Calls, &got)) << "both taken by the prompt";
    EXPECT_TRUE(AidOverlayNow().PromptShown);
    EXPECT_EQ(AidOverlayNow().Prompt[0].Char, '/');
    EXPECT_EQ(AidOverlayNow().Prompt[1].Char, 'b');
    AidSleepUntil(fake_host::Calls, HostForever);
    EXPECT_EQ(fake_host::Sleeps, (std::vector<int64_t>{HostForever}));

    // The key read was Esc: the pager has left, the / and the b go to the farewell, in order.
    arm({slash, b});
    EXPECT_FALSE(AidPollInput(fake_host::Calls, &got));
    Machine.KeyCount = 0;
    waits = false;
    std::vector<uint8_t> chars;
    while (AidPollInput(fake_host::Calls, &got)) {
        chars.push_back(got.Char);
        Machine.KeyCount = 0;  // each read by the PC before the next poll
    }
    EXPECT_EQ(chars, (std::vector<uint8_t>{'/', 'b'}));
    EXPECT_FALSE(AidOverlayNow().PromptShown);

    // A break goes ahead of the waiting keys, which are thrown away.
    arm({slash, esc, brk});
    ASSERT_TRUE(AidPollInput(fake_host::Calls, &got));
    EXPECT_EQ(got.Kind, HostEventKind::Break);
    Machine.KeyCount = 0;
    EXPECT_FALSE(AidPollInput(fake_host::Calls, &got)) << "nothing left after the break";
    EXPECT_FALSE(AidOverlayNow().PromptShown);

    AidFinder = nullptr;
    AidPagerWaits = nullptr;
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

namespace {

// Runs the program in the simulator over the issue in `bytes`, the title ended and the keys of a
// go-to to status line `statusLine` typed; the text screen once they have been read.
HeadlessSnapshot PageAfterKeys(const std::string& bytes, int32_t statusLine)
{
    WriteFile(DataName, bytes);
    std::vector<HostEvent> keys(static_cast<std::size_t>(GoToMostKeys()));
    int count = GoToLineKeys(statusLine, keys.data(), static_cast<int>(keys.size()));
    std::string script = "frames 10\nkey Enter\n";
    for (int i = 0; i < count; ++i) script += ScriptKey(keys[static_cast<std::size_t>(i)]);
    script += "frames 600\nsnap there\nkey Esc\nframes 10\nkey Enter\n";
    SimOptions options;
    options.Script = script;
    options.ExpectedSize = static_cast<uint32_t>(bytes.size());
    SimResult result;
    std::string error;
    EXPECT_TRUE(SimRun(options, &result, &error)) << error;
    for (const HeadlessSnapshot& s : HeadlessSnapshots())
        if (s.Name == "there") return s;
    ADD_FAILURE() << "no snapshot";
    return HeadlessTakeSnapshot("none");
}

struct Search {
    const char* Name;
    bool Fixture;      // over the small issue below, not the shipped one
    std::string Text;  // UTF-8
    int From;          // a line, or -100 - k: the line case k found
    FindDirection Direction;
};

// A small issue with a word past the shown 79 columns of a line, another inside them, and a
// line in capitals.
std::string FixtureIssue()
{
    std::string issue;
    for (int n = 0; n < 60; ++n) {
        std::string line = "fixture line " + std::to_string(n);
        if (n == 30) line = std::string(79, '.') + " hidden";
        if (n == 31) line = std::string(70, ' ') + "visible";
        if (n == 40) line = "ALL IN CAPITALS";
        issue += line + "\r\n";
    }
    return issue;
}

// Each search as an independent reading of the issue finds it: Python's cp437 codec over the
// raw lines, each line's first 79 characters, lower case; "line column wrapped" a search, or
// "-1 -1 0" for none.
std::vector<std::array<int, 3>> PythonFinds(const std::vector<Search>& searches, const std::string& shipped, const std::string& fixture)
{
    WriteFile("shipped.dat", shipped);
    WriteFile("fixture.dat", fixture);
    std::string cases;
    for (const Search& s : searches)
        cases += std::string(s.Fixture ? "fixture.dat" : "shipped.dat") + "\t" + std::to_string(s.From) + "\t" +
                 (s.Direction == FindDirection::Forward ? "F" : "B") + "\t" + s.Text + "\n";
    WriteFile("cases.txt", cases);
    WriteFile("finds.py", R"(import sys
found = []
for row in open("cases.txt", encoding="utf-8").read().splitlines():
    name, start, way, text = row.split("\t")
    start = int(start)
    if start <= -100:
        start = found[-100 - start][0]
    raw = open(name, "rb").read()
    raw = raw[: raw.index(b"\x1a")] if b"\x1a" in raw else raw
    lines = [l.decode("cp437")[:79].lower() for l in raw.split(b"\r\n")]
    if raw.endswith(b"\r\n"):
        lines.pop()
    n = len(lines)
    answer = (-1, -1, 0)
    for k in range(1, n + 1):
        line = (start + k) % n if way == "F" else (start - k) % n
        column = lines[line].find(text.lower())
        if column >= 0:
            answer = (line, column, int(line <= start if way == "F" else line >= start))
            break
    found.append(answer)
    print(*answer)
)");
    std::FILE* out = popen("/usr/bin/python3 finds.py", "r");
    std::vector<std::array<int, 3>> finds;
    std::array<int, 3> f{};
    EXPECT_NE(out, nullptr);
    if (out == nullptr) return finds;
    while (std::fscanf(out, "%d %d %d", &f[0], &f[1], &f[2]) == 3) finds.push_back(f);
    EXPECT_EQ(pclose(out), 0);
    return finds;
}

}  // namespace

// Searches over the issue land where an independent reading finds them, and the keys the aid
// types for each show the matching line on the row it says, the match on it at its column.
TEST(Find, MatchesAnIndependentReadingAndThePageTheKeysShow)
{
    ScratchDir dir;
    const std::string shipped = ShippedIssue(), fixture = FixtureIssue();
    const int32_t last = DocumentLineCount - 1;
    const std::vector<Search> searches = {
        {"first", false, "Brickwork", -1, FindDirection::Forward},
        {"next", false, "Brickwork", -100, FindDirection::Forward},
        {"previous", false, "Brickwork", -101, FindDirection::Backward},
        {"wrapped past the end", false, "Contents", last, FindDirection::Forward},
        {"not found", false, "zqxj no such words", -1, FindDirection::Forward},
        {"glyphs", false, "\xE2\x95\x90\xE2\x95\x90 OUT IN THE WORLD", -1, FindDirection::Forward},
        {"upper and lower case", false, "bRiCKWORK", -1, FindDirection::Forward},
        {"the last line, backward from the first", false, "\xE2\x96\x80\xE2\x96\x80\xE2\x96\x80", 0, FindDirection::Backward},
        {"past column 79: not shown, not found", true, "hidden", -1, FindDirection::Forward},
        {"inside column 79", true, "visible", -1, FindDirection::Forward},
        {"capitals found in lower case", true, "all in capitals", 50, FindDirection::Forward},
    };
    const std::vector<std::array<int, 3>> want = PythonFinds(searches, shipped, fixture);
    ASSERT_EQ(want.size(), searches.size());
    std::vector<FindAnswer> got;
    for (std::size_t i = 0; i < searches.size(); ++i) {
        const Search& s = searches[i];
        SCOPED_TRACE(s.Name);
        const std::string& bytes = s.Fixture ? fixture : shipped;
        int32_t from = s.From <= -100 ? got[static_cast<std::size_t>(-100 - s.From)].Line : s.From;
        UseIssue(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        FindAnswer answer = FindInIssue(s.Text, from, s.Direction);
        got.push_back(answer);
        EXPECT_EQ(answer.Found, want[i][0] >= 0);
        EXPECT_EQ(answer.Line, want[i][0]);
        if (!answer.Found) continue;
        EXPECT_EQ(answer.Column, want[i][1]);
        EXPECT_EQ(answer.Wrapped, want[i][2] == 1);
        // The page the keys lead to: the line on the row the answer names, the status row
        // reading that page's bottom line.
        int32_t top = answer.Line - answer.Row;
        HeadlessSnapshot page = PageAfterKeys(bytes, top + FirstStatusLine);
        EXPECT_EQ(StatusNumberShown(page.Text), top + FirstStatusLine);
        std::string raw = bytes.substr(0, bytes.find('\x1a'));
        std::size_t at = 0;
        for (int32_t n = 0; n < answer.Line; ++n) at = raw.find("\r\n", at) + 2;
        EXPECT_EQ(Row(page.Text, answer.Row + 1), Padded(raw.substr(at, std::min<std::size_t>(79, raw.find("\r\n", at) - at))));
    }
    // The third row where the page allows it, the last page for the last line.
    EXPECT_EQ(got[0].Row, 2);
    EXPECT_EQ(got[7].Line, last);
    EXPECT_EQ(got[7].Row, 23);
    EXPECT_TRUE(got[3].Wrapped);
    EXPECT_TRUE(got[7].Wrapped);
    ForgetIssue();
}

// The whole program on the headless host, the aids bound around it, over a data file of `size`
// bytes: its presents call `each`, and a sleep until input calls `waits` first, which may type
// keys as a host's own input would and wake it (true).
namespace around {
std::function<void()> Each;
std::function<bool()> Waits;
HostFunctions Host{};
void Present()
{
    if (Each) Each();
}
void SleepUntil(int64_t deadline)
{
    if (deadline == HostForever && Waits && Waits()) return;
    HeadlessHost.SleepUntil(deadline);
}
int Run(const std::string& script, uint32_t size, const std::function<void()>& each, const std::function<bool()>& waits = nullptr)
{
    SimPowerOn();
    AidReset();
    FindReset();
    ExpectedDataSize = size;
    std::string error;
    EXPECT_TRUE(HeadlessLoadScript(script, &error)) << error;
    Each = each;
    Waits = waits;
    Host = HeadlessHost;
    Host.Present = Present;
    Host.SleepUntil = SleepUntil;
    AidBind(Host);
    int exitCode = EndCode([] {
        HostStart();
        ProgramMain();
    });
    Each = nullptr;
    Waits = nullptr;
    return exitCode;
}
}  // namespace around

// Find while the pager waits, as n, n and N would ask: each search starts from where the last
// one left the page, and the keys it types show the match on the third row; at the title it
// finds nothing and types nothing.
TEST(Find, TheAidBringsEachMatchOntoThePage)
{
    ScratchDir dir;
    const std::string issue = ShippedIssue();
    WriteFile(DataName, issue);
    UseIssue(reinterpret_cast<const uint8_t*>(issue.data()), issue.size());
    const FindAnswer first = FindInIssue("Brickwork", 0, FindDirection::Forward);
    const FindAnswer second = FindInIssue("Brickwork", first.Line, FindDirection::Forward);
    const FindAnswer back = FindInIssue("Brickwork", second.Line, FindDirection::Backward);
    ASSERT_TRUE(first.Found && second.Found && back.Found);
    // Then a new text, found on the page shown: it is searched from the page's top, not from the
    // last match, so the match's own line is found again.
    const std::string onThatLine = "Party Report";
    const FindAnswer other = FindInIssue(onThatLine, back.Line - 2, FindDirection::Forward);
    ASSERT_EQ(other.Line, back.Line) << "the test wants a text on the line of the match";
    const std::vector<std::pair<std::string, FindDirection>> asks = {
        {"brickWORK", FindDirection::Forward}, {"brickWORK", FindDirection::Forward}, {"brickWORK", FindDirection::Backward},
        {onThatLine, FindDirection::Forward}};
    std::vector<int> shown, answered;
    bool atTitle = true;
    std::size_t next = 0;
    const auto size = static_cast<uint32_t>(issue.size());
    auto present = [&] {
        if (Machine.VideoMode != VideoModeText) {
            if (atTitle && AidFind("Brickwork", FindDirection::Forward).Found) ADD_FAILURE() << "found at the title";
            atTitle = false;
            return;
        }
        if (!ProgramPagerWaits()) return;
        int number = StatusNumberShown(Machine.Text);
        if (shown.empty() || shown.back() != number) shown.push_back(number);
    };
    // The reader asks when the page waits for a key, as a host's prompt would.
    auto ask = [&] {
        if (!ProgramPagerWaits() || next == asks.size()) return false;
        FindAnswer a = AidFind(asks[next].first.c_str(), asks[next].second);
        ++next;
        answered.push_back(a.Found ? a.Line : -1);
        return true;
    };
    int exitCode = around::Run("frames 10\nkey Enter\nframes 3000\nkey Esc\nframes 10\nkey Enter\n", size, present, ask);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(answered, (std::vector<int>{first.Line, second.Line, back.Line, other.Line}));
    const int third = 2;  // rows above the match: it shows on the third row
    EXPECT_EQ(shown, (std::vector<int>{FirstStatusLine, first.Line - third + FirstStatusLine, second.Line - third + FirstStatusLine,
                                       back.Line - third + FirstStatusLine}));
    ForgetIssue();
}

// The command line's find leaves the pager on its match: the same text again goes on from there
// rather than finding the match on the page once more.
TEST(Find, TheSameTextAfterTheCommandLinesFindGoesOn)
{
    const std::string issue = ShippedIssue();
    UseIssue(reinterpret_cast<const uint8_t*>(issue.data()), issue.size());
    const FindAnswer first = FindInIssue("Brickwork", -1, FindDirection::Forward);
    const FindAnswer second = FindInIssue("Brickwork", first.Line, FindDirection::Forward);
    ASSERT_TRUE(first.Found && second.Found);
    for (bool remembered : {true, false}) {
        SCOPED_TRACE(remembered ? "remembered" : "not remembered");
        AidReset();
        FindReset();
        if (remembered) FindRemember("Brickwork", first.Line);
        RunningPhase = ProgramPhase::Pager;
        TopLine = FindPageTop(first.Line, IssueLineCount());
        EXPECT_EQ(AidFind("brickwork", FindDirection::Forward).Line, remembered ? second.Line : first.Line);
    }
    AidReset();
    FindReset();
    DriverReset();
    PagerReset();
    ForgetIssue();
}

// The phases the program shows, as the aids read them: the title, the pager (its status line
// with it), the farewell and the screen cleared at the end; a refused document's refusal; a
// failed check's banner alone.
TEST(ProgramView, PhasesAsTheDriverRunsThem)
{
    ScratchDir dir;
    const struct {
        const char* Name;
        std::string Issue;  // "" for none
        std::vector<ProgramPhase> Phases;
    } cases[] = {
        {"a reading", ShippedIssue(), {ProgramPhase::Title, ProgramPhase::Pager, ProgramPhase::Farewell, ProgramPhase::Ending}},
        {"a refused document", ManyLines(15002), {ProgramPhase::Title, ProgramPhase::Refusal, ProgramPhase::Ending}},
        {"no data file", "", {ProgramPhase::Failure}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::remove(DataName);
        if (!c.Issue.empty()) WriteFile(DataName, c.Issue);
        std::vector<ProgramPhase> phases;
        bool lineOnlyInThePager = true;
        const auto size = static_cast<uint32_t>(c.Issue.empty() ? 1000 : c.Issue.size());
        around::Run("frames 10\nkey Enter\nframes 100\nkey Esc\nframes 10\nkey Enter\n", size, [&] {
            ProgramView view = ProgramShows();
            if (phases.empty() || phases.back() != view.Phase) phases.push_back(view.Phase);
            lineOnlyInThePager = lineOnlyInThePager && (view.Phase == ProgramPhase::Pager) == (view.StatusLine >= 0) &&
                                 ProgramPagerWaits() == (view.Phase == ProgramPhase::Pager);
        });
        // The first pictures may come while the program starts.
        if (!phases.empty() && phases.front() == ProgramPhase::Starting) phases.erase(phases.begin());
        EXPECT_EQ(phases, c.Phases);
        EXPECT_TRUE(lineOnlyInThePager);
    }
}

// The contents the program reads at run time are the ones the build generated from the same
// issue (tools/make-contents.py, in Python).
TEST(Contents, ReadAtRunTimeAsTheBuildReadThem)
{
    std::string issue = ShippedIssue();
    std::vector<Article> read = ContentsOf(IssueAsText(reinterpret_cast<const uint8_t*>(issue.data()), issue.size()));
    ASSERT_EQ(static_cast<int>(read.size()), ContentsCount);
    for (int k = 0; k < ContentsCount; ++k) {
        EXPECT_EQ(read[static_cast<std::size_t>(k)].Line, Contents[k].Line) << k;
        EXPECT_EQ(read[static_cast<std::size_t>(k)].Title, Contents[k].Title) << k;
    }
    const struct {
        const char* Name;
        std::string Text;
        std::vector<std::pair<int32_t, std::string>> Articles;
    } cases[] = {
        {"dots in the title", "  01  Wait... what ....  1\nx\n", {{1, "Wait... what"}}},
        {"two dots are not a leader", "  01  Title ..  1\nx\n", {}},
        {"numbered out of order: the list stops", "  01  One ....  2\n  03  Three ....  2\nx\ny\n", {{2, "One"}}},
        {"a line past the end", "  01  One ....  9\n", {}},
        {"no number at the end", "  01  One ....  \n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::pair<int32_t, std::string>> got;
        for (const Article& a : ContentsOf(c.Text)) got.emplace_back(a.Line, a.Title);
        EXPECT_EQ(got, c.Articles);
    }
}

// Go-to works on the issue read: in a document of the issue's size but 10,000 lines, line 9,000
// is reached, where the issue built in ends at 4,745.
TEST(GoTo, TheRangeIsTheIssueReadNotTheIssueBuiltIn)
{
    ScratchDir dir;
    std::string issue;
    for (int n = 0; n < 10000; ++n) issue += "row " + std::to_string(n) + "\r\n";
    UseIssue(reinterpret_cast<const uint8_t*>(issue.data()), issue.size());
    EXPECT_EQ(LastStatusLine(), 9999);
    GoToRequest request = ParseGoTo(GoToKind::Line, "9000");
    ASSERT_TRUE(request.Valid);
    EXPECT_EQ(request.Note, "");
    EXPECT_EQ(StatusNumberShown(PageAfterKeys(issue, request.Line).Text), 9000);
    EXPECT_NE(ParseGoTo(GoToKind::Line, "20000").Note.find("lines 0 to 9,999"), std::string::npos);
    ForgetIssue();
    EXPECT_EQ(LastStatusLine(), DocumentLineCount - 1);
}
