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
    bool Row[GraphicsHeight];                          // a pixel of the row differs
    uint8_t Block[GraphicsHeight][HostChangeBlocks];   // non-zero: a pixel of the block differs
    int Left, Top, Right, Bottom;                      // the changed blocks' pixels, inclusive
    bool Any() const { return Bottom >= Top; }
    // Whether a pixel of blocks first..first+count-1 of rows top..top+rows-1 differs.
    bool Within(int top, int rows, int first, int count) const;
};

// Compares `now` with `before` (each GraphicsWidth x GraphicsHeight palette indices).
void HostGraphicsCompare(const uint8_t* now, const uint8_t* before, HostGraphicsChange* change);
