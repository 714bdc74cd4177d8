// Sharp scaling on the CPU, for renderers without a graphics processor: the same two steps the
// GPU path takes (nearest neighbour to an integer multiple, then linear into the 4:3 box), done
// as separable column and row blends, and only where the source changed: the banner's dots
// change a few pixels of a third of the rows each step.
#include <algorithm>
#include <cstring>
#include <vector>

#include "window.h"

namespace {

// Linear sampling of one axis: output pixel i blends source texels First[i] and Second[i],
// Weight[i]/256 of the second.
struct Taps {
    std::vector<int> First, Second;
    std::vector<uint32_t> Weight;
    bool Blends;  // some pixel mixes two texels (not so when the multiple fits the box exactly)
};

// Samples an axis of `scaled` texels (each source texel repeated `factor` times) at the centres
// of `out` pixels, clamped at the edges, as a GPU samples a texture.
void MakeTaps(int out, int scaled, int factor, Taps* taps)
{
    taps->First.resize(static_cast<size_t>(out));
    taps->Second.resize(static_cast<size_t>(out));
    taps->Weight.resize(static_cast<size_t>(out));
    taps->Blends = false;
    for (int i = 0; i < out; ++i) {
        // Texel coordinate of the pixel centre, in 1/256 texel: (i + 0.5) * scaled / out - 0.5.
        int64_t u = std::max<int64_t>(0, ((2 * int64_t(i) + 1) * scaled * 128) / out - 128);
        int64_t t0 = u >> 8, t1 = std::min<int64_t>(t0 + 1, scaled - 1);
        int first = static_cast<int>(t0 / factor), second = static_cast<int>(t1 / factor);
        taps->First[static_cast<size_t>(i)] = first;
        taps->Second[static_cast<size_t>(i)] = second;
        taps->Weight[static_cast<size_t>(i)] = first == second ? 0 : static_cast<uint32_t>(u & 255);
        taps->Blends = taps->Blends || taps->Weight[static_cast<size_t>(i)] != 0;
    }
}

inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight)
{
    uint32_t keep = 256 - weight;
    uint32_t redBlue = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
    uint32_t green = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8) & 0x00FF00;
    return redBlue | green;
}

// Blend over a whole row, byte by byte: each channel's sum stays below 65,536, so 16-bit lanes
// give Blend's result exactly (the unused top byte of 0xRRGGBB stays 0), and they vectorise well.
void BlendRow(const uint32_t* top, const uint32_t* bottom, uint32_t weight, uint32_t* out, int pixels)
{
    const auto* a = reinterpret_cast<const uint8_t*>(top);
    const auto* b = reinterpret_cast<const uint8_t*>(bottom);
    auto* o = reinterpret_cast<uint8_t*>(out);
    auto w = static_cast<uint16_t>(weight), keep = static_cast<uint16_t>(256 - weight);
    for (int i = 0; i < 4 * pixels; ++i) o[i] = static_cast<uint8_t>((a[i] * keep + b[i] * w) >> 8);
}

Taps Columns, Rows;
std::vector<uint32_t> Previous;  // the source as last scaled, for callers that do not say what changed
// Two source rows scaled across to the box width: the pair the box row being drawn blends.
// Box rows go down the source in order, so each source row is widened once a call.
std::vector<uint32_t> Wide[2];
int WideRow[2] = {-1, -1};
std::vector<uint8_t> Near;       // per block: changed in the row or in one next to it
std::vector<uint8_t> Changed;    // per block of each source row, in this call
std::vector<uint8_t> RowChanged; // per source row: some block of it changed
std::vector<int> BlockFirst, BlockEnd;  // the box columns a block of source pixels reaches
WindowLayout LastLayout{};
int LastW = 0, LastH = 0, Blocks = 0;
bool Valid = false;

// The box columns each block of source columns takes part in, through either tap.
void MapBlocks(int boxW)
{
    BlockFirst.assign(static_cast<size_t>(Blocks), boxW);
    BlockEnd.assign(static_cast<size_t>(Blocks), 0);
    for (int x = 0; x < boxW; ++x)
        for (int tap : {Columns.First[static_cast<size_t>(x)], Columns.Second[static_cast<size_t>(x)]}) {
            auto block = static_cast<size_t>(tap / WindowScaleBlock);
            BlockFirst[block] = std::min(BlockFirst[block], x);
            BlockEnd[block] = std::max(BlockEnd[block], x + 1);
        }
}

// Calls each(first, end) for every run of box columns reached by changed blocks of the rows
// whose flags are `a` and `b`.
template <typename Each>
void ForChangedColumns(const uint8_t* a, const uint8_t* b, Each each)
{
    for (int k = 0; k < Blocks; ++k) {
        if (!a[k] && !b[k]) continue;
        int first = BlockFirst[static_cast<size_t>(k)];
        while (k + 1 < Blocks && (a[k + 1] || b[k + 1])) ++k;
        if (BlockEnd[static_cast<size_t>(k)] > first) each(first, BlockEnd[static_cast<size_t>(k)]);
    }
}

// Flags the blocks of source row y that differ from the last call's, and keeps the new row.
bool CompareRow(const uint32_t* now, uint32_t* before, int sourceW, uint8_t* flags)
{
    if (std::memcmp(before, now, sizeof(uint32_t) * static_cast<size_t>(sourceW)) == 0) {
        std::fill(flags, flags + Blocks, 0);
        return false;
    }
    for (int k = 0; k < Blocks; ++k) {
        int x = k * WindowScaleBlock, n = std::min(WindowScaleBlock, sourceW - x);
        flags[k] = std::memcmp(before + x, now + x, sizeof(uint32_t) * static_cast<size_t>(n)) != 0;
    }
    std::memcpy(before, now, sizeof(uint32_t) * static_cast<size_t>(sourceW));
    return true;
}

