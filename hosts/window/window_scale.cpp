// Sharp scaling on the CPU, for renderers without a graphics processor: the same two steps the
// GPU path takes (nearest neighbour to an integer multiple, then linear into the 4:3 box), done
// as separable column and row blends, and only for the source rows that changed.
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

Taps Columns, Rows;
std::vector<uint32_t> Previous;  // the source as last scaled
std::vector<uint32_t> Widened;   // every source row, already scaled across to the box width
std::vector<uint8_t> Changed;    // per source row, in this call
WindowLayout LastLayout{};
int LastW = 0, LastH = 0;
bool Valid = false;

}  // namespace

void WindowScaleForget() { Valid = false; }

bool WindowSharpScale(const uint32_t* source, int sourceW, int sourceH, const WindowLayout& layout, uint32_t* out,
                      int outPitchPixels, int* firstRow, int* lastRow)
{
    int boxW = layout.Box.w, boxH = layout.Box.h;
    if (boxW <= 0 || boxH <= 0) return false;
    if (!Valid || LastW != sourceW || LastH != sourceH || LastLayout.Box.w != boxW || LastLayout.Box.h != boxH ||
        LastLayout.ScaledW != layout.ScaledW || LastLayout.ScaledH != layout.ScaledH) {
        MakeTaps(boxW, layout.ScaledW, layout.ScaledW / sourceW, &Columns);
        MakeTaps(boxH, layout.ScaledH, layout.ScaledH / sourceH, &Rows);
        size_t sourcePixels = static_cast<size_t>(sourceW) * sourceH;
        Previous.assign(source, source + sourcePixels);
        Widened.resize(static_cast<size_t>(sourceH) * boxW);
        Changed.assign(static_cast<size_t>(sourceH), 1);
        LastLayout = layout;
        LastW = sourceW;
        LastH = sourceH;
        Valid = true;
    } else {
        for (int y = 0; y < sourceH; ++y) {
            uint32_t* before = Previous.data() + static_cast<size_t>(y) * sourceW;
            const uint32_t* now = source + static_cast<size_t>(y) * sourceW;
            bool changed = std::memcmp(before, now, sizeof(uint32_t) * static_cast<size_t>(sourceW)) != 0;
            if (changed) std::memcpy(before, now, sizeof(uint32_t) * static_cast<size_t>(sourceW));
            Changed[static_cast<size_t>(y)] = changed;
        }
    }
    const int* first = Columns.First.data();
    const int* second = Columns.Second.data();
    const uint32_t* weight = Columns.Weight.data();
    for (int y = 0; y < sourceH; ++y) {
        if (!Changed[static_cast<size_t>(y)]) continue;
        const uint32_t* in = source + static_cast<size_t>(y) * sourceW;
        uint32_t* wide = Widened.data() + static_cast<size_t>(y) * boxW;
        if (Columns.Blends)
            for (int x = 0; x < boxW; ++x) wide[x] = Blend(in[first[x]], in[second[x]], weight[x]);
        else
            for (int x = 0; x < boxW; ++x) wide[x] = in[first[x]];
    }
    *firstRow = boxH;
    *lastRow = -1;
    for (int y = 0; y < boxH; ++y) {
        int a = Rows.First[static_cast<size_t>(y)], b = Rows.Second[static_cast<size_t>(y)];
        if (!Changed[static_cast<size_t>(a)] && !Changed[static_cast<size_t>(b)]) continue;
        *firstRow = std::min(*firstRow, y);
        *lastRow = y;
        const uint32_t* top = Widened.data() + static_cast<size_t>(a) * boxW;
        const uint32_t* bottom = Widened.data() + static_cast<size_t>(b) * boxW;
        uint32_t* row = out + static_cast<size_t>(y) * outPitchPixels;
        uint32_t w = Rows.Weight[static_cast<size_t>(y)];
        if (w == 0)
            std::memcpy(row, top, sizeof(uint32_t) * static_cast<size_t>(boxW));
        else
            for (int x = 0; x < boxW; ++x) row[x] = Blend(top[x], bottom[x], w);
    }
    return *lastRow >= 0;
}
