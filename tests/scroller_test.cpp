// The wave table, the glyph source and the wave scroller, run on the headless host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "../hosts/headless/headless.h"
#include "../platform/console.h"
#include "../platform/machine.h"
#include "../platform/video.h"
#include "../runtime/banners.h"
#include "../scroller/scroller.h"
#include "../scroller/wave.h"

namespace {

TEST(WaveTable, ListedValuesExtremesAndSymmetry)
{
    BuildWaveTable();
    const std::pair<int, int> listed[] = {{0, 110}, {1, 111}, {2, 112}, {89, 143}, {127, 110},
                                          {128, 110}, {129, 109}, {166, 77}, {254, 109}, {255, 110}};
    for (auto [i, v] : listed) EXPECT_EQ(WaveTable[i], v) << "entry " << i;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(WaveTable[i] == 150, i >= 58 && i <= 70) << i;
        EXPECT_EQ(WaveTable[i] == 70, i >= 185 && i <= 197) << i;
        EXPECT_EQ(WaveTable[255 - i], 220 - WaveTable[i]) << i;
    }
    // Every entry as the maths library's sine gives it.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(WaveTable[i], std::lround(40.0 * std::sin(2.0 * i * M_PI / 255.0)) + 110) << i;
    int16_t first[256];
    std::memcpy(first, WaveTable, sizeof first);
    BuildWaveTable();
    EXPECT_EQ(std::memcmp(first, WaveTable, sizeof first), 0);
}

TEST(Scroller, DotColourRule)
{
    struct Case {
        int Row, CharIndex, Column, Colour;
    };
    const Case cases[] = {
        {0, 4, 5, 47},   // -1 as an unsigned 16-bit number: 65,535 mod 70 = 15
        {0, 4, 6, 46},   {0, 1, 7, 42},  // the lowest: -6
        {7, 10, 0, 49},  {0, 80, 7, 35}, {7, 255, 0, 32 + 262 % 70}, {3, 67, 0, 32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DotColour(c.Row, static_cast<uint8_t>(c.CharIndex), c.Column), c.Colour)
            << c.Row << " " << c.CharIndex << " " << c.Column;
}

TEST(GlyphSource, TheBiosTableInCodeOrder)
{
    FetchGlyphTable();
    ASSERT_EQ(GlyphTable, BiosGraphicsFont8x8());
    // Code 255 uses the last 8 bytes of the same 2,048-byte table; codes from 128 on are not
    // looked up elsewhere. 0xDB is a full block, 0xDD the left half.
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(GlyphTable[8 * 0xDB + r], 0xFF);
        EXPECT_EQ(GlyphTable[8 * 0xDD + r], 0xF0);
    }
}

int64_t AfterStep(int step) { return RetraceStartNs(step - 1) + 1000; }

// Runs the scroller on `banner` from power-on, with the key at `keyAt` and snapshots after the
// listed steps; gives the column steps it made (one per retrace).
int RunScroller(const std::string& banner, int64_t keyAt, std::initializer_list<int> snapSteps = {})
{
    HeadlessReset();
    MachineReset();
    AssignShortString(BannerText, reinterpret_cast<const uint8_t*>(banner.data()), banner.size());
    for (int s : snapSteps) HeadlessAddSnap(AfterStep(s), "step" + std::to_string(s));
    HeadlessAddKey(keyAt, 'k', 37);
    BuildWaveTable();
    FetchGlyphTable();
    SetVideoMode(VideoModeGraphics);
    WaveScroller();
    return static_cast<int>(RetraceIndexAt(HostNow()) + 1);
}

const HeadlessSnapshot* Snap(const std::string& name)
{
    for (const HeadlessSnapshot& s : HeadlessSnapshots())
        if (s.Name == name) return &s;
    return nullptr;
}

