// The wave table, the glyph source and the video-mode switch that frame every banner.
#pragma once
#include <cstdint>

constexpr int WaveTableSize = 256;
extern int16_t WaveTable[WaveTableSize];  // 110 + round(40 sin(2 pi i / 255)), 70..150
extern const uint8_t* GlyphTable;         // the video BIOS's 8x8 set: 8 bytes a code, bit 7 leftmost

void BuildWaveTable();
void FetchGlyphTable();
void SetVideoMode(uint8_t mode);
