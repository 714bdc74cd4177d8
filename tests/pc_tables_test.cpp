// The PC tables every host shares: the key press decision by USB usage, the named keys, the
// speaker's beep, the UTF-8 decoder, code page 437 both ways and the BIOS cursor shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../platform/cp437.h"
#include "../platform/machine.h"
#include "../platform/pc_keys.h"
#include "../platform/speaker.h"
#include "../platform/utf8.h"

namespace {

TEST(PcKeys, PressesByUsage)
{
    struct Case {
        uint16_t Usage;
        char Letter;
        bool Ctrl, Alt, Shift, NumLock;
        PcPress Press;
        uint8_t Char, Scan;
    };
    const Case cases[] = {
        {Usage::Up, 0, false, false, false, false, PcPress::Key, 0, ScanUp},
        {Usage::Function(1), 0, false, false, false, false, PcPress::Key, 0, ScanF1},
        {Usage::Function(10), 0, false, false, false, false, PcPress::Key, 0, ScanF10},
        {Usage::Function(11), 0, false, false, false, false, PcPress::Key, 0, 133},
        {Usage::Function(12), 0, true, false, false, false, PcPress::Key, 0, 134},
        {Usage::Keypad(7), 0, false, false, false, false, PcPress::Key, 0, ScanHome},
        {Usage::Keypad(7), 0, false, false, false, true, PcPress::Nothing, 0, 0},  // NumLock on: text
        {Usage::KeypadEnter, 0, false, false, false, true, PcPress::Key, 13, ScanEnter},
        {Usage::Tab, 0, false, false, true, false, PcPress::Key, 0, ScanTab},
        {Usage::Letter('q'), 'a', true, false, false, false, PcPress::Key, 1, 16},  // a French layout's A
        {Usage::Letter('c'), 'c', false, false, false, false, PcPress::Nothing, 0, 0},
        {Usage::Letter('i'), 'c', true, false, false, false, PcPress::Break, 0, 0},  // the layout's C
        {Usage::Letter('c'), 'j', true, false, false, false, PcPress::Key, 10, 46},
        {Usage::Pause, 0, true, false, false, false, PcPress::Break, 0, 0},
        {Usage::Enter, 0, false, true, false, false, PcPress::ToggleFullScreen, 0, 0},
        {Usage::Letter('a'), 'a', true, true, false, false, PcPress::Nothing, 0, 0},  // AltGr is Ctrl+Alt
    };
    for (const Case& c : cases) {
        HostEvent key{HostEventKind::Key, 0xEE, 0xEE};
        PcPress press = PcKeyPress(c.Usage, c.Letter, c.Ctrl, c.Alt, c.Shift, c.NumLock, &key);
        EXPECT_EQ(press, c.Press) << c.Usage;
        if (press == PcPress::Key) {
            EXPECT_EQ(key.Char, c.Char) << c.Usage;
            EXPECT_EQ(key.Scan, c.Scan) << c.Usage;
        }
    }
    EXPECT_EQ(PcScanOfUsage(Usage::Letter('a')), 30);
    EXPECT_EQ(PcScanOfUsage(Usage::Digit(0)), 11);
    EXPECT_EQ(PcScanOfUsage(Usage::Space), ScanSpace);
    EXPECT_EQ(PcScanOfUsage(Usage::Up), 0);  // not a typing key
}

// The named keys as the BIOS reports them (set 1), written out here apart from the header; and
// each by the name a script uses, in any case.
TEST(PcKeys, NamesAndCodes)
{
    const std::pair<const char*, PcKey> keys[] = {
        {"Esc", {27, 1}},  {"Enter", {13, 28}}, {"Tab", {9, 15}},   {"Backspace", {8, 14}}, {"ShiftTab", {0, 15}},
        {"Up", {0, 72}},   {"Down", {0, 80}},   {"Left", {0, 75}},  {"Right", {0, 77}},     {"PgUp", {0, 73}},
        {"PgDn", {0, 81}}, {"Home", {0, 71}},   {"End", {0, 79}},   {"Ins", {0, 82}},       {"Del", {0, 83}},
        {"F1", {0, 59}},   {"F10", {0, 68}},    {"F11", {0, 133}},  {"F12", {0, 134}},      {"pgdn", {0, 81}},
    };
    for (auto [name, want] : keys) {
        PcKey key{0xEE, 0xEE};
        ASSERT_TRUE(PcKeyByName(name, &key)) << name;
        EXPECT_EQ(key.Char, want.Char) << name;
        EXPECT_EQ(key.Scan, want.Scan) << name;
    }
    EXPECT_EQ(PcKeys::Function(13).Scan, 0);
    PcKey key;
    for (const char* other : {"", "F13", "F0", "Escape", "PgDnX", "Page Down"}) EXPECT_FALSE(PcKeyByName(other, &key)) << other;
}

// The speaker's beep, as the window and the page play it: 800 Hz for 0.15 s, a square wave.
TEST(Speaker, TheBeepIsAShortSquareWave)
{
    for (int rate : {44100, 48000}) {
        std::vector<int16_t> samples(rate);
        int count = SpeakerBeepSamples(samples.data(), static_cast<int>(samples.size()), rate);
        EXPECT_EQ(count, rate * 15 / 100) << rate;
        int edges = 0;
        for (int i = 1; i < count; ++i) {
            EXPECT_EQ(std::abs(samples[i]), std::abs(samples[0]));
            edges += (samples[i] > 0) != (samples[i - 1] > 0);
        }
        EXPECT_NEAR(edges, 2 * 800 * 15 / 100, 2) << rate;  // two edges a period
    }
    int16_t few[10];
    EXPECT_EQ(SpeakerBeepSamples(few, 10, 44100), 10);  // never past the room it is given
}

TEST(Utf8, DecodesStrictlyAndSaysHowFarToSkip)
{
    struct Case {
        std::string Bytes;
        Utf8Status Status;
        std::size_t Length;
        uint32_t Scalar;
    };
    const Case cases[] = {
        {"a", Utf8Status::Scalar, 1, 'a'},
        {"\xC3\xA9x", Utf8Status::Scalar, 2, 0xE9},
        {"\xE2\x96\x91", Utf8Status::Scalar, 3, 0x2591},
        {"\xF0\x9F\x98\x80", Utf8Status::Scalar, 4, 0x1F600},
        {"\xE2\x96", Utf8Status::Incomplete, 2, 0},
        {"\xC3(", Utf8Status::Malformed, 1, 0},        // the bad byte is kept for the next step
        {"\xE2\x96(", Utf8Status::Malformed, 2, 0},
        {"\xC1\xA1", Utf8Status::Malformed, 1, 0},      // overlong lead
        {"\xE0\x80\xAF", Utf8Status::Malformed, 3, 0},  // overlong
        {"\xED\xA0\x80", Utf8Status::Malformed, 3, 0},  // a surrogate
        {"\xF4\x90\x80\x80", Utf8Status::Malformed, 4, 0},
        {"\x80", Utf8Status::Malformed, 1, 0},
    };
    for (const Case& c : cases) {
        Utf8Step step = DecodeUtf8(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size());
        EXPECT_EQ(step.Status, c.Status) << c.Bytes;
        EXPECT_EQ(step.Length, c.Length) << c.Bytes;
        if (c.Status == Utf8Status::Scalar) {
            EXPECT_EQ(step.Scalar, c.Scalar) << c.Bytes;
        }
    }
}

TEST(Cp437, EveryCodeRoundTripsThroughItsGlyph)
{
    for (int code = 1; code < 256; ++code) {
        uint8_t back = 0;
        ASSERT_TRUE(Cp437FromUnicode(Cp437ToUnicode(static_cast<uint8_t>(code)), &back)) << code;
        EXPECT_EQ(back, code);
    }
    uint8_t code = 0;
    EXPECT_FALSE(Cp437FromUnicode(0x20AC, &code));  // the euro sign came after the code page
    EXPECT_EQ(Cp437ShownAs(0x00), 0x20u);
    EXPECT_EQ(Cp437ShownAs(0xFF), 0x20u);
    EXPECT_EQ(Cp437ShownAs(0x01), 0x263Au);
}

TEST(Cursor, ShapesAsTheBiosScalesThem)
{
    struct Case {
        uint8_t Start, End;
        CursorLines Lines;
    };
    const Case cases[] = {
        {0x0D, 0x0E, {true, 13, 14}},  // the text mode's underline
        {0x06, 0x07, {true, 13, 14}},  // an 8-line underline, scaled
        {0x00, 0x07, {true, 0, 14}},
        {0x07, 0x07, {true, 14, 14}},  // one line keeps its line
        {0x00, 0x1F, {true, 0, 15}},
        {0x20, 0x00, {false, 0, 0}},   // hidden by bit 5
        {0x0E, 0x0D, {false, 13, 13}}, // start after end
    };
    for (const Case& c : cases) {
        CursorLines lines = CursorShape(c.Start, c.End);
        EXPECT_EQ(lines.Visible, c.Lines.Visible) << int(c.Start) << "," << int(c.End);
        if (c.Lines.Visible) {
            EXPECT_EQ(lines.First, c.Lines.First) << int(c.Start) << "," << int(c.End);
            EXPECT_EQ(lines.Last, c.Lines.Last) << int(c.Start) << "," << int(c.End);
        }
    }
}

}  // namespace