TEST(Scroller, EndsAtTheEndOfACharacterAndLeavesTheKeyUnread)
{
    const std::pair<int64_t, int> cases[] = {
        {0, 8},                      // a key already waiting: one whole character is still drawn
        {AfterStep(8), 16},          // just after a character ended: the next one is drawn too
        {AfterStep(9), 16},
        {AfterStep(100), 104},
    };
    for (auto [keyAt, steps] : cases) {
        EXPECT_EQ(RunScroller(std::string(TitleBanner.Chars, TitleBanner.Chars + TitleBanner.Length), keyAt), steps);
        EXPECT_TRUE(KeyWaiting());
        EXPECT_EQ(NextKey(), 'k');
        EXPECT_EQ(Machine.VideoMode, VideoModeGraphics);  // the driver switches back, not the scroller
    }
}

int Lit(const HeadlessSnapshot& s)
{
    int lit = 0;
    for (uint8_t p : s.Frame) lit += p != 0;
    return lit;
}

TEST(Scroller, CharactersEnterInTheOrderTwoToNMinusOneThenOne)
{
    // A full block at one position of a five-character banner of blanks: the step at which
    // colour first shows tells where in the order that position enters.
    const std::pair<int, int> cases[] = {{2, 1}, {3, 9}, {4, 17}, {1, 25}, {5, 0 /* never */}};
    for (auto [position, firstStep] : cases) {
        std::string banner(5, ' ');
        banner[position - 1] = '\xDB';
        RunScroller(banner, AfterStep(40), {1, 8, 9, 16, 17, 24, 25, 32, 33, 40});
        int seen = 0;
        for (int s : {1, 8, 9, 16, 17, 24, 25, 32, 33, 40})
            if (!seen && Lit(*Snap("step" + std::to_string(s))) > 0) seen = s;
        EXPECT_EQ(seen, firstStep) << "position " << position;
    }
}

TEST(Scroller, FirstStepFeedsGlyphColumnZeroOfPositionTwoAtColumn177)
{
    BuildWaveTable();
    RunScroller(" \xDB" "abc", AfterStep(1), {1});
    const HeadlessSnapshot& s = *Snap("step1");
    // Only column 177 holds colour: its eight dots, the last drawn of the step, in
    // 32 + (k + 3) mod 70 (CharIndex is already 3 for the character at position 2).
    int lit = Lit(s);
    EXPECT_GE(lit, 1);
    EXPECT_LE(lit, 8);
    for (int k = 0; k < 8; ++k) {
        int y = WaveTable[(177 + 4 * k) % 255] + 2 * k;
        int x = 2 * 177 + WaveTable[(177 + k) % 255] - 110;
        uint8_t p = s.Frame[320 * y + x];
        EXPECT_TRUE(p == 0 || p == DotColour(k, 3, 0)) << "row " << k;
        if (k == 7) {
            EXPECT_EQ(p, DotColour(7, 3, 0));
        }
    }
}

uint64_t Fnv1a(const uint8_t* bytes, std::size_t n)
{
    uint64_t h = 1469598103934665603ULL;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ULL;
    return h;
}

// The frames after 200 and 300 column steps of the title, as checked by eye when recorded:
// any change to the dot order, the wave or the colours changes them.
TEST(Scroller, GoldenFrameOfTheTitle)
{
    RunScroller(std::string(TitleBanner.Chars, TitleBanner.Chars + TitleBanner.Length), AfterStep(300), {200, 300});
    const HeadlessSnapshot& at200 = *Snap("step200");
    // Every dot lies in the band's rows 70..164, and the colours come from 32..101.
    for (int i = 0; i < FrameBufferSize; ++i) {
        uint8_t p = at200.Frame[i];
        if (!p) continue;
        ASSERT_GE(i / 320, 70);
        ASSERT_LE(i / 320, 164);
        ASSERT_GE(p, 32);
        ASSERT_LE(p, 101);
    }
    EXPECT_GT(Lit(at200), 300);
    EXPECT_EQ(Fnv1a(at200.Frame, FrameBufferSize), 13437109052146058798ULL) << "step 200";
    EXPECT_EQ(Fnv1a(Snap("step300")->Frame, FrameBufferSize), 11492853198404410320ULL) << "step 300";
}

}  // namespace
