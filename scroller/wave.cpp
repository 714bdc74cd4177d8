// The sine table of the wave scroller, the BIOS glyph source and the mode switch.
#include "wave.h"

#include <cmath>

#include "../platform/video.h"

int16_t WaveTable[WaveTableSize];
const uint8_t* GlyphTable = nullptr;

namespace {

// sin(x) for 0 <= x < 2 pi, from its series about pi (error below 1e-14 there). The table's two
// calls are the reader's only use of the maths library, whose loading alone keeps about 600 kB
// resident (its start-up picks a variant of each of its functions, from pages all over it).
double Sine(double x)
{
    double t = x - M_PI, term = -t, sum = 0;  // sin(x) = -sin(x - pi)
    for (int n = 1; n < 40; n += 2) {
        sum += term;
        term *= -t * t / ((n + 1) * (n + 2));
    }
    return sum;
}

}  // namespace

void BuildWaveTable()
{
    for (int i = 0; i < WaveTableSize; ++i) {
        double angle = 2.0 * i * M_PI / 255.0;  // the product 2*i*pi first, then / 255
        double v = 40.0 * Sine(angle);
        // Halves away from zero; no entry lies within 0.004 of a half.
        auto rounded = static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
        WaveTable[i] = static_cast<int16_t>(rounded + 110);
    }
}

void FetchGlyphTable()
{
    // int 10h AX=1130h BH=01h: the table that the graphics-character vector (int 43h) points to.
    GlyphTable = BiosGraphicsFont8x8();
}

void SetVideoMode(uint8_t mode) { BiosSetVideoMode(static_cast<uint8_t>(mode & 0x7F)); }
