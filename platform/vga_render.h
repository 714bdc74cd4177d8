// What the VGA puts on the monitor: text mode as 720x400 dots of 9x16 cells, mode 13h as
// 320x200 pixels through the DAC. Pixels are 0xRRGGBB.
#pragma once
#include <cstdint>

#include "machine.h"

constexpr int TextDotsWide = 720;
constexpr int TextDotsHigh = 400;

// The 8-bit value of a 6-bit DAC level: round(v * 255 / 63).
constexpr uint8_t DacTo8Bit(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

uint32_t TextColourRgb(uint8_t colour);  // one of the 16 text colours
uint32_t PaletteRgb(const PcMachine& machine, uint8_t index);  // an entry of the DAC

// The frame the VGA scans out at `ns`: frame k follows retrace k (its blink counter steps at
// each retrace), and frame 0 is also what shows before the first retrace. Every host draws the
// frame this gives, so the cursor blinks on the same retrace everywhere.
constexpr int64_t VgaFrameAt(int64_t ns)
{
    int64_t retrace = RetraceIndexAt(ns);
    return retrace < 0 ? 0 : retrace;
}
// The VGA's two blink counters, both stepped at each retrace: the cursor blinks at 1/16 of the
// frame rate (8 frames on, 8 off), blinking characters at 1/32 (16 on, 16 off); both are on
// in frame 0.
constexpr int VgaCursorBlinkFrames = 8;
constexpr int VgaCharacterBlinkFrames = 16;
constexpr bool VgaCursorOn(int64_t frame) { return frame < 0 || (frame / VgaCursorBlinkFrames) % 2 == 0; }
constexpr bool VgaCharactersOn(int64_t frame) { return frame < 0 || (frame / VgaCharacterBlinkFrames) % 2 == 0; }
// Both counters' state in one number (0-3: the cursor's eighth of frames within the
// characters' 32): two frames of one text screen look the same when their phases do.
constexpr int VgaBlinkPhase(int64_t frame) { return frame < 0 ? 0 : static_cast<int>((frame / VgaCursorBlinkFrames) % 4); }
// When the blink phase next turns after `ns`: the retrace that starts its first frame.
constexpr int64_t VgaNextBlinkEdgeNs(int64_t ns)
{
    return RetraceStartNs((VgaFrameAt(ns) / VgaCursorBlinkFrames + 1) * VgaCursorBlinkFrames);
}
// Whether the picture depends on the blink phase: text mode with a visible cursor or a
// blinking cell.
bool VgaBlinkShows(const PcMachine& machine);

// Renders the text screen as it looks in retrace `frame` (blink and cursor phases follow it).
void VgaRenderText(const PcMachine& machine, int64_t frame, uint32_t* dots /* 720 x 400 */);
// The same for the rows of cells firstRow..firstRow + rowCount - 1 alone; the other dots stay.
// `colours`, when given, are the sixteen text colours as the dots should hold them (a canvas's
// byte order, say); else 0xRRGGBB.
void VgaRenderTextRows(const PcMachine& machine, int64_t frame, int firstRow, int rowCount, uint32_t* dots,
                       const uint32_t* colours = nullptr);
// Renders a mode-13h frame buffer through the machine's palette.
void VgaRenderGraphics(const PcMachine& machine, const uint8_t* frameBuffer, uint32_t* pixels /* 320 x 200 */);
// The same for rows firstRow .. firstRow + rowCount - 1 alone, into their place in `pixels`.
void VgaRenderGraphicsRows(const PcMachine& machine, const uint8_t* frameBuffer, int firstRow, int rowCount,
                           uint32_t* pixels /* 320 x 200 */);
