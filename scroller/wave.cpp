// The sine table of the wave scroller, the BIOS glyph source and the mode switch.
#include "wave.h"

#include <cmath>

#include "../platform/video.h"

int16_t WaveTable[WaveTableSize];
const uint8_t* GlyphTable = nullptr;

void BuildWaveTable()
{
    for (int i = 0; i < WaveTableSize; ++i) {
        double angle = 2.0 * i * M_PI / 255.0;  // the product 2*i*pi first, then / 255
        double v = 40.0 * std::sin(angle);
        // std::lround rounds halves away from zero; no entry lies within 0.004 of a half.
        WaveTable[i] = static_cast<int16_t>(std::lround(v) + 110);
    }
}

void FetchGlyphTable()
{
    // int 10h AX=1130h BH=01h: the table that the graphics-character vector (int 43h) points to.
    GlyphTable = BiosGraphicsFont8x8();
}

void SetVideoMode(uint8_t mode) { BiosSetVideoMode(static_cast<uint8_t>(mode & 0x7F)); }
