// The terminal host's pure parts: the key decoder over byte tables, and the frame encoder
// checked against a real terminal (libvterm).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../hosts/terminal/terminal.h"
#include "../driver/driver.h"
#include "../pager/pager.h"
#include "../platform/machine.h"
#include "../platform/cp437.h"
#include "../platform/vga_render.h"
#include "terminal_vterm.h"

namespace {

// ---- keys ----

struct Ev {
    bool Break;
    uint8_t Char, Scan;
    bool operator==(const Ev&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Ev& e)
{
    return e.Break ? os << "Break" : os << "{" << int(e.Char) << "," << int(e.Scan) << "}";
}

constexpr Ev K(uint8_t c, uint8_t s) { return {false, c, s}; }
constexpr Ev Brk{true, 0, 0};

std::vector<Ev> Decode(const std::string& bytes, bool final, std::size_t* used = nullptr)
{
    // An exact-size copy, so that a read past the end is caught by the sanitizers.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    std::vector<HostEvent> out(copy.size() + 1);
    std::size_t count = 0;
    std::size_t n = TerminalDecodeKeys(copy.data(), copy.size(), final, out.data(), out.size(), &count);
    if (used) *used = n;
    std::vector<Ev> events;
    for (std::size_t i = 0; i < count; ++i) events.push_back({out[i].Kind == HostEventKind::Break, out[i].Char, out[i].Scan});
    return events;
}

const Ev Up = K(0, 72), Down = K(0, 80), Left = K(0, 75), Right = K(0, 77), PgUp = K(0, 73), PgDn = K(0, 81);
const Ev Home = K(0, 71), End = K(0, 79), Ins = K(0, 82), Del = K(0, 83), Esc = K(27, 1);
Ev F(int n) { return K(0, static_cast<uint8_t>(n <= 10 ? 58 + n : 122 + n)); }

TEST(TerminalKeys, SequencesOfEveryTerminalBecomePcCodes)
{
    struct Case {
        const char* What;
        std::string Bytes;
        std::vector<Ev> Want;
    };
    const std::vector<Case> cases = {
        {"CSI cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {Up, Down, Right, Left}},
        {"SS3 cursor keys (application mode)", "\x1bOA\x1bOB\x1bOC\x1bOD", {Up, Down, Right, Left}},
        {"modified cursor keys, modifiers dropped", "\x1b[1;5A\x1b[1;2B\x1b[1;3C\x1bO5D", {Up, Down, Right, Left}},
        {"rxvt shift and ctrl arrows", "\x1b[a\x1bOb", {Up, Down}},
        {"Home/End as 1~ 4~ 7~ 8~ H F and SS3", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1b[H\x1b[F\x1bOH\x1bOF",
         {Home, End, Home, End, Home, End, Home, End}},
        {"editing keypad", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[5;5~\x1b[6^\x1b[3$", {Ins, Del, PgUp, PgDn, PgUp, PgDn, Del}},
        {"xterm F1-F4 and F5-F12", "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
         {F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10), F(11), F(12)}},
        {"modified F keys", "\x1b[1;2P\x1b[15;5~\x1b[24;2~", {F(1), F(5), F(12)}},
        {"rxvt F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {F(1), F(2), F(3), F(4)}},
        {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {F(1), F(2), F(3), F(4), F(5)}},
        {"keypad in application mode", "\x1bOM\x1bOp\x1bOy\x1bOk\x1bOn", {K(13, 28), K('0', 0), K('9', 0), K('+', 0), K('.', 0)}},
        {"Enter Tab Backspace DEL ESC-less", "\r\t\x7f\x08", {K(13, 28), K(9, 15), K(8, 14), K(8, 14)}},
        {"shift-Tab", "\x1b[Z", {K(0, 15)}},
        {"printable ASCII", "aZ ~", {K('a', 0), K('Z', 0), K(' ', 0), K('~', 0)}},
        {"Ctrl letters are their codes; Ctrl+@ is 0 then 3", std::string("\x01\x1a\x1c", 3) + std::string(1, '\0'),
         {K(1, 0), K(26, 0), K(28, 0), K(0, 3)}},
        {"Ctrl+C is the break key", "a\x03" "b", {K('a', 0), Brk, K('b', 0)}},
        {"UTF-8 in code page 437", "\xc3\xa9\xc3\x87\xe2\x96\x91\xe2\x98\xba\xe2\x8c\x82\xc2\xa0",
         {K(130, 0), K(128, 0), K(176, 0), K(1, 0), K(127, 0), K(255, 0)}},
        {"characters outside code page 437 are ignored", "\xe2\x82\xac" "x\xf0\x9f\x98\x80" "y", {K('x', 0), K('y', 0)}},
        {"broken UTF-8 is dropped, the rest kept", "\xc3(\xff\x80\xe2\x96" "a\xc0\xaf", {K('(', 0), K('a', 0)}},
        {"C1 controls as UTF-8 are not keys", "\xc2\x9b" "A\xc2\x9d", {K('A', 0)}},
        {"Alt+key gives the key", "\x1bx\x1b\x7f", {K('x', 0), K(8, 14)}},
        {"rxvt Alt+arrow", "\x1b\x1b[A", {Up}},
        {"two ESC presses", "\x1b\x1b" "a", {Esc, K('a', 0)}},
        {"reports and unknown sequences are dropped", "\x1b[?1;2c\x1b[12;40R\x1b[200~\x1b[I\x1b[5 q" "k", {K('k', 0)}},
        {"a control inside a sequence cuts it short", "\x1b[1;\r", {K(13, 28)}},
    };
    for (const Case& c : cases) {
        std::size_t used = 0;
        EXPECT_EQ(Decode(c.Bytes, false, &used), c.Want) << c.What;
        EXPECT_EQ(used, c.Bytes.size()) << c.What;
    }
}

TEST(TerminalKeys, UnfinishedSequencesWaitForTheEscapeTimeout)
{
    struct Case {
        std::string Bytes;
        std::size_t UsedBefore;       // with more bytes still possible
        std::vector<Ev> AfterTimeout;  // with final set
    };
    const std::vector<Case> cases = {
        {"\x1b", 0, {Esc}},
        {"a\x1b", 1, {K('a', 0), Esc}},
        {"\x1b[", 0, {K('[', 0)}},   // ESC then '[' typed: Alt+[
        {"\x1bO", 0, {K('O', 0)}},
        {"\x1b[1;5", 0, {}},          // a fragment: noise
        {"\x1b[[", 0, {}},
        {"\x1b\x1b", 0, {Esc, Esc}},
        {"\xe2\x96", 0, {}},
    };
    for (const Case& c : cases) {
        std::size_t used = 99;
        std::vector<Ev> early = Decode(c.Bytes, false, &used);
        EXPECT_EQ(used, c.UsedBefore) << c.Bytes;
        early.clear();
        EXPECT_EQ(Decode(c.Bytes, true, &used), c.AfterTimeout) << c.Bytes;
        EXPECT_EQ(used, c.Bytes.size()) << c.Bytes;
    }
    // The rest of a sequence arriving in time completes it.
    std::size_t used;
    EXPECT_TRUE(Decode("\x1b[", false, &used).empty());
    EXPECT_EQ(Decode("\x1b[" "A", false, &used), std::vector<Ev>{Up});
}

// Decoding in pieces, however cut, gives what decoding at once gives; no byte is read twice
// or past its end, and a full output stops the decoder without losing anything.
TEST(TerminalKeys, PiecesAndSmallOutputsGiveTheSameKeys)
{
    std::mt19937 random(37);
    const std::string alphabet[] = {"\x1b", "[", "O", "A", "1", ";", "~", "5", "[", "\x03", "a", "\xc3", "\xa9", "\xe2", "\x96",
                                    "\x91", "\x7f", "\r", "P", "2", "\x1b[15~", "\x1b[[A", "\x1bOM", "?", "\x9b", "\xff"};
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) bytes += alphabet[random() % std::size(alphabet)];
        std::vector<Ev> whole = Decode(bytes, true);

        std::vector<Ev> pieces;
        std::string pending;
        std::size_t at = 0;
        while (at < bytes.size()) {
            std::size_t take = 1 + random() % 5;
            pending += bytes.substr(at, take);
            at += take;
            std::size_t used;
            for (const Ev& e : Decode(pending, false, &used)) pieces.push_back(e);
            ASSERT_LE(used, pending.size());
            pending.erase(0, used);
        }
        for (const Ev& e : Decode(pending, true)) pieces.push_back(e);
        EXPECT_EQ(pieces, whole) << "round " << round;

        // One event of room at a time.
        std::vector<Ev> single;
        std::vector<uint8_t> copy(bytes.begin(), bytes.end());
        std::size_t from = 0;
        for (int guard = 0; from < copy.size() && guard < 1000; ++guard) {
            HostEvent e;
            std::size_t count = 0;
            std::size_t used = TerminalDecodeKeys(copy.data() + from, copy.size() - from, true, &e, 1, &count);
            ASSERT_LE(count, 1u);
            if (count) single.push_back({e.Kind == HostEventKind::Break, e.Char, e.Scan});
            ASSERT_TRUE(used > 0 || count > 0);
            from += used;
        }
        EXPECT_EQ(single, whole) << "round " << round;
    }
}

TEST(TerminalKeys, OverlongSequencesAreDroppedNotHeld)
{
    std::string noise = "\x1b[" + std::string(200, '1');
    std::size_t used = 0;
    Decode(noise, false, &used);
    EXPECT_GT(used, 0u) << "an endless sequence must not be held forever";
}

// ---- picture and encoder ----

constexpr uint32_t Rgb(uint32_t rgb) { return TerminalRgb | rgb; }
const TerminalCaps TrueColour{true, true, true, true};
const TerminalCaps SixteenColours{false, true, true, true};
const TerminalCaps Blocks{false, false, false, false};

class TerminalDraw : public ::testing::Test {
protected:
    void SetUp() override { MachineReset(); }

    // The picture of the machine, drawn into a fresh view of a terminal of that size.
    std::string Draw(const TerminalCaps& caps, TerminalView* view)
    {
        TerminalCompose(Machine, FrameBuffer, caps, &picture);
        std::string out;
        TerminalEncodeFrame(picture, caps, view, &out);
        return out;
    }

    // Every cell of the terminal's picture area against the emulated screen in text mode.
    void ExpectScreenMatches(const VtScreen& vt, const TerminalView& view, bool trueColour, int rows = TextRows, int cols = TextColumns)
    {
        static const uint8_t Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                TextCell cell = Machine.Text[r][c];
                VtCell got = vt.Cell(view.OriginRow + r, view.OriginCol + c);
                uint32_t glyph = Cp437ShownAs(cell.Char);
                ASSERT_EQ(got.Glyph, glyph) << "row " << r << " col " << c;
                uint32_t bg = trueColour ? Rgb(TextColourRgb((cell.Attr >> 4) & 7)) : Ansi[(cell.Attr >> 4) & 7];
                ASSERT_EQ(got.Bg, bg) << "row " << r << " col " << c;
                ASSERT_EQ(got.Blink, (cell.Attr & 0x80) != 0) << "row " << r << " col " << c;
                ASSERT_FALSE(got.Bold) << "bright colours never by bold";
                uint32_t fg = trueColour ? Rgb(TextColourRgb(cell.Attr & 15)) : Ansi[cell.Attr & 7] + ((cell.Attr & 8) ? 8u : 0u);
                // A blank shows no foreground, but under the cursor, which it colours.
                const TerminalCursor& cursor = view.Shown.Cursor;
                bool underCursor = cursor.Visible && cursor.Row == r && cursor.Col == c;
                if (glyph != 0x20 || underCursor) {
                    ASSERT_EQ(got.Fg, fg) << "row " << r << " col " << c;
                }
            }
    }

    TerminalPicture picture;
};

void Fill(uint32_t seed)
{
    std::mt19937 random(seed);
    for (auto& row : Machine.Text)
        for (auto& cell : row) cell = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
}

TEST_F(TerminalDraw, TextCellsGlyphsColoursAndBlinkMatchTheScreen)
{
    for (const TerminalCaps* caps : {&TrueColour, &SixteenColours}) {
        for (auto [cols, rows] : {std::pair{80, 25}, std::pair{101, 30}}) {
            Fill(7);
            VtScreen vt(rows, cols);
            vt.Feed(TerminalEnterSequence(TrueColour));
            TerminalView view;
            TerminalViewReset(&view, cols, rows);
            vt.Feed(Draw(*caps, &view));
            EXPECT_EQ(view.OriginCol, (cols - 80) / 2);
            EXPECT_EQ(view.OriginRow, (rows - 25) / 2);
            ExpectScreenMatches(vt, view, caps->TrueColour);
            // Beside the picture the terminal keeps its own colours.
            if (cols > 80) {
                EXPECT_EQ(vt.Cell(0, 0).Bg, VtDefaultColour);
            }
        }
    }
}

TEST_F(TerminalDraw, NoByteOfTheScreenActsAsAControl)
{
    // Every code with every attribute, and the bytes of title, mode and colour sequences.
    const char* hostile = "\x1b]0;owned\x07\x1b]2;x\x1b\\\x1b[?1049l\x1b[?25h\x1b[?5h\x1b[31m\x1b" "c\x9b" "2J\x9d" "0;t\x07\x0e\x1b(0\x1b#8\x1b[6n\x1bZ";
    for (int i = 0; i < TextRows * TextColumns; ++i) {
        uint8_t code = i < 256 * 4 ? static_cast<uint8_t>(i) : static_cast<uint8_t>(hostile[i % std::strlen(hostile)]);
        Machine.Text[i / TextColumns][i % TextColumns] = {code, static_cast<uint8_t>(i * 7)};
    }
    Machine.CursorStart = 0x20;  // hidden, as the pager has it
    for (const TerminalCaps* caps : {&TrueColour, &SixteenColours, &Blocks}) {
        VtScreen vt(25, 80);
        vt.Feed(TerminalEnterSequence(TrueColour));
        TerminalView view;
        TerminalViewReset(&view, 80, 25);
        std::string bytes = Draw(*caps, &view);
        vt.Feed(bytes);
        ExpectScreenMatches(vt, view, caps->TrueColour);
        EXPECT_TRUE(vt.AltScreen);
        EXPECT_FALSE(vt.CursorVisible);
        EXPECT_TRUE(vt.OtherProps.empty()) << vt.OtherProps.front();
        EXPECT_TRUE(vt.Replies.empty()) << "the terminal was asked something";
        EXPECT_EQ(vt.Bells, 0);
        for (unsigned char b : bytes) {
            // The only C0 control in a frame is ESC, starting the encoder's own sequences.
            EXPECT_TRUE(b >= 0x20 || b == 0x1b) << "control byte " << int(b);
        }
    }
}

TEST_F(TerminalDraw, CursorFollowsTheEmulatedCursorAndItsShape)
{
    struct Case {
        uint8_t Start, End;
        bool Visible;
        int Shape;
    };
    const Case cases[] = {{0x06, 0x07, true, 2}, {0x00, 0x07, true, 1}, {0x20, 0x00, false, 0}, {0x07, 0x06, false, 0}, {0x0D, 0x0E, true, 2}};
    for (const Case& c : cases) {
        MachineReset();
        Machine.CursorCol = 17;
        Machine.CursorRow = 9;
        Machine.CursorStart = c.Start;
        Machine.CursorEnd = c.End;
        VtScreen vt(30, 90);
        vt.Feed(TerminalEnterSequence(TrueColour));
        TerminalView view;
        TerminalViewReset(&view, 90, 30);
        vt.Feed(Draw(TrueColour, &view));
        EXPECT_EQ(vt.CursorVisible, c.Visible) << int(c.Start);
        if (!c.Visible) continue;
        EXPECT_EQ(vt.CursorRow(), view.OriginRow + 9);
        EXPECT_EQ(vt.CursorCol(), view.OriginCol + 17);
        EXPECT_EQ(vt.CursorShape, c.Shape) << int(c.Start);
    }
}

// Frame after frame, whatever changes, the terminal ends up showing the screen; unchanged
// frames cost nothing, one changed cell costs a few bytes, a one-line scroll about one line.
TEST_F(TerminalDraw, FramesSendOnlyWhatChanged)
{
    for (const TerminalCaps* caps : {&TrueColour, &SixteenColours}) {
        for (int cols : {80, 96}) {
            MachineReset();
            Fill(1);
            VtScreen vt(25, cols);
            vt.Feed(TerminalEnterSequence(TrueColour));
            TerminalView view;
            TerminalViewReset(&view, cols, 25);
            vt.Feed(Draw(*caps, &view));
            EXPECT_EQ(Draw(*caps, &view), "") << "an unchanged screen sends nothing";

            Machine.Text[12][40] = {'Q', 0x1E};
            std::string one = Draw(*caps, &view);
            vt.Feed(one);
            EXPECT_LT(one.size(), 40u);
            ExpectScreenMatches(vt, view, caps->TrueColour);

            // The pager's Down: rows 1-24 move up one, a new row 24, the status row kept.
            std::memmove(&Machine.Text[0][0], &Machine.Text[1][0], sizeof(TextCell) * 80 * 23);
            for (auto& cell : Machine.Text[23]) cell = {'n', 0x02};
            std::string down = Draw(*caps, &view);
            vt.Feed(down);
            ExpectScreenMatches(vt, view, caps->TrueColour);
            EXPECT_LT(down.size(), 160u) << "a one-line step redraws one line";

            // Up: the reverse.
            std::memmove(&Machine.Text[1][0], &Machine.Text[0][0], sizeof(TextCell) * 80 * 23);
            for (auto& cell : Machine.Text[0]) cell = {'u', 0x02};
            std::string up = Draw(*caps, &view);
            vt.Feed(up);
            ExpectScreenMatches(vt, view, caps->TrueColour);
            EXPECT_LT(up.size(), 160u);
            if (cols > 80) {
                EXPECT_EQ(vt.Cell(0, 0).Bg, VtDefaultColour) << "scrolling kept the margin's colour";
            }

            // Random edits, random shifts, a trip through mode 13h and back.
            std::mt19937 random(5);
            for (int frame = 0; frame < 60; ++frame) {
                int kind = static_cast<int>(random() % 4);
                if (kind == 0) {
                    Machine.Text[random() % 25][random() % 80] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
                } else if (kind == 1) {
                    int shift = 1 + static_cast<int>(random() % 6), top = static_cast<int>(random() % 10);
                    int bottom = 24 - static_cast<int>(random() % 5);
                    std::memmove(&Machine.Text[top][0], &Machine.Text[top + shift][0], sizeof(TextCell) * 80 * (bottom - top - shift + 1));
                } else if (kind == 2) {
                    int shift = 1 + static_cast<int>(random() % 6);
                    std::memmove(&Machine.Text[shift][0], &Machine.Text[0][0], sizeof(TextCell) * 80 * (25 - shift));
                } else if (frame % 20 == 3) {
                    Machine.VideoMode = 0x13;
                    for (int i = 0; i < 3000; ++i) FrameBuffer[random() % FrameBufferSize] = static_cast<uint8_t>(random());
                    vt.Feed(Draw(*caps, &view));
                    Machine.VideoMode = 0x03;
                }
                vt.Feed(Draw(*caps, &view));
                ExpectScreenMatches(vt, view, caps->TrueColour);
                if (HasFailure()) return;
            }
        }
    }
}

TEST_F(TerminalDraw, BrailleDotsAndTheirColours)
{
    Machine.VideoMode = 0x13;
    auto put = [](int x, int y, uint8_t colour) { FrameBuffer[y * GraphicsWidth + x] = colour; };
    put(0, 0, 40);              // cell 0,0: dot 1
    put(3, 7, 40);              // cell 0,0: dot 8
    put(5, 2, 50);              // cell 0,1: dot 2 (left column, second row)
    put(6, 1, 60);              // cell 0,1: dot 4 (right column, top)
    put(7, 3, 60);              // cell 0,1: dot 5
    put(316, 198, 70);          // cell 24,79: dot 7
    TerminalPicture picture;
    TerminalCompose(Machine, FrameBuffer, TrueColour, &picture);
    EXPECT_EQ(picture.Cells[0][0].Glyph, 0x2800u + 0x01 + 0x80);
    EXPECT_EQ(picture.Cells[0][1].Glyph, 0x2800u + 0x02 + 0x08 + 0x10);
    EXPECT_EQ(picture.Cells[0][1].Fg, Rgb(PaletteRgb(Machine, 60))) << "the colour most lit dots have";
    EXPECT_EQ(picture.Cells[24][79].Glyph, 0x2800u + 0x40);
    EXPECT_EQ(picture.Cells[1][0].Glyph, 0x20u);
    EXPECT_EQ(picture.Cells[1][0].Bg, Rgb(PaletteRgb(Machine, 0)));
    EXPECT_EQ(picture.Cells[1][0].Fg, TerminalAnyFg);
    EXPECT_FALSE(picture.Cursor.Visible);

    TerminalCompose(Machine, FrameBuffer, Blocks, &picture);
    EXPECT_EQ(picture.Cells[0][0].Glyph, 0x2588u);  // upper and lower half lit
    EXPECT_EQ(picture.Cells[0][1].Glyph, 0x2580u);  // upper only
    EXPECT_EQ(picture.Cells[24][79].Glyph, 0x2584u);
    EXPECT_EQ(picture.Cells[0][1].Fg, uint32_t(TerminalNearest256(PaletteRgb(Machine, 60))));
}

// A banner's step composes again only the cells whose pixels moved: the picture is the one
// composed whole, whichever of a cell's 32 pixels changed, its changed rows are marked, and
// the terminal that is sent only those rows shows it.
TEST_F(TerminalDraw, ComposingOnlyTheMovedCellsGivesTheWholePicture)
{
    Machine.VideoMode = 0x13;
    std::mt19937 random(5);
    for (const TerminalCaps* caps : {&TrueColour, &SixteenColours, &Blocks}) {
        std::memset(FrameBuffer, 0, sizeof FrameBuffer);
        TerminalPicture stepped, whole, last;
        TerminalCompose(Machine, FrameBuffer, *caps, &stepped);
        VtScreen vt(25, 80);
        TerminalView view;
        TerminalViewReset(&view, 80, 25);
        std::string out;
        TerminalEncodeFrame(stepped, *caps, &view, &out);
        std::vector<uint8_t> before(FrameBuffer, FrameBuffer + FrameBufferSize);
        for (int step = 0; step < 400; ++step) {
            last = stepped;
            // One pixel at each place of a cell in turn, lit or put out, and a few anywhere.
            int place = step % 32, cell = static_cast<int>(random() % 2000);
            int x = cell % 80 * 4 + place % 4, y = cell / 80 * 8 + place / 4;
            FrameBuffer[y * GraphicsWidth + x] = step % 3 ? static_cast<uint8_t>(32 + random() % 70) : 0;
            for (int i = 0; i < step % 4; ++i)
                FrameBuffer[random() % FrameBufferSize] = random() % 2 ? 0 : static_cast<uint8_t>(32 + random() % 70);
            TerminalCompose(Machine, FrameBuffer, *caps, &stepped, before.data());
            TerminalCompose(Machine, FrameBuffer, *caps, &whole);
            for (int r = 0; r < 25; ++r)
                for (int c = 0; c < 80; ++c) {
                    ASSERT_EQ(stepped.Cells[r][c], whole.Cells[r][c]) << "step " << step << ", cell " << r << "," << c;
                    if (!(last.Cells[r][c] == stepped.Cells[r][c])) {
                        ASSERT_TRUE(stepped.ChangedRows >> r & 1) << "step " << step << ", row " << r;
                    }
                }
            for (int r = 0; r < 25; ++r) {
                bool blanks = std::all_of(whole.Cells[r], whole.Cells[r] + 80, [&](const TerminalCell& cell) { return cell == whole.Cells[r][0]; });
                ASSERT_EQ(bool(stepped.BlankRows >> r & 1), blanks && whole.Cells[r][0].Glyph == 0x20u) << "step " << step << ", row " << r;
            }
            TerminalEncodeFrame(stepped, *caps, &view, &out);
            before.assign(FrameBuffer, FrameBuffer + FrameBufferSize);
            if (step % 50 != 49) continue;
            vt.Feed(out);
            out.clear();
            for (int r = 0; r < 25; ++r)
                for (int c = 0; c < 80; ++c) {
                    ASSERT_EQ(vt.Cell(r, c).Glyph, whole.Cells[r][c].Glyph) << "step " << step << ", cell " << r << "," << c;
                    ASSERT_EQ(vt.Cell(r, c).Bg, whole.Cells[r][c].Bg) << "step " << step << ", cell " << r << "," << c;
                    if (whole.Cells[r][c].Fg != TerminalAnyFg) {
                        ASSERT_EQ(vt.Cell(r, c).Fg, whole.Cells[r][c].Fg) << "step " << step << ", cell " << r << "," << c;
                    }
                }
        }
    }
}

// A band of dots that moves every step, as the title's wave does: the encoder may empty the
// screen with a scroll and draw the band again, and the terminal still shows each picture.
TEST_F(TerminalDraw, ABandOfDotsMovingEveryStepShowsInTheTerminal)
{
    Machine.VideoMode = 0x13;
    for (const TerminalCaps* caps : {&TrueColour, &SixteenColours, &Blocks}) {
        for (int rows : {25, 24}) {
            VtScreen vt(rows, 80);
            TerminalView view;
            TerminalViewReset(&view, 80, rows);
            TerminalPicture stepped, whole;
            std::vector<uint8_t> before;
            for (int step = 0; step < 120; ++step) {
                std::memset(FrameBuffer, 0, sizeof FrameBuffer);
                for (int x = 0; x < GraphicsWidth; x += 2) {
                    int y = 110 + static_cast<int>(std::lround(40 * std::sin((x + 7 * step) / 23.0)));
                    FrameBuffer[y * GraphicsWidth + x] = static_cast<uint8_t>(32 + (x / 2 + step) % 70);
                }
                TerminalCompose(Machine, FrameBuffer, *caps, &stepped, before.empty() ? nullptr : before.data());
                before.assign(FrameBuffer, FrameBuffer + FrameBufferSize);
                std::string out;
                TerminalEncodeFrame(stepped, *caps, &view, &out);
                vt.Feed(out);
                TerminalCompose(Machine, FrameBuffer, *caps, &whole);
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < 80; ++c) {
                        const TerminalCell& want = whole.Cells[r + 25 - rows][c];
                        ASSERT_EQ(vt.Cell(r, c).Glyph, want.Glyph) << "step " << step << ", cell " << r << "," << c;
                        ASSERT_EQ(vt.Cell(r, c).Bg, want.Bg) << "step " << step << ", cell " << r << "," << c;
                        if (want.Fg != TerminalAnyFg) {
                            ASSERT_EQ(vt.Cell(r, c).Fg, want.Fg) << "step " << step << ", cell " << r << "," << c;
                        }
                    }
            }
        }
    }
}

TEST_F(TerminalDraw, BannerFramesShowInTheTerminal)
{
    Machine.VideoMode = 0x13;
    std::mt19937 random(3);
    for (const TerminalCaps* caps : {&TrueColour, &SixteenColours, &Blocks}) {
        VtScreen vt(25, 80);
        TerminalView view;
        TerminalViewReset(&view, 80, 25);
        for (int frame = 0; frame < 10; ++frame) {
            std::memset(FrameBuffer, 0, sizeof FrameBuffer);
            for (int i = 0; i < 1424; ++i) FrameBuffer[random() % FrameBufferSize] = static_cast<uint8_t>(32 + random() % 70);
            vt.Feed(Draw(*caps, &view));
            for (int r = 0; r < 25; ++r)
                for (int c = 0; c < 80; ++c) {
                    VtCell got = vt.Cell(r, c);
                    ASSERT_EQ(got.Glyph, picture.Cells[r][c].Glyph);
                    ASSERT_EQ(got.Bg, picture.Cells[r][c].Bg);
                    if (picture.Cells[r][c].Fg != TerminalAnyFg) {
                        ASSERT_EQ(got.Fg, picture.Cells[r][c].Fg);
                    } else {
                        ASSERT_EQ(got.Glyph, 0x20u) << "only blanks take any foreground";
                    }
                }
        }
    }
}

TEST(TerminalColours, Nearest256)
{
    EXPECT_EQ(TerminalNearest256(0x000000), 16);
    EXPECT_EQ(TerminalNearest256(0xFFFFFF), 231);
    EXPECT_EQ(TerminalNearest256(0xFF5555), 203);
    EXPECT_EQ(TerminalNearest256(0x808080), 244);
    EXPECT_EQ(TerminalNearest256(0x5F87AF), 16 + 36 * 1 + 6 * 2 + 3);
}

TEST(TerminalCaps, FromTheEnvironment)
{
    struct Case {
        const char *Term, *ColorTerm, *BlocksSetting;
        bool TrueColour, Braille, Shape;
    };
    const Case cases[] = {
        {"xterm-256color", "truecolor", nullptr, true, true, true},
        {"xterm", nullptr, nullptr, false, true, true},
        {"screen", "24bit", "", true, true, true},
        {"tmux-256color", nullptr, "1", false, false, true},
        {"xterm", nullptr, "0", false, true, true},
        {"linux", nullptr, nullptr, false, false, false},
        {nullptr, "yes", nullptr, false, true, true},
    };
    for (const Case& c : cases) {
        TerminalCaps caps = TerminalCapsFrom(c.Term, c.ColorTerm, c.BlocksSetting);
        EXPECT_EQ(caps.TrueColour, c.TrueColour) << (c.Term ? c.Term : "-");
        EXPECT_EQ(caps.Braille, c.Braille) << (c.Term ? c.Term : "-");
        EXPECT_EQ(caps.CursorShape, c.Shape) << (c.Term ? c.Term : "-");
    }
}

TEST_F(TerminalDraw, TooSmallTerminalGetsANoticeThenThePicture)
{
    Fill(9);
    VtScreen vt(20, 60);
    vt.Feed(TerminalEnterSequence(TrueColour));
    TerminalView view;
    TerminalViewReset(&view, 60, 20);
    vt.Feed(Draw(TrueColour, &view));
    std::string notice;
    for (int row = 0; row < 20; ++row) notice += vt.RowText(row, 0, 60);
    EXPECT_NE(notice.find("80x24"), std::string::npos) << notice;
    EXPECT_NE(notice.find("60x20"), std::string::npos) << notice;
    EXPECT_EQ(Draw(TrueColour, &view), "") << "the notice is drawn once";

    vt.Resize(30, 100);
    TerminalViewReset(&view, 100, 30);
    vt.Feed(Draw(TrueColour, &view));
    ExpectScreenMatches(vt, view, true);
    EXPECT_EQ(vt.RowText(0, 0, 100), std::string(100, ' ')) << "the notice is gone";
}

// A page as the pager leaves it: green rows of text, the status row with its number.
void PagerPage(int topLine)
{
    for (int r = 0; r < PageRows; ++r) {
        int n = topLine + r, length = 20 + n * 17 % 50;  // lines of their own lengths and letters
        for (int c = 0; c < 80; ++c) Machine.Text[r][c] = {static_cast<uint8_t>(c < length && c % 6 != 5 ? 'a' + (n + c) % 26 : ' '), 0x02};
    }
    // The status row as the pager lays it out, with the driver's key help.
    char number[16];
    std::snprintf(number, sizeof number, "%*d", int(StatusNumberWidth), topLine + FirstStatusLine);
    StatusRowSetUp();
    TextCell* status = Machine.Text[StatusRow - 1];
    for (int c = 0; c < 80; ++c) status[c] = {' ', 0x07};
    for (int c = 0; c < StatusNumberWidth; ++c) status[StatusNumberColumn - 1 + c] = {static_cast<uint8_t>(number[c]), 0x0B};
    for (int c = 0; c < StatusText.Length; ++c) status[StatusTextColumn - 1 + c] = {StatusText.Chars[c], 0x0F};
}

bool HasProp(const VtScreen& vt, const std::string& prop)
{
    return std::find(vt.OtherProps.begin(), vt.OtherProps.end(), prop) != vt.OtherProps.end();
}

// On 24 rows the page keeps all its 24 rows; the status row's number goes to the title where
// there is one (saved on entering, given back when not needed), else onto the last row's end.
TEST_F(TerminalDraw, TwentyFourRowsShowThePageAndItsNumber)
{
    const TerminalCaps LinuxConsole = TerminalCapsFrom("linux", nullptr, nullptr);
    for (auto [caps, cols] : {std::pair{&SixteenColours, 80}, std::pair{&LinuxConsole, 80}, std::pair{&SixteenColours, 100}}) {
        MachineReset();
        Machine.CursorStart = 0x20;
        PagerPage(0);
        picture.StatusLine = FirstStatusLine;  // as the program hands it
        VtScreen vt(24, cols);
        std::string enter = TerminalEnterSequence(*caps);
        EXPECT_EQ(enter.find("\x1b[22;0t") == 0, caps->Title) << "the title saved first";
        vt.Feed(enter);
        TerminalView view;
        TerminalViewReset(&view, cols, 24);
        vt.Feed(Draw(*caps, &view));
        EXPECT_EQ(view.OriginRow, 0);
        if (caps->Title) {
            ExpectScreenMatches(vt, view, false, 24);
            EXPECT_TRUE(HasProp(vt, "title pelvan37 - line 23"));
        } else {
            ExpectScreenMatches(vt, view, false, 23);
            ExpectScreenMatches(vt, view, false, 24, 77);
            EXPECT_EQ(vt.RowText(23, view.OriginCol + 77, 3), " 23");
            EXPECT_EQ(vt.Cell(23, view.OriginCol + 78).Fg, 14u) << "light cyan, as on the status row";
            EXPECT_TRUE(vt.OtherProps.empty());
        }

        // Down: one new line, one new number.
        std::memmove(&Machine.Text[0][0], &Machine.Text[1][0], sizeof(TextCell) * 80 * 23);
        PagerPage(1);
        picture.StatusLine = FirstStatusLine + 1;
        std::string down = Draw(*caps, &view);
        vt.Feed(down);
        ExpectScreenMatches(vt, view, false, caps->Title ? 24 : 23);
        EXPECT_LT(down.size(), 160u) << "a new line or two, a new number: " << ::testing::PrintToString(down);
        if (caps->Title) EXPECT_TRUE(HasProp(vt, "title pelvan37 - line 24"));
        else EXPECT_EQ(vt.RowText(23, view.OriginCol + 77, 3), " 24");

        // The number is the program's, never the screen's: a document's bytes in those columns
        // do not reach the title, and outside the pager (the refusal's screen, say) the
        // terminal's own title comes back.
        const char* hostile = "\x1b]0;x";
        for (int c = 0; c < 5; ++c) Machine.Text[24][1 + c] = {static_cast<uint8_t>(hostile[c]), 0x0B};
        std::string bytes = Draw(*caps, &view);
        vt.Feed(bytes);
        EXPECT_EQ(bytes.find("\x1b]0"), std::string::npos);
        if (caps->Title) {
            EXPECT_TRUE(HasProp(vt, "title pelvan37 - line 24"));
        }
        picture.StatusLine = -1;
        Machine.Text[0][0].Char = 'Z';  // a new picture
        bytes = Draw(*caps, &view);
        vt.Feed(bytes);
        EXPECT_EQ(bytes.find("\x1b]"), std::string::npos);
        EXPECT_EQ(bytes.find("\x1b[23;0t\x1b[22;0t") != std::string::npos, caps->Title);
        ExpectScreenMatches(vt, view, false, 24);  // and no number laid over the last row

        // Made 80x25: the whole screen, the terminal's title back.
        PagerPage(1);
        picture.StatusLine = FirstStatusLine + 1;
        Draw(*caps, &view);  // the number in the title again
        vt.Resize(25, cols);
        TerminalViewReset(&view, cols, 25);
        bytes = Draw(*caps, &view);
        vt.Feed(bytes);
        ExpectScreenMatches(vt, view, false);
        EXPECT_EQ(bytes.find("\x1b[23;0t\x1b[22;0t") != std::string::npos, caps->Title);
        EXPECT_EQ(TerminalLeaveSequence(*caps).find("\x1b[23;0t") != std::string::npos, caps->Title) << "given back on leaving";
    }
}

TEST_F(TerminalDraw, TwentyFourRowsShowTheBannerWithoutItsTopRow)
{
    Machine.VideoMode = 0x13;
    std::mt19937 random(8);
    for (int i = 0; i < 3000; ++i) FrameBuffer[8 * GraphicsWidth + random() % (FrameBufferSize - 8 * GraphicsWidth)] = static_cast<uint8_t>(32 + random() % 70);
    VtScreen vt(24, 80);
    vt.Feed(TerminalEnterSequence(TrueColour));
    TerminalView view;
    TerminalViewReset(&view, 80, 24);
    vt.Feed(Draw(TrueColour, &view));
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(vt.Cell(r, c).Glyph, picture.Cells[r + 1][c].Glyph) << "row " << r << " col " << c;
            ASSERT_EQ(vt.Cell(r, c).Bg, picture.Cells[r + 1][c].Bg) << "row " << r << " col " << c;
        }
    EXPECT_TRUE(vt.OtherProps.empty()) << "no title during a banner";
}

// A clear is one erase of the display in the background wanted, not 2,000 blank cells; a
// pager's step costs its new line's characters and a few bytes more, a blank line no more.
TEST_F(TerminalDraw, ClearsAndPagerStepsCostLittle)
{
    for (const TerminalCaps* caps : {&TrueColour, &SixteenColours}) {
        MachineReset();
        Machine.CursorStart = 0x20;  // hidden, as the pager has it
        for (auto& row : Machine.Text)
            for (auto& cell : row) cell = {' ', 0x07};
        VtScreen vt(25, 80);
        vt.Feed(TerminalEnterSequence(*caps));
        TerminalView view;
        TerminalViewReset(&view, 80, 25);
        view.CursorShown = 0;  // as entering leaves it
        std::string start = Draw(*caps, &view);
        vt.Feed(start);
        ExpectScreenMatches(vt, view, caps->TrueColour);
        EXPECT_LE(start.size(), 20u) << "the first clear";

        PagerPage(0);
        vt.Feed(Draw(*caps, &view));
        for (auto& row : Machine.Text)
            for (auto& cell : row) cell = {' ', 0x1E};
        std::string cleared = Draw(*caps, &view);
        vt.Feed(cleared);
        ExpectScreenMatches(vt, view, caps->TrueColour);
        EXPECT_LE(cleared.size(), 20u) << "a clear of a full screen, in a new background";

        PagerPage(0);
        vt.Feed(Draw(*caps, &view));
        struct Step {
            int TopLine;
            const char* NewText;  // the new row's text; "" a blank line
        };
        const Step steps[] = {{1, "a new line at the bottom"}, {2, ""}, {3, ""}, {2, "line 2 back at the top"}, {1, ""}};
        int top = 0;
        bool first = true;
        for (const Step& step : steps) {
            if (step.TopLine > top) std::memmove(&Machine.Text[0][0], &Machine.Text[1][0], sizeof(TextCell) * 80 * 23);
            else std::memmove(&Machine.Text[1][0], &Machine.Text[0][0], sizeof(TextCell) * 80 * 23);
            int row = step.TopLine > top ? 23 : 0;
            top = step.TopLine;
            char number[16];
            std::snprintf(number, sizeof number, "%5d", top + 23);
            for (int c = 0; c < 5; ++c) Machine.Text[24][1 + c] = {static_cast<uint8_t>(number[c]), 0x0B};
            for (int c = 0; c < 80; ++c) Machine.Text[row][c] = {static_cast<uint8_t>(c < int(std::strlen(step.NewText)) ? step.NewText[c] : ' '), 0x02};
            std::string bytes = Draw(*caps, &view);
            vt.Feed(bytes);
            ExpectScreenMatches(vt, view, caps->TrueColour);
            // In 16 colours; a pen change in 24-bit colours takes some 16 bytes more. The first
            // step sets the scroll region, which the next ones keep.
            std::size_t most = std::strlen(step.NewText) + 30 + (first ? 8 : 0) + (caps->TrueColour ? 16 : 0);
            EXPECT_LE(bytes.size(), most) << "to line " << top << ": " << ::testing::PrintToString(bytes);
            first = false;
        }
    }
}

TEST_F(TerminalDraw, LeavingGivesTheTerminalBack)
{
    VtScreen vt(25, 80);
    vt.Feed("$ prompt");
    vt.Feed(TerminalEnterSequence(TrueColour));
    Machine.CursorStart = 0x00;  // a block cursor
    TerminalView view;
    TerminalViewReset(&view, 80, 25);
    Fill(2);
    vt.Feed(Draw(TrueColour, &view));
    // The frame is cut in the middle of a sequence, as a crash could leave it.
    vt.Feed("\x1b[38;2;1");
    vt.Feed(std::string("\x18").append(TerminalLeaveSequence(TrueColour)));  // CAN ends the cut sequence
    EXPECT_FALSE(vt.AltScreen);
    EXPECT_TRUE(vt.CursorVisible);
    EXPECT_EQ(vt.RowText(0, 0, 8), "$ prompt");
    vt.Feed("x");
    VtCell x = vt.Cell(vt.CursorRow(), vt.CursorCol() - 1);
    EXPECT_EQ(x.Glyph, uint32_t('x'));
    EXPECT_EQ(x.Fg, VtDefaultColour) << "colours reset";
    EXPECT_EQ(x.Bg, VtDefaultColour);
    EXPECT_FALSE(x.Blink);
}

// The reading aids' overlay: the prompt on the bottom row the terminal shows (the status row on
// 25 rows, the page's last on 24) with the cursor after it, the mark in swapped colours, the box;
// the PC's screen never written, and the plain page back once the overlay goes. On 24 rows of a
// terminal without a title the prompt row is the prompt's whole: the line's number, laid over
// that row's end otherwise, waits until the prompt closes.
TEST_F(TerminalDraw, OverlayOnTheBottomRowShownTheMarkSwapped)
{
    const TerminalCaps LinuxConsole = TerminalCapsFrom("linux", nullptr, nullptr);
    for (auto [rows, caps] : {std::pair{25, &SixteenColours}, std::pair{24, &SixteenColours}, std::pair{24, &LinuxConsole}}) {
        SCOPED_TRACE(rows);
        SCOPED_TRACE(caps->Title ? "title" : "no title");
        bool numberOnLastRow = rows == 24 && !caps->Title;
        MachineReset();
        Machine.CursorStart = 0x20;
        PagerPage(0);
        HostOverlay overlay{};
        overlay.PromptShown = true;
        for (int c = 0; c < 80; ++c) overlay.Prompt[c] = {static_cast<uint8_t>(c < 4 ? "/abc"[c] : ' '), 0x70};
        overlay.PromptCursor = 4;
        overlay.MarkRow = 2;
        overlay.MarkColumn = 5;
        overlay.MarkLength = 3;
        const PcMachine before = Machine;
        VtScreen vt(rows, 80);
        vt.Feed(TerminalEnterSequence(*caps));
        TerminalView view;
        TerminalViewReset(&view, 80, rows);
        TerminalComposeOverlaid(Machine, overlay, view.ViewRows, *caps, &picture);
        picture.StatusLine = FirstStatusLine;  // as the program hands it
        std::string out;
        TerminalEncodeFrame(picture, *caps, &view, &out);
        vt.Feed(out);
        EXPECT_EQ(std::memcmp(&before, &Machine, sizeof Machine), 0) << "the PC's screen is never written";
        EXPECT_EQ(vt.RowText(rows - 1, 0, 80), "/abc" + std::string(76, ' ')) << "the prompt row, no number over it";
        EXPECT_EQ(vt.Cell(rows - 1, 0).Bg, 7u) << "the prompt's own colours";
        EXPECT_TRUE(vt.CursorVisible);
        EXPECT_EQ(vt.CursorRow(), rows - 1);
        EXPECT_EQ(vt.CursorCol(), 4);
        for (int c = 4; c <= 8; ++c) {
            bool marked = c >= 5 && c <= 7;
            VtCell cell = vt.Cell(2, c);
            EXPECT_EQ(cell.Glyph, Cp437ShownAs(Machine.Text[2][c].Char)) << c;
            EXPECT_EQ(cell.Bg, marked ? 2u : 0u) << c;  // green on black, swapped where marked
            if (Machine.Text[2][c].Char != ' ') {
                EXPECT_EQ(cell.Fg, marked ? 0u : 2u) << c;
            }
        }

        // The help's box over the page, the cursor hidden under it.
        HostOverlay help{};
        help.BoxTop = 3, help.BoxLeft = 10, help.BoxHeight = 2, help.BoxWidth = 4;
        for (int r = 3; r < 5; ++r)
            for (int c = 10; c < 14; ++c) help.Box[r][c] = {'#', 0x1F};
        TerminalComposeOverlaid(Machine, help, view.ViewRows, *caps, &picture);
        picture.StatusLine = FirstStatusLine;
        out.clear();
        TerminalEncodeFrame(picture, *caps, &view, &out);
        vt.Feed(out);
        EXPECT_EQ(vt.RowText(4, 9, 6), std::string(1, char(Machine.Text[4][9].Char)) + "####" + char(Machine.Text[4][14].Char));
        EXPECT_FALSE(vt.CursorVisible);
        if (numberOnLastRow) {
            EXPECT_EQ(vt.RowText(23, 77, 3), " 23") << "the box leaves the last row to the number";
        }

        // Gone: the page as the PC shows it.
        TerminalCompose(Machine, FrameBuffer, *caps, &picture);
        picture.StatusLine = FirstStatusLine;
        out.clear();
        TerminalEncodeFrame(picture, *caps, &view, &out);
        vt.Feed(out);
        ExpectScreenMatches(vt, view, false, numberOnLastRow ? 23 : rows);
        if (numberOnLastRow) {
            ExpectScreenMatches(vt, view, false, 24, 77);
            EXPECT_EQ(vt.RowText(23, 77, 3), " 23") << "the number back once the prompt is gone";
        }
    }
}

}  // namespace
