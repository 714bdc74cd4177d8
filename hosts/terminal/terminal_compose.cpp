// The emulated screen as terminal cells: text as code-page-437 glyphs in the VGA's colours,
// mode 13h as braille or half blocks, and what the terminal's environment says it can show.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "../../platform/cp437.h"
#include "../../platform/vga_render.h"
#include "../core/graphics_change.h"
#include "terminal.h"

namespace {

// VGA colour numbers run blue-green-red; ANSI's run red-green-blue.
constexpr uint8_t VgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint32_t Space = 0x20;
constexpr uint32_t AllRows = (1u << TextRows) - 1;

uint32_t TextColour(uint8_t colour, bool trueColour)
{
    if (trueColour) return TerminalRgb | TextColourRgb(colour);
    return VgaToAnsi[colour & 7] + ((colour & 8) ? 8u : 0u);
}

uint32_t GraphicsColour(const PcMachine& machine, uint8_t index, bool trueColour)
{
    uint32_t rgb = PaletteRgb(machine, index);
    return trueColour ? TerminalRgb | rgb : TerminalNearest256(rgb);
}

// The palette's colours as the terminal takes them, each found once while the palette and the
// caps stay: a banner's frames ask the same few thousand times.
class GraphicsColours {
public:
    void Follow(const PcMachine& machine, bool trueColour)
    {
        if (Machine == &machine && TrueColour == trueColour && std::memcmp(Palette, machine.Palette, sizeof Palette) == 0) return;
        Machine = &machine;
        TrueColour = trueColour;
        std::memcpy(Palette, machine.Palette, sizeof Palette);
        Known.fill(false);
    }
    uint32_t Of(uint8_t index)
    {
        if (!Known[index]) {
            Colour[index] = GraphicsColour(*Machine, index, TrueColour);
            Known[index] = true;
        }
        return Colour[index];
    }

private:
    const PcMachine* Machine = nullptr;
    bool TrueColour = false;
    uint8_t Palette[256][3] = {};
    std::array<bool, 256> Known{};
    uint32_t Colour[256] = {};
};
GraphicsColours Colours;

// A glyph that is safe to send: a document byte never becomes a control on the terminal.
uint32_t SafeGlyph(uint8_t code)
{
    uint32_t scalar = Cp437ToUnicode(code);
    if (code == 0x00 || code == 0xFF || scalar < 0x20 || (scalar >= 0x7F && scalar < 0xA0)) return Space;
    return scalar;
}

void ComposeText(const PcMachine& machine, const TerminalCaps& caps, TerminalPicture* picture)
{
    // Each code's glyph, and the sixteen colours in these caps, looked up once.
    static const auto glyphs = [] {
        std::array<uint32_t, 256> table{};
        for (int code = 0; code < 256; ++code) table[code] = SafeGlyph(static_cast<uint8_t>(code));
        return table;
    }();
    uint32_t colours[16];
    for (uint8_t c = 0; c < 16; ++c) colours[c] = TextColour(c, caps.TrueColour);
    // A cursor of half the cell or more shows as a block.
    CursorLines lines = CursorShape(machine.CursorStart, machine.CursorEnd);
    picture->Cursor = {lines.Visible, lines.Visible && lines.Last - lines.First + 1 >= 8, machine.CursorCol, machine.CursorRow};
    // A blank shows no foreground, so any will do, and an erase can leave it; under the cursor
    // it keeps its own, which colours the cursor.
    for (int row = 0; row < TextRows; ++row)
        for (int col = 0; col < TextColumns; ++col) {
            TextCell cell = machine.Text[row][col];
            uint32_t glyph = glyphs[cell.Char];
            bool underCursor = lines.Visible && row == machine.CursorRow && col == machine.CursorCol;
            uint32_t fg = glyph == Space && !underCursor ? TerminalAnyFg : colours[cell.Attr & 15];
            picture->Cells[row][col] = {glyph, fg, colours[(cell.Attr >> 4) & 7], (cell.Attr & 0x80) != 0};
        }
}

// The colour most of the lit entries have; the first of them on a tie.
uint8_t Majority(const uint8_t* colours, int count)
{
    // Only a colour's first entry can take the lead, with its count from there on, and none
    // can once fewer entries are left than the lead has.
    uint8_t best = colours[0];
    int bestCount = 0;
    for (int i = 0; i < count && bestCount < count - i; ++i) {
        int n = 0;
        for (int j = i; j < count; ++j) n += colours[j] == colours[i];
        if (n > bestCount) best = colours[i], bestCount = n;
    }
    return best;
}

// The colour of a lit w x h block at (x, y): the one most of its non-zero pixels have; 0 unlit.
uint8_t BlockColour(const uint8_t* frame, int x, int y, int w, int h)
{
    uint8_t lit[16];
    int count = 0;
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx)
            if (uint8_t p = frame[(y + dy) * GraphicsWidth + x + dx]) lit[count++] = p;
    return count ? Majority(lit, count) : 0;
}