// Source row y scaled across to the box width, in the slot that does not hold row `keep`: every
// column a box row blending it with a neighbour rewrites (the rows next to it only ever pair
// with it, the taps going down by at most one row).
const uint32_t* Widen(const uint32_t* source, int sourceW, int sourceH, int y, int keep)
{
    for (int i = 0; i < 2; ++i)
        if (WideRow[i] == y) return Wide[i].data();
    int slot = WideRow[0] == keep ? 1 : 0;
    WideRow[slot] = y;
    uint32_t* wide = Wide[slot].data();
    const uint8_t* flags = Changed.data() + static_cast<size_t>(y) * Blocks;
    for (int k = 0; k < Blocks; ++k)
        Near[static_cast<size_t>(k)] = flags[k] || (y > 0 && flags[k - Blocks]) || (y + 1 < sourceH && flags[k + Blocks]);
    const uint32_t* in = source + static_cast<size_t>(y) * sourceW;
    const int* first = Columns.First.data();
    const int* second = Columns.Second.data();
    const uint32_t* weight = Columns.Weight.data();
    ForChangedColumns(Near.data(), Near.data(), [&](int x0, int x1) {
        if (Columns.Blends)
            for (int x = x0; x < x1; ++x) wide[x] = Blend(in[first[x]], in[second[x]], weight[x]);
        else
            for (int x = x0; x < x1; ++x) wide[x] = in[first[x]];
    });
    return wide;
}

}  // namespace

void WindowScaleForget() { Valid = false; }

bool WindowSharpScale(const uint32_t* source, int sourceW, int sourceH, const WindowLayout& layout, uint32_t* out,
                      int outPitchPixels, int* firstRow, int* lastRow, const uint8_t* changedBlocks)
{
    int boxW = layout.Box.w, boxH = layout.Box.h;
    if (boxW <= 0 || boxH <= 0) {
        Valid = false;  // the changes said are not drawn
        return false;
    }
    if (!Valid || LastW != sourceW || LastH != sourceH || LastLayout.Box.w != boxW || LastLayout.Box.h != boxH ||
        LastLayout.ScaledW != layout.ScaledW || LastLayout.ScaledH != layout.ScaledH) {
        MakeTaps(boxW, layout.ScaledW, layout.ScaledW / sourceW, &Columns);
        MakeTaps(boxH, layout.ScaledH, layout.ScaledH / sourceH, &Rows);
        Blocks = WindowScaleBlocks(sourceW);
        MapBlocks(boxW);
        size_t sourcePixels = static_cast<size_t>(sourceW) * sourceH;
        if (changedBlocks) std::vector<uint32_t>().swap(Previous);
        else Previous.assign(source, source + sourcePixels);
        for (std::vector<uint32_t>& wide : Wide) wide.resize(static_cast<size_t>(boxW));
        Near.resize(static_cast<size_t>(Blocks));
        Changed.assign(static_cast<size_t>(sourceH) * Blocks, 1);
        RowChanged.assign(static_cast<size_t>(sourceH), 1);
        LastLayout = layout;
        LastW = sourceW;
        LastH = sourceH;
        Valid = true;
    } else if (!changedBlocks && Previous.size() != static_cast<size_t>(sourceW) * sourceH) {
        // The calls since the last comparison said what changed: no copy to compare with.
        Previous.assign(source, source + static_cast<size_t>(sourceW) * sourceH);
        std::fill(Changed.begin(), Changed.end(), 1);
        std::fill(RowChanged.begin(), RowChanged.end(), 1);
    } else {
        if (changedBlocks) std::vector<uint32_t>().swap(Previous);
        for (int y = 0; y < sourceH; ++y) {
            uint8_t* flags = Changed.data() + static_cast<size_t>(y) * Blocks;
            if (!changedBlocks) {
                uint32_t* before = Previous.data() + static_cast<size_t>(y) * sourceW;
                const uint32_t* now = source + static_cast<size_t>(y) * sourceW;
                RowChanged[static_cast<size_t>(y)] = CompareRow(now, before, sourceW, flags);
                continue;
            }
            const uint8_t* given = changedBlocks + static_cast<size_t>(y) * Blocks;
            std::copy(given, given + Blocks, flags);
            bool any = std::find(flags, flags + Blocks, 1) != flags + Blocks;
            RowChanged[static_cast<size_t>(y)] = any;
        }
    }
    WideRow[0] = WideRow[1] = -1;
    *firstRow = boxH;
    *lastRow = -1;
    for (int y = 0; y < boxH; ++y) {
        auto a = static_cast<size_t>(Rows.First[static_cast<size_t>(y)]), b = static_cast<size_t>(Rows.Second[static_cast<size_t>(y)]);
        if (!RowChanged[a] && !RowChanged[b]) continue;
        *firstRow = std::min(*firstRow, y);
        *lastRow = y;
        const uint32_t* top = Widen(source, sourceW, sourceH, static_cast<int>(a), static_cast<int>(b));
        const uint32_t* bottom = Widen(source, sourceW, sourceH, static_cast<int>(b), static_cast<int>(a));
        uint32_t* row = out + static_cast<size_t>(y) * outPitchPixels;
        uint32_t w = Rows.Weight[static_cast<size_t>(y)];
        ForChangedColumns(Changed.data() + a * Blocks, Changed.data() + b * Blocks, [&](int x0, int x1) {
            if (w == 0)
                std::memcpy(row + x0, top + x0, sizeof(uint32_t) * static_cast<size_t>(x1 - x0));
            else
                BlendRow(top + x0, bottom + x0, w, row + x0, x1 - x0);
        });
    }
    return *lastRow >= 0;
}
