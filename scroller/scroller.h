// The wave scroller: BannerText as a band of coloured dots riding a sine wave in mode 13h.
#pragma once
#include <cstdint>

constexpr int BandColumns = 178;
constexpr int BandRows = 8;

// Runs until a key is waiting at the end of a character; the key is left unread.
void WaveScroller();

// One column step's colour of a set glyph dot: 32 + ((row + charIndex - glyphColumn) mod 70),
// the difference taken as an unsigned 16-bit number.
constexpr uint8_t DotColour(int row, uint8_t charIndex, int glyphColumn)
{
    return static_cast<uint8_t>(32 + static_cast<uint16_t>(row + charIndex - glyphColumn) % 70);
}
