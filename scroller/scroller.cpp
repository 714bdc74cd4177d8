// The wave scroller's animation loop, one column step per vertical retrace.
#include "scroller.h"

#include <cstring>

#include "../runtime/banners.h"
#include "../platform/console.h"
#include "../platform/machine.h"
#include "../platform/video.h"
#include "wave.h"

static_assert(BandColumns * BandRows == 1424, "the band holds 1,424 dots");

void WaveScroller()
{
    // State of one run, created on entry: nothing of it carries over to the next run.
    uint8_t ColumnBuffer[BandColumns * BandRows];
    uint16_t DotPositions[BandColumns * BandRows];
    std::memset(ColumnBuffer, 0, sizeof ColumnBuffer);
    std::memset(DotPositions, 0, sizeof DotPositions);
    uint8_t CharIndex = 2;
    uint16_t WavePhase = 0;
    const uint8_t length = BannerText.Length;

    for (;;) {
        uint8_t CurrentChar = BannerText.Chars[CharIndex - 1];
        ++CharIndex;
        if (CharIndex == length) CharIndex = 1;  // position n never enters; 1 follows n - 1
        for (int j = 0; j < 8; ++j) {
            // Shift the band one column to the left: a single block move of 1,416 bytes.
            std::memmove(ColumnBuffer, ColumnBuffer + BandRows, (BandColumns - 1) * BandRows);
            uint8_t* feed = ColumnBuffer + (BandColumns - 1) * BandRows;
            for (int k = 0; k < BandRows; ++k) {
                uint8_t bits = GlyphTable[8 * CurrentChar + k];
                feed[k] = (bits & (0x80 >> j)) ? DotColour(k, CharIndex, j) : 0;
            }
            // Step with the display: wait out a retrace in progress, then wait for the next.
            while (InVerticalRetrace()) {}
            while (!InVerticalRetrace()) {}
            for (int l = 0; l < BandColumns; ++l)
                for (int k = 0; k < BandRows; ++k) {
                    int dot = l * BandRows + k;
                    FrameBuffer[DotPositions[dot]] = 0;
                    int y = WaveTable[(WavePhase + l + 4 * k) % 255] + 2 * k;
                    int x = 2 * l + WaveTable[(l + k) % 255] - 110;
                    DotPositions[dot] = static_cast<uint16_t>(320 * y + x);
                    FrameBuffer[DotPositions[dot]] = ColumnBuffer[dot];
                }
            WavePhase = WavePhase == 0 ? 254 : WavePhase - 1;
        }
        if (KeyWaiting()) return;
    }
}