// Four pixels of a row from (x, y), the first in the low byte.
uint32_t FourPixels(const uint8_t* frame, int x, int y)
{
    const uint8_t* p = frame + y * GraphicsWidth + x;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The colour of a lit braille dot's 2x2 pixels, the top two then the bottom two from the low
// byte of `four` up: the one most of its lit pixels have. The banner's dots are single pixels,
// most of them alone in theirs.
uint8_t DotColour(uint32_t four)
{
    uint32_t lit = (((four & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | four) & 0x80808080u;  // a byte's top bit: it is not 0
    if ((lit & (lit - 1)) == 0) return static_cast<uint8_t>(four | four >> 8 | four >> 16 | four >> 24);
    uint8_t colours[4];
    int count = 0;
    for (int i = 0; i < 4; ++i)
        if (uint8_t pixel = static_cast<uint8_t>(four >> 8 * i)) colours[count++] = pixel;
    return Majority(colours, count);
}

// The terminal cell of mode 13h's 4x8 pixels at (x, y).
TerminalCell GraphicsCell(const uint8_t* frame, int x, int y, bool braille, uint32_t background)
{
    // Braille dots 1-3 and 7 run down the left column, 4-6 and 8 down the right.
    static constexpr uint8_t DotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    // Most of the banner's screen is unlit, and such a cell is a blank.
    uint32_t rows[8], any = 0;
    for (int dy = 0; dy < 8; ++dy) any |= rows[dy] = FourPixels(frame, x, y + dy);
    if (!any) return {Space, TerminalAnyFg, background, false};
    uint8_t colours[8];
    int lit = 0;
    uint32_t glyph = Space;
    if (braille) {
        // One dot for each 2x2 pixels, lit when any of the four is: the banner's dots
        // are single pixels two apart, so "most" would lose them.
        uint8_t bits = 0;
        for (int dy = 0; dy < 4; ++dy) {
            uint32_t top = rows[2 * dy], bottom = rows[2 * dy + 1];
            if (!(top | bottom)) continue;  // both dots of the pair unlit
            for (int dx = 0; dx < 2; ++dx) {
                uint32_t four = (top >> 16 * dx & 0xFFFF) | (bottom >> 16 * dx & 0xFFFF) << 16;
                if (!four) continue;
                bits |= DotBit[dy][dx];
                colours[lit++] = DotColour(four);
            }
        }
        if (bits) glyph = 0x2800 + bits;
    } else {
        uint8_t upper = BlockColour(frame, x, y, 4, 4), lower = BlockColour(frame, x, y + 4, 4, 4);
        if (upper) colours[lit++] = upper;
        if (lower) colours[lit++] = lower;
        glyph = upper && lower ? 0x2588 : upper ? 0x2580 : lower ? 0x2584 : Space;
    }
    uint32_t fg = lit ? Colours.Of(lit == 1 ? colours[0] : Majority(colours, lit)) : TerminalAnyFg;
    return {glyph, fg, background, false};
}

void ComposeGraphics(const PcMachine& machine, const uint8_t* frame, const uint8_t* before, const TerminalCaps& caps,
                     TerminalPicture* picture)
{
    // A cell is 4x8 pixels: 80x25 cells hold the 320x200 screen exactly.
    static_assert(TextColumns * 4 == GraphicsWidth && TextRows * 8 == GraphicsHeight, "cells of 4x8 pixels");
    static_assert(HostChangeBlockPixels == 4 && HostChangeBlocks == TextColumns, "a block is a cell's width");
    Colours.Follow(machine, caps.TrueColour);
    uint32_t background = Colours.Of(0);
    picture->ChangedRows = before ? 0 : AllRows;
    static HostGraphicsChange moved;
    if (before) HostGraphicsCompare(frame, before, &moved);
    for (int row = 0; row < TextRows; ++row) {
        int y = row * 8;
        // A banner's step moves dots in a band of the screen: the rest keeps its cells.
        uint64_t cells[2] = {~uint64_t(0), (uint64_t(1) << (TextColumns - 64)) - 1};
        if (before) {
            moved.Union(y, 8, cells);
            if (!(cells[0] | cells[1])) continue;
            picture->ChangedRows |= 1u << row;
        }
        for (int w = 0; w < 2; ++w)
            for (uint64_t bits = cells[w]; bits; bits &= bits - 1) {
                int col = 64 * w + std::countr_zero(bits);
                picture->Cells[row][col] = GraphicsCell(frame, col * 4, y, caps.Braille, background);
            }
        const TerminalCell* row0 = picture->Cells[row];
        bool blank = row0[0].Glyph == Space && std::all_of(row0, row0 + TextColumns, [&](const TerminalCell& c) { return c == row0[0]; });
        picture->BlankRows = blank ? picture->BlankRows | 1u << row : picture->BlankRows & ~(1u << row);
    }
    picture->Cursor = {false, false, 0, 0};  // mode 13h shows no cursor
}

bool Named(const char* value, const char* name) { return value && std::strcmp(value, name) == 0; }

}  // namespace

uint8_t TerminalNearest256(uint32_t rgb)
{
    static constexpr int Levels[6] = {0, 95, 135, 175, 215, 255};
    int channel[3] = {int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255)};
    int cube[3];
    long cubeDistance = 0;
    for (int c = 0; c < 3; ++c) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(Levels[i] - channel[c]) < std::abs(Levels[best] - channel[c])) best = i;
        cube[c] = best;
        long d = Levels[best] - channel[c];
        cubeDistance += d * d;
    }
    // The grey ramp 232-255 runs 8, 18, ..., 238.
    int mean = (channel[0] + channel[1] + channel[2]) / 3;
    int grey = mean < 8 ? 0 : mean > 238 ? 23 : (mean - 8 + 5) / 10;
    long greyDistance = 0;
    for (int c = 0; c < 3; ++c) {
        long d = 8 + 10 * grey - channel[c];
        greyDistance += d * d;
    }
    if (greyDistance < cubeDistance) return static_cast<uint8_t>(232 + grey);
    return static_cast<uint8_t>(16 + 36 * cube[0] + 6 * cube[1] + cube[2]);
}

uint32_t TerminalTextColour(uint8_t colour, bool trueColour) { return TextColour(colour, trueColour); }

TerminalCaps TerminalCapsFrom(const char* term, const char* colorterm, const char* blocks)
{
    // The Linux console's fonts have no braille, and it takes no DECSCUSR and has no title.
    bool linuxConsole = term && std::strncmp(term, "linux", 5) == 0;
    bool blocksAsked = blocks && *blocks && !Named(blocks, "0");
    return {Named(colorterm, "truecolor") || Named(colorterm, "24bit"), !linuxConsole && !blocksAsked, !linuxConsole,
            !linuxConsole};
}

void TerminalCompose(const PcMachine& machine, const uint8_t* frameBuffer, const TerminalCaps& caps, TerminalPicture* picture,
                     const uint8_t* composedFrom)
{
    picture->Graphics = machine.VideoMode == VideoModeGraphics;
    picture->PromptOver = false;
    if (picture->Graphics) {
        ComposeGraphics(machine, frameBuffer, composedFrom, caps, picture);
    } else {
        ComposeText(machine, caps, picture);
        picture->ChangedRows = AllRows;
        picture->BlankRows = 0;
    }
}
