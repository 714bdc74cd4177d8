// The web host's keyboard: keys named by USB HID usage IDs, and the characters they type,
// turned into the codes a PC's BIOS gives for them.
#include <cstddef>

#include "../pc_tables.h"
#include "web.h"

namespace {

struct ScanPair {
    uint16_t Usage;
    uint8_t Pc;
};

// Keys without a character: the BIOS gives 0, then the scan code.
constexpr ScanPair Extended[] = {
    {0x52, 72}, {0x51, 80}, {0x50, 75}, {0x4F, 77},  // Up, Down, Left, Right
    {0x4B, 73}, {0x4E, 81}, {0x4A, 71}, {0x4D, 79},  // PgUp, PgDn, Home, End
    {0x49, 82}, {0x4C, 83},                          // Ins, Del
    {0x3A, 59}, {0x3B, 60}, {0x3C, 61}, {0x3D, 62}, {0x3E, 63}, {0x3F, 64},  // F1-F6
    {0x40, 65}, {0x41, 66}, {0x42, 67}, {0x43, 68}, {0x44, 133}, {0x45, 134},  // F7-F12
};

// The keypad with NumLock off moves the cursor; with NumLock on its digits are typed.
constexpr ScanPair Keypad[] = {
    {0x60, 72}, {0x5A, 80}, {0x5C, 75}, {0x5E, 77}, {0x61, 73},
    {0x5B, 81}, {0x5F, 71}, {0x59, 79}, {0x62, 82}, {0x63, 83},
};

// The scan codes of the typing keys (set 1, as the BIOS reports them).
constexpr ScanPair Typing[] = {
    {0x29, 1},  {0x1E, 2},  {0x1F, 3},  {0x20, 4},  {0x21, 5},  {0x22, 6},  {0x23, 7},  {0x24, 8},
    {0x25, 9},  {0x26, 10}, {0x27, 11}, {0x2D, 12}, {0x2E, 13}, {0x2A, 14}, {0x2B, 15}, {0x14, 16},
    {0x1A, 17}, {0x08, 18}, {0x15, 19}, {0x17, 20}, {0x1C, 21}, {0x18, 22}, {0x0C, 23}, {0x12, 24},
    {0x13, 25}, {0x2F, 26}, {0x30, 27}, {0x28, 28}, {0x04, 30}, {0x16, 31}, {0x07, 32}, {0x09, 33},
    {0x0A, 34}, {0x0B, 35}, {0x0D, 36}, {0x0E, 37}, {0x0F, 38}, {0x33, 39}, {0x34, 40}, {0x35, 41},
    {0x31, 43}, {0x1D, 44}, {0x1B, 45}, {0x06, 46}, {0x19, 47}, {0x05, 48}, {0x11, 49}, {0x10, 50},
    {0x36, 51}, {0x37, 52}, {0x38, 53}, {0x55, 55}, {0x2C, 57}, {0x56, 74}, {0x5D, 76}, {0x57, 78},
    {0x64, 86}, {0x54, 53}, {0x58, 28},
};

constexpr uint16_t Enter = 0x28, KeypadEnter = 0x58, Escape = 0x29, Backspace = 0x2A, Tab = 0x2B, Pause = 0x48;

template <std::size_t N>
uint8_t Find(const ScanPair (&table)[N], uint16_t usage)
{
    for (const ScanPair& pair : table)
        if (pair.Usage == usage) return pair.Pc;
    return 0;
}

// The code-page-437 code of a character, 0 when the code page cannot show it. Codes 00 and FF
// show blank: a typed space is 20h and a typed no-break space is FFh.
uint8_t Cp437Of(uint32_t codepoint)
{
    for (int code = 1; code < 256; ++code)
        if (Cp437Unicode[code] == codepoint) return static_cast<uint8_t>(code);
    return 0;
}

}  // namespace

WebPress WebKeyPress(uint16_t usage, uint8_t modifiers, uint32_t codepoint, HostEvent* key)
{
    bool ctrl = modifiers & WebCtrl, alt = modifiers & WebAlt, shift = modifiers & WebShift;
    bool enter = usage == Enter || usage == KeypadEnter;
    if (alt && enter) return WebPress::ToggleFullScreen;
    // Ctrl+C and Ctrl+Break both raise the break; the key itself never reaches the buffer.
    bool letterC = codepoint == 'c' || codepoint == 'C';
    if (ctrl && (letterC || usage == Pause)) return WebPress::Break;
    // Other shortcuts with Ctrl, Alt or the system key stay the browser's.
    if (ctrl || alt || (modifiers & WebMeta)) return WebPress::Nothing;
    *key = {HostEventKind::Key, 0, 0};
    if (uint8_t scan = Find(Extended, usage)) {
        key->Scan = scan;
        return WebPress::Key;
    }
    if (!(modifiers & WebNumLock))
        if (uint8_t scan = Find(Keypad, usage)) {
            key->Scan = scan;
            return WebPress::Key;
        }
    key->Scan = Find(Typing, usage);
    switch (usage) {
    case Escape: key->Char = 27; return WebPress::Key;
    case Enter:
    case KeypadEnter: key->Char = 13; return WebPress::Key;
    case Backspace: key->Char = 8; return WebPress::Key;
    case Tab: key->Char = shift ? 0 : 9; return WebPress::Key;  // Shift+Tab: 0, 15
    default: break;
    }
    if (codepoint == 0) return WebPress::Nothing;
    key->Char = Cp437Of(codepoint);
    return key->Char ? WebPress::Key : WebPress::Nothing;
}
