// The aids the window and the terminal draw over their picture: the find prompt's editing, which
// keys the aids take and when, what they hand the host to draw, and the whole program with them
// on the headless host, whose screen never holds any of it.
#include "pager_support.h"

#include <cstring>
#include <optional>

#include "../aids/program_view.h"
#include "../hosts/aids/help.h"
#include "../hosts/aids/overlay.h"
#include "../hosts/aids/typed_keys.h"
#include "../driver/driver.h"
#include "../platform/pc_keys.h"

using namespace pager_tests;

namespace {

HostEvent Key(PcKey key) { return {HostEventKind::Key, key.Char, key.Scan}; }
HostEvent Char(char c) { return {HostEventKind::Key, static_cast<uint8_t>(c), 0}; }
const HostEvent Break{HostEventKind::Break, 0, 0};

std::string PromptText(const AidPrompt& prompt) { return std::string(prompt.Text, prompt.Text + prompt.Length); }

// The row of an overlay's prompt as text, its trailing blanks left out.
std::string PromptRow(const HostOverlay& overlay)
{
    std::string row;
    for (const TextCell& cell : overlay.Prompt) row.push_back(static_cast<char>(cell.Char));
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

// A host that keeps what the aids hand it to draw and to say.
namespace drawn {
std::optional<HostOverlay> Overlay;
int Overlays = 0;
std::vector<std::string> Notes;
int64_t Clock = 0;
void Take(const HostOverlay* overlay)
{
    ++Overlays;
    Overlay.reset();
    if (overlay) Overlay = *overlay;
}
void Note(const char* text) { Notes.emplace_back(text); }
int64_t Now() { return Clock; }
const HostFunctions Calls = {nullptr, nullptr, nullptr, Now, nullptr, nullptr, nullptr, nullptr, nullptr, Note, nullptr, Take};
void Reset()
{
    Overlay.reset();
    Overlays = 0;
    Notes.clear();
    Clock = 0;
}
}  // namespace drawn

// A finder of the tests' own: it says what it was asked and answers as told.
namespace finder {
std::vector<std::pair<std::string, bool>> Asked;
AidFinderAnswer Answer{true, false, 70, 2, 5, 3};
AidFinderAnswer Find(const char* text, bool backward)
{
    Asked.emplace_back(text, backward);
    return Answer;
}
}  // namespace finder

bool Waits = true;

void Arm()
{
    AidReset();
    drawn::Reset();
    finder::Asked.clear();
    finder::Answer = {true, false, 70, 2, 5, 3};
    Waits = true;
    AidFinder = finder::Find;
    AidPagerWaits = [] { return Waits; };
}

bool Takes(const HostEvent& key, bool keysUnread = false) { return AidOverlayTakes(drawn::Calls, key, keysUnread); }

}  // namespace

TEST(AidPrompt, EditingKeys)
{
    const struct {
        const char* Name;
        std::string Before;
        HostEvent Key;
        AidPromptDoes Does;
        std::string After;
    } cases[] = {
        {"a letter is added", "bri", Char('c'), AidPromptDoes::Edits, "bric"},
        {"a space, a glyph of the code page", "a", Char(' '), AidPromptDoes::Edits, "a "},
        {"a box glyph", "", {HostEventKind::Key, 0xB0, 0}, AidPromptDoes::Edits, "\xB0"},
        {"Backspace takes the last back", "ab", Key(PcKeys::Backspace), AidPromptDoes::Edits, "a"},
        {"Backspace on nothing closes", "", Key(PcKeys::Backspace), AidPromptDoes::Closes, ""},
        {"Enter finds", "ab", Key(PcKeys::Enter), AidPromptDoes::Finds, "ab"},
        {"an empty Enter closes", "", Key(PcKeys::Enter), AidPromptDoes::Closes, ""},
        {"Esc closes", "ab", Key(PcKeys::Esc), AidPromptDoes::Closes, "ab"},
        {"an arrow does nothing", "ab", Key(PcKeys::Left), AidPromptDoes::Edits, "ab"},
        {"PgDn does nothing", "ab", Key(PcKeys::PgDn), AidPromptDoes::Edits, "ab"},
        {"a control code does nothing", "ab", {HostEventKind::Key, 21, 22}, AidPromptDoes::Edits, "ab"},
        {"Tab does nothing", "ab", Key(PcKeys::Tab), AidPromptDoes::Edits, "ab"},
        {"a full line takes no more", std::string(AidPromptMost, 'x'), Char('y'), AidPromptDoes::Edits,
         std::string(AidPromptMost, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        AidPrompt prompt{};
        for (char ch : c.Before) prompt.Text[prompt.Length++] = static_cast<uint8_t>(ch);
        EXPECT_EQ(AidPromptKey(&prompt, c.Key), c.Does);
        EXPECT_EQ(PromptText(prompt), c.After);
    }
}

// Which keys the aids take: only keys the pager ignores, only while it waits for one with
// nothing left unread, and every key while the prompt or the help is up.
TEST(AidKeys, TakenOnlyWhileThePagerWaits)
{
    const struct {
        const char* Name;
        bool Waits, Unread, Finder;
        HostEvent Key;
        bool Taken;
    } cases[] = {
        {"/ in the pager", true, false, true, Char('/'), true},
        {"? in the pager", true, false, true, Char('?'), true},
        {"F1 in the pager", true, false, true, Key(PcKeys::Function(1)), true},
        {"n in the pager", true, false, true, Char('n'), true},
        {"N in the pager", true, false, true, Char('N'), true},
        {"a pager key passes", true, false, true, Key(PcKeys::PgDn), false},
        {"capital Q, the pager's PgDn, passes", true, false, true, Char('Q'), false},
        {"Esc passes", true, false, true, Key(PcKeys::Esc), false},
        {"F2 passes", true, false, true, Key(PcKeys::Function(2)), false},
        {"/ at a banner passes", false, false, true, Char('/'), false},
        {"? at a banner passes", false, false, true, Char('?'), false},
        {"n at a banner passes", false, false, true, Char('n'), false},
        {"/ behind unread keys passes", true, true, true, Char('/'), false},
        {"? behind unread keys passes", true, true, true, Char('?'), false},
        {"/ without a finder passes", true, false, false, Char('/'), false},
        {"n without a finder passes", true, false, false, Char('n'), false},
        {"? without a finder is taken", true, false, false, Char('?'), true},
        {"a break passes", true, false, true, Break, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Arm();
        Waits = c.Waits;
        if (!c.Finder) AidFinder = nullptr;
        EXPECT_EQ(Takes(c.Key, c.Unread), c.Taken);
        EXPECT_EQ(drawn::Overlay.has_value(), c.Taken) << "drawn when an aid took the key (n: its note)";
    }
    AidPagerWaits = nullptr;
    Arm();
    AidPagerWaits = nullptr;
    EXPECT_FALSE(Takes(Char('?'))) << "without the pager's hook no aid takes a key";
    AidReset();
}

TEST(AidKeys, PromptFindsAndTheMarkGoesWithTheNextKey)
{
    Arm();
    ASSERT_TRUE(Takes(Char('/')));
    ASSERT_TRUE(drawn::Overlay);
    EXPECT_TRUE(drawn::Overlay->PromptShown);
    EXPECT_EQ(PromptRow(*drawn::Overlay), "/");
    EXPECT_EQ(drawn::Overlay->PromptCursor, 1);
    // While the prompt is up every key is the prompt's, the pager's own keys too.
    for (HostEvent key : {Char('B'), Char('r'), Char('x'), Key(PcKeys::Backspace), Key(PcKeys::PgDn), Char('i'), Char('Q')})
        EXPECT_TRUE(Takes(key));
    EXPECT_EQ(PromptRow(*drawn::Overlay), "/BriQ");
    EXPECT_EQ(drawn::Overlay->PromptCursor, 5);
    EXPECT_TRUE(finder::Asked.empty());

    ASSERT_TRUE(Takes(Key(PcKeys::Enter)));
    ASSERT_EQ(finder::Asked.size(), 1u);
    EXPECT_EQ(finder::Asked[0], (std::pair<std::string, bool>{"BriQ", false}));
    ASSERT_TRUE(drawn::Overlay);
    EXPECT_FALSE(drawn::Overlay->PromptShown) << "found without wrapping: nothing to say";
    EXPECT_EQ(drawn::Overlay->MarkRow, 2);
    EXPECT_EQ(drawn::Overlay->MarkColumn, 5);
    EXPECT_EQ(drawn::Overlay->MarkLength, 3);
    EXPECT_TRUE(drawn::Notes.empty());

    // The next key takes the mark away and goes on to the PC.
    EXPECT_FALSE(Takes(Key(PcKeys::Down)));
    EXPECT_FALSE(drawn::Overlay);

    // n and N find the same text again, on and back.
    EXPECT_TRUE(Takes(Char('n')));
    EXPECT_TRUE(Takes(Char('N')));
    ASSERT_EQ(finder::Asked.size(), 3u);
    EXPECT_EQ(finder::Asked[1], (std::pair<std::string, bool>{"BriQ", false}));
    EXPECT_EQ(finder::Asked[2], (std::pair<std::string, bool>{"BriQ", true}));

    // A glyph goes to the finder as the character it shows.
    EXPECT_TRUE(Takes(Char('/')));
    EXPECT_TRUE(Takes({HostEventKind::Key, 0xB0, 0}));
    EXPECT_TRUE(Takes(Key(PcKeys::Enter)));
    EXPECT_EQ(finder::Asked.back().first, "\xE2\x96\x91");
    AidReset();
}

TEST(AidKeys, EscAndAnEmptyEnterCloseThePromptWithoutAFind)
{
    for (std::vector<HostEvent> keys : {std::vector<HostEvent>{Char('a'), Key(PcKeys::Esc)},
                                        std::vector<HostEvent>{Key(PcKeys::Enter)},
                                        std::vector<HostEvent>{Char('a'), Key(PcKeys::Backspace), Key(PcKeys::Backspace)}}) {
        Arm();
        ASSERT_TRUE(Takes(Char('/')));
        for (const HostEvent& key : keys) EXPECT_TRUE(Takes(key));
        EXPECT_FALSE(drawn::Overlay);
        EXPECT_TRUE(finder::Asked.empty());
        EXPECT_FALSE(Takes(Key(PcKeys::PgDn))) << "closed: the pager's keys reach it again";
    }
    AidReset();
}

TEST(AidKeys, NotesInThePromptRowAndTheTitleUntilTheirTimeOrTheNextKey)
{
    const struct {
        const char* Name;
        AidFinderAnswer Answer;
        HostEvent Key;  // after a find of "zz" forward
        std::string Note;
        bool Marked;
    } cases[] = {
        {"not found", {false, false, 0, 0, 0, 0}, Char('n'), "Not found: zz", false},
        {"wrapped past the end", {true, true, 30, 2, 0, 2}, Char('n'), "Wrapped past the end", true},
        {"wrapped past the start", {true, true, 30, 2, 0, 2}, Char('N'), "Wrapped past the start", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Arm();
        for (HostEvent key : {Char('/'), Char('z'), Char('z'), Key(PcKeys::Enter)}) Takes(key);
        finder::Answer = c.Answer;
        drawn::Notes.clear();
        drawn::Clock = 1000;
        EXPECT_TRUE(Takes(c.Key));
        ASSERT_TRUE(drawn::Overlay);
        EXPECT_EQ(PromptRow(*drawn::Overlay), " " + c.Note);
        EXPECT_EQ(drawn::Overlay->PromptCursor, -1);
        EXPECT_EQ(drawn::Overlay->MarkLength > 0, c.Marked);
        EXPECT_EQ(drawn::Notes, std::vector<std::string>{c.Note});
        EXPECT_EQ(AidOverlayDueAt(), 1000 + AidNoteNs);

        // Before its time the note stays; at it, it goes from the row and the title.
        AidOverlayTick(drawn::Calls, 1000 + AidNoteNs - 1);
        EXPECT_TRUE(drawn::Overlay && drawn::Overlay->PromptShown);
        AidOverlayTick(drawn::Calls, 1000 + AidNoteNs);
        EXPECT_TRUE(!drawn::Overlay || !drawn::Overlay->PromptShown);
        EXPECT_EQ(drawn::Notes.back(), "");
        EXPECT_EQ(AidOverlayDueAt(), HostForever);

        // Or the next key takes it, and goes on to the PC.
        finder::Answer = c.Answer;
        EXPECT_TRUE(Takes(c.Key));
        EXPECT_FALSE(Takes(Key(PcKeys::Up)));
        EXPECT_FALSE(drawn::Overlay);
        EXPECT_EQ(drawn::Notes.back(), "");
    }
    Arm();
    EXPECT_TRUE(Takes(Char('n')));
    ASSERT_TRUE(drawn::Overlay);
    EXPECT_EQ(PromptRow(*drawn::Overlay), " Press / to find first") << "nothing to find again yet";
    EXPECT_TRUE(finder::Asked.empty());
    AidReset();
}

TEST(AidKeys, HelpIsClosedByAnyKeyThatThenGoesNowhere)
{
    for (HostEvent closing : {Key(PcKeys::Esc), Char('q'), Key(PcKeys::PgDn), Char('/'), Char('?')}) {
        Arm();
        ASSERT_TRUE(Takes(Key(PcKeys::Function(1))));
        ASSERT_TRUE(drawn::Overlay);
        EXPECT_GT(drawn::Overlay->BoxHeight, HelpKeyCount);
        EXPECT_TRUE(Takes(closing));
        EXPECT_FALSE(drawn::Overlay);
    }
    // A break is never taken: the run ends as before, the help gone.
    Arm();
    ASSERT_TRUE(Takes(Char('?')));
    EXPECT_FALSE(Takes(Break));
    EXPECT_FALSE(drawn::Overlay);
    // Should the pager stop waiting under an aid, keys are the PC's again.
    for (char opening : {'?', '/'}) {
        Arm();
        ASSERT_TRUE(Takes(Char(opening)));
        Waits = false;
        EXPECT_FALSE(Takes(Key(PcKeys::Enter)));
        EXPECT_FALSE(drawn::Overlay);
    }
    AidReset();
}

// The help is one table: every key and what it does fits its column, inside a box that fits
// on the 24 rows every terminal shows, and names the keys those rows leave out.
TEST(AidHelp, TableFitsTheBoxAndNamesTheStatusRowsKeys)
{
    std::string keys;
    for (int k = 0; k < HelpKeyCount; ++k) {
        SCOPED_TRACE(HelpKeys[k].Keys);
        EXPECT_LT(std::strlen(HelpKeys[k].Keys), std::size_t(HelpKeysWidth));
        EXPECT_LE(std::strlen(HelpKeys[k].Does), std::size_t(HelpDoesWidth));
        keys += std::string(" ") + HelpKeys[k].Keys + " ";
    }
    for (const char* key : {" Up ", " Down ", " PgUp ", " PgDn ", " Home ", " End ", " Esc ", " / ", " n ", " N ", " ? ", " F1 "})
        EXPECT_NE(keys.find(key), std::string::npos) << key;
    Arm();
    Takes(Char('?'));
    ASSERT_TRUE(drawn::Overlay);
    const HostOverlay& o = *drawn::Overlay;
    EXPECT_GE(o.BoxTop, 0);
    EXPECT_LE(o.BoxTop + o.BoxHeight, TextRows - 1);
    EXPECT_GE(o.BoxLeft, 0);
    EXPECT_LE(o.BoxLeft + o.BoxWidth, TextColumns);
    std::string box;
    for (int r = o.BoxTop; r < o.BoxTop + o.BoxHeight; ++r)
        for (int c = o.BoxLeft; c < o.BoxLeft + o.BoxWidth; ++c) box.push_back(static_cast<char>(o.Box[r][c].Char));
    for (int k = 0; k < HelpKeyCount; ++k) EXPECT_NE(box.find(HelpKeys[k].Does), std::string::npos) << HelpKeys[k].Does;
    AidReset();
}

namespace {

// The whole program on the headless host with the aids bound around it, and what it handed
// the host to draw over the screen.
namespace run {
HostFunctions Host{};
std::vector<HostOverlay> Overlays;
void Take(const HostOverlay* overlay)
{
    if (overlay) Overlays.push_back(*overlay);
}
}  // namespace run

// A find of the tests' own: types PgDn twice, as a find would type the keys to its match.
AidFinderAnswer TwoPagesOn(const char*, bool)
{
    const HostEvent pgDn = Key(PcKeys::PgDn);
    HostEvent keys[] = {pgDn, pgDn};
    AidTypeKeys(keys, 2);
    return {true, false, 72, 2, 4, 6};
}

struct Screens {
    int ExitCode;
    std::vector<HeadlessSnapshot> Snaps;
};

std::string ShippedIssue()
{
    std::ifstream in(PELVAN37_DATA_FILE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The run of `script` over `document` (the shipped issue unless given), taken as the size the
// program expects.
Screens RunWithAids(const std::string& script, const std::string& document = ShippedIssue())
{
    SimPowerOn();
    AidReset();
    WriteFile(DataName, document);
    ExpectedDataSize = static_cast<uint32_t>(document.size());
    std::string error;
    EXPECT_TRUE(HeadlessLoadScript(script, &error)) << error;
    run::Overlays.clear();
    run::Host = HeadlessHost;
    run::Host.Overlay = run::Take;
    AidFinder = TwoPagesOn;
    AidPagerWaits = ProgramPagerWaits;
    AidBind(run::Host);
    int exitCode = EndCode([] {
        HostStart();
        ProgramMain();
    });
    Screens screens{exitCode, HeadlessSnapshots()};
    AidReset();
    AidFinder = nullptr;
    AidPagerWaits = nullptr;
    return screens;
}

void ExpectSameScreens(const Screens& got, const Screens& want)
{
    EXPECT_EQ(got.ExitCode, want.ExitCode);
    ASSERT_EQ(got.Snaps.size(), want.Snaps.size());
    for (std::size_t i = 0; i < got.Snaps.size(); ++i) {
        SCOPED_TRACE(want.Snaps[i].Name);
        EXPECT_EQ(got.Snaps[i].Mode, want.Snaps[i].Mode);
        EXPECT_EQ(std::memcmp(got.Snaps[i].Text, want.Snaps[i].Text, sizeof want.Snaps[i].Text), 0);
        EXPECT_EQ(got.Snaps[i].CursorCol, want.Snaps[i].CursorCol);
        EXPECT_EQ(got.Snaps[i].CursorRow, want.Snaps[i].CursorRow);
        EXPECT_EQ(got.Snaps[i].CursorStart, want.Snaps[i].CursorStart);
    }
}

}  // namespace

// The PC never sees an aid's keys nor holds what they show: the screens after them are the
// screens of the same run without them, and a find leaves the pager where its typed keys do.
TEST(AidsInTheProgram, ThePcScreenIsTheRunsWithoutTheAids)
{
    ScratchDir dir;
    const std::string title = "frames 10\nkey Enter\nframes 300\n";
    const std::string end = "key Esc\nframes 10\nkey Enter\n";
    Screens plain = RunWithAids(title + "key PgDn\nframes 60\nsnap page\nkey PgDn\nkey PgDn\nframes 60\nsnap found\n"
                                        "key Down\nframes 60\nsnap after\n" + end);
    Screens aided = RunWithAids(title + "key PgDn\nframes 60\n"
                                        "key '/'\nkey 'b'\nkey PgDn\nkey Backspace\nkey Esc\nframes 10\n"
                                        "key '?'\nframes 10\nkey Esc\nframes 10\nkey F1\nframes 10\nkey 'x'\nframes 10\n"
                                        "key 'N'\nframes 10\nkey 'z'\nframes 10\n"  // N's note, closed by the next key, the pager's
                                        "snap page\n"
                                        "key '/'\nkey 'a'\nkey Enter\nframes 60\nsnap found\n"
                                        "key Down\nframes 60\nsnap after\n" + end);
    ExpectSameScreens(aided, plain);
    EXPECT_EQ(plain.ExitCode, 0);
    // What the host was handed: the prompt, the help, the note, the mark.
    bool prompt = false, help = false, note = false, mark = false;
    for (const HostOverlay& o : run::Overlays) {
        prompt |= o.PromptShown && o.PromptCursor >= 0;
        help |= o.BoxHeight > 0;
        note |= o.PromptShown && o.PromptCursor < 0;
        mark |= o.MarkLength == 6 && o.MarkRow == 2 && o.MarkColumn == 4;
    }
    EXPECT_TRUE(prompt && help && note && mark);
}

// At a banner and at the refusal every key does what it did, these too.
TEST(AidsInTheProgram, AtABannerOrTheRefusalTheAidKeysActAsAnyKey)
{
    ScratchDir dir;
    for (const char* key : {"'/'", "'?'", "F1", "'n'"}) {
        SCOPED_TRACE(key);
        Screens plain = RunWithAids("frames 10\nkey Enter\nframes 300\nsnap page\nkey Esc\nframes 10\nkey Enter\n");
        Screens aided = RunWithAids(std::string("frames 10\nkey ") + key + "\nframes 300\nsnap page\nkey Esc\nframes 10\nkey " + key + "\n");
        ExpectSameScreens(aided, plain);
        EXPECT_EQ(aided.ExitCode, 0) << "the farewell ended by the key too";
        EXPECT_TRUE(run::Overlays.empty());

        const std::string tooLarge = FilledDocument(750001);
        plain = RunWithAids("frames 10\nkey Enter\nframes 40\nsnap refusal\nkey Enter\n", tooLarge);
        aided = RunWithAids(std::string("frames 10\nkey Enter\nframes 40\nsnap refusal\nkey ") + key + "\n", tooLarge);
        ExpectSameScreens(aided, plain);
        EXPECT_EQ(aided.ExitCode, 1) << "the refusal ended by the key";
        EXPECT_TRUE(run::Overlays.empty());
    }
}

// The command line's find hands its text to n and N; a text the code page cannot show is not
// kept, so n still asks for a find first.
TEST(AidKeys, TheCommandLinesFindIsFoundAgainByN)
{
    const struct {
        const char* Given;
        std::vector<std::pair<std::string, bool>> Asked;
    } cases[] = {
        {"Brick \xE2\x96\x88", {{"Brick \xE2\x96\x88", false}, {"Brick \xE2\x96\x88", true}}},  // a block glyph the PC has
        {"Brick \xE2\x82\xAC", {}},                                                             // a euro sign it has not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Given);
        Arm();
        AidOverlayRemember(c.Given);
        EXPECT_TRUE(Takes(Char('n')));
        EXPECT_TRUE(Takes(Char('N')));
        EXPECT_EQ(finder::Asked, c.Asked);
    }
    AidReset();
}
