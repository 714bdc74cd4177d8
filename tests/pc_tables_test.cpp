// The PC tables every host shares: the key press decision by USB usage, the UTF-8 decoder,
// code page 437 both ways and the BIOS cursor shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/cp437.h"
#include "../platform/machine.h"
#include "../platform/pc_keys.h"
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
