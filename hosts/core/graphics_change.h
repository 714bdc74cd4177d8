// What changed in mode 13h between two frame buffers: the one tracker of every host that draws
// only what moved (the terminal's cells, the window's scaled blocks, the page's rectangle).
#pragma once
#include <cstdint>

#include "../../platform/machine.h"

// A block is 4 pixels of a row: a terminal cell's width, a quarter of the window's scaled block.
constexpr int HostChangeBlockPixels = 4;
constexpr int HostChangeBlocks = GraphicsWidth / HostChangeBlockPixels;  // a row's
static_assert(GraphicsWidth % HostChangeBlockPixels == 0, "whole blocks a row");

struct HostGraphicsChange {
    bool Row[GraphicsHeight];  // a pixel of the row differs
    // Bit k of a changed row's pair (block k % 64 of word k / 64): a pixel of block k differs.
    // Set for the changed rows only: a row that did not change has no bits to read.
    uint64_t Blocks[GraphicsHeight][2];
    int Left, Top, Right, Bottom;  // the changed blocks' pixels, inclusive
    bool Any() const { return Bottom >= Top; }
    bool Block(int y, int k) const { return Row[y] && (Blocks[y][k >> 6] >> (k & 63) & 1); }
    // Whether a pixel of blocks first..first+count-1 of rows top..top+rows-1 differs.
    bool Within(int top, int rows, int first, int count) const;
    // The blocks that differ in any of rows top..top+rows-1, as a pair like a row's.
    void Union(int top, int rows, uint64_t out[2]) const;
};
static_assert(HostChangeBlocks <= 128, "a row's blocks in two words");

// Compares `now` with `before` (each GraphicsWidth x GraphicsHeight palette indices).
void HostGraphicsCompare(const uint8_t* now, const uint8_t* before, HostGraphicsChange* change);
