// Scan-out of the emulated VGA into RGB dots, shared by the window host and the snapshots.
#include "vga_render.h"

#include "machine.h"
#include "pc_tables.h"

namespace {
// The text colours are DAC entries 0-15 of the default palette, but through the attribute
// controller: colour 6 is brown (entry 14h), not dark yellow.
constexpr uint32_t TextColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
}  // namespace

uint32_t TextColourRgb(uint8_t colour) { return TextColours[colour & 15]; }

uint32_t PaletteRgb(const PcMachine& machine, uint8_t index)
{
    const uint8_t* p = machine.Palette[index];
    return uint32_t(DacTo8Bit(p[0])) << 16 | uint32_t(DacTo8Bit(p[1])) << 8 | DacTo8Bit(p[2]);
}

void VgaRenderText(const PcMachine& machine, int64_t frame, uint32_t* dots) { VgaRenderTextRows(machine, frame, 0, TextRows, dots); }

void VgaRenderTextRows(const PcMachine& machine, int64_t frame, int firstRow, int rowCount, uint32_t* dots, const uint32_t* colours)
{
    const uint32_t* palette = colours ? colours : TextColours;
    bool blinkOn = VgaCharactersOn(frame);
    for (int row = firstRow; row < firstRow + rowCount; ++row)
        for (int col = 0; col < TextColumns; ++col) {
            TextCell cell = machine.Text[row][col];
            uint32_t fg = palette[cell.Attr & 15];
            uint32_t bg = palette[(cell.Attr >> 4) & 7];
            bool hidden = (cell.Attr & 0x80) && !blinkOn;
            for (int y = 0; y < 16; ++y) {
                uint16_t bits = hidden ? 0 : Font9x16[cell.Char][y];
                uint32_t* out = dots + (row * 16 + y) * TextDotsWide + col * 9;
                for (int x = 0; x < 9; ++x) out[x] = (bits & (0x100 >> x)) ? fg : bg;
            }
        }
    // The cursor: scan lines start..end of the cell, in its foreground, over the first 8 dots.
    CursorLines cursor = CursorShape(machine.CursorStart, machine.CursorEnd);
    if (!cursor.Visible || !VgaCursorOn(frame) || machine.CursorRow < firstRow || machine.CursorRow >= firstRow + rowCount) return;
    TextCell cell = machine.Text[machine.CursorRow][machine.CursorCol];
    uint32_t fg = palette[cell.Attr & 15];
    for (int y = cursor.First; y <= cursor.Last; ++y) {
        uint32_t* out = dots + (machine.CursorRow * 16 + y) * TextDotsWide + machine.CursorCol * 9;
        for (int x = 0; x < 8; ++x) out[x] = fg;
    }
}

bool VgaBlinkShows(const PcMachine& machine)
{
    if (machine.VideoMode == VideoModeGraphics) return false;
    if (CursorShape(machine.CursorStart, machine.CursorEnd).Visible) return true;
    for (const auto& row : machine.Text)
        for (const TextCell& cell : row)
            if (cell.Attr & 0x80) return true;
    return false;
}

void VgaRenderGraphicsRows(const PcMachine& machine, const uint8_t* frameBuffer, int firstRow, int rowCount, uint32_t* pixels)
{
    uint32_t rgb[256];
    for (int i = 0; i < 256; ++i) rgb[i] = PaletteRgb(machine, static_cast<uint8_t>(i));
    int first = firstRow * GraphicsWidth, end = (firstRow + rowCount) * GraphicsWidth;
    for (int i = first; i < end; ++i) pixels[i] = rgb[frameBuffer[i]];
}

void VgaRenderGraphics(const PcMachine& machine, const uint8_t* frameBuffer, uint32_t* pixels)
{
    VgaRenderGraphicsRows(machine, frameBuffer, 0, GraphicsHeight, pixels);
}
