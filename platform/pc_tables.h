// Tables of the PC generated at build time: the VGA BIOS fonts, the DAC palette and the
// Unicode glyph of every code-page-437 code.
#pragma once
#include <cstdint>

extern const uint8_t Font8x8[256 * 8];    // the BIOS 8x8 graphics set; bit 7 is the leftmost dot
extern const uint16_t Font9x16[256][16];  // the 9x16 text set; bit 8 is the leftmost of 9 dots
extern const uint32_t Cp437Unicode[256];  // 00 and FF show blank
