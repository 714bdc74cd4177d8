// The PC keyboard's tables, keyed by USB HID usage, and the one decision of what a key press
// gives the PC (the window host and the browser host both ask here).
#include "pc_keys.h"

#include <cstddef>

namespace {

// Turns a key's usage into what the PC receives, by linear search through constant tables.
// PcKeyPress decides in a fixed order: the combinations that are no key for the PC, function keys,
// cursor keys, the keypad, then keys with a fixed character and Ctrl with a letter. Whatever is
// left gives Nothing, and its scan code is had from PcScanOfUsage. PcKeyByName is a separate path,
// from a script's name straight to a finished key. No state is kept between calls.
struct ScanPair {
    uint16_t Usage;
    uint8_t Pc;
};

// Keys without a character besides F1..F12: the BIOS gives 0, then the scan code.
constexpr ScanPair Extended[] = {
    {Usage::Up, ScanUp},        {Usage::Down, ScanDown},    {Usage::Left, ScanLeft},
    {Usage::Right, ScanRight},  {Usage::PageUp, ScanPgUp},  {Usage::PageDown, ScanPgDn},
    {Usage::Home, ScanHome},    {Usage::End, ScanEnd},      {Usage::Insert, ScanIns},
    {Usage::Delete, ScanDel},
};

// The keypad with NumLock off moves the cursor; with NumLock on its digits come as text.
constexpr ScanPair Keypad[] = {
    {Usage::Keypad(8), ScanUp},      {Usage::Keypad(2), ScanDown},  {Usage::Keypad(4), ScanLeft},
    {Usage::Keypad(6), ScanRight},   {Usage::Keypad(9), ScanPgUp},  {Usage::Keypad(3), ScanPgDn},
    {Usage::Keypad(7), ScanHome},    {Usage::Keypad(1), ScanEnd},   {Usage::Keypad(0), ScanIns},
    {Usage::KeypadPeriod, ScanDel},
};

// The scan codes of the typing keys (set 1, as the BIOS reports them).
constexpr ScanPair Typing[] = {
    {Usage::Escape, ScanEsc},         {Usage::Digit(1), 2},               {Usage::Digit(2), 3},
    {Usage::Digit(3), 4},             {Usage::Digit(4), 5},               {Usage::Digit(5), 6},
    {Usage::Digit(6), 7},             {Usage::Digit(7), 8},               {Usage::Digit(8), 9},
    {Usage::Digit(9), 10},            {Usage::Digit(0), 11},              {Usage::Minus, 12},
    {Usage::Equals, 13},              {Usage::Backspace, ScanBackspace},  {Usage::Tab, ScanTab},
    {Usage::Letter('q'), 16},         {Usage::Letter('w'), 17},           {Usage::Letter('e'), 18},
    {Usage::Letter('r'), 19},         {Usage::Letter('t'), 20},           {Usage::Letter('y'), 21},
    {Usage::Letter('u'), 22},         {Usage::Letter('i'), 23},           {Usage::Letter('o'), 24},
    {Usage::Letter('p'), 25},         {Usage::LeftBracket, 26},           {Usage::RightBracket, 27},
    {Usage::Enter, ScanEnter},        {Usage::Letter('a'), 30},           {Usage::Letter('s'), 31},
    {Usage::Letter('d'), 32},         {Usage::Letter('f'), 33},           {Usage::Letter('g'), 34},
    {Usage::Letter('h'), 35},         {Usage::Letter('j'), 36},           {Usage::Letter('k'), 37},
    {Usage::Letter('l'), 38},         {Usage::Semicolon, 39},             {Usage::Apostrophe, 40},
    {Usage::Grave, 41},               {Usage::Backslash, 43},             {Usage::Letter('z'), 44},
    {Usage::Letter('x'), 45},         {Usage::Letter('c'), 46},           {Usage::Letter('v'), 47},
    {Usage::Letter('b'), 48},         {Usage::Letter('n'), 49},           {Usage::Letter('m'), 50},
    {Usage::Comma, 51},               {Usage::Period, 52},                {Usage::Slash, 53},
    {Usage::KeypadMultiply, 55},      {Usage::Space, ScanSpace},          {Usage::KeypadMinus, 74},
    {Usage::Keypad(5), ScanKeypad5},  {Usage::KeypadPlus, 78},            {Usage::NonUsBackslash, 86},
    {Usage::KeypadDivide, 53},        {Usage::KeypadEnter, ScanEnter},
};

struct NamedKey {
    const char* Name;
    PcKey Key;
};

// No two names are equal without regard to case, so the order of the entries does not matter.
// ShiftTab differs from Tab only in its character, 0 instead of 9; both have scan code 15.
constexpr NamedKey NamedKeys[] = {
    {"Esc", PcKeys::Esc},   {"Enter", PcKeys::Enter}, {"Tab", PcKeys::Tab},   {"Backspace", PcKeys::Backspace},
    {"Up", PcKeys::Up},     {"Down", PcKeys::Down},   {"Left", PcKeys::Left}, {"Right", PcKeys::Right},
    {"PgUp", PcKeys::PgUp}, {"PgDn", PcKeys::PgDn},   {"Home", PcKeys::Home}, {"End", PcKeys::End},
    {"Ins", PcKeys::Ins},   {"Del", PcKeys::Del},     {"ShiftTab", PcKeys::ShiftTab},
    {"F1", PcKeys::Function(1)},   {"F2", PcKeys::Function(2)},   {"F3", PcKeys::Function(3)},
    {"F4", PcKeys::Function(4)},   {"F5", PcKeys::Function(5)},   {"F6", PcKeys::Function(6)},
    {"F7", PcKeys::Function(7)},   {"F8", PcKeys::Function(8)},   {"F9", PcKeys::Function(9)},
    {"F10", PcKeys::Function(10)}, {"F11", PcKeys::Function(11)}, {"F12", PcKeys::Function(12)},
};

// Folds only A to Z, whatever the locale, so "pgup" matches "PgUp". The lengths are compared first
// because the loop indexes both texts up to the size of a.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

// The result 0 means not found, so no table may hold 0 as a scan code.
template <std::size_t N>
uint8_t Find(const ScanPair (&table)[N], uint16_t usage)
{
    for (const ScanPair& pair : table)
        if (pair.Usage == usage) return pair.Pc;
    return 0;
}

}  // namespace

// Keys may share a code: slash and the keypad's divide both give 53, so a scan code cannot be
// turned back into one usage.
uint8_t PcScanOfUsage(uint16_t usage) { return Find(Typing, usage); }

// Leaves *key untouched when no name matches.
bool PcKeyByName(std::string_view name, PcKey* key)
{
    for (const NamedKey& named : NamedKeys)
        if (EqualNoCase(name, named.Name)) {
            *key = named.Key;
            return true;
        }
    return false;
}

// ToggleFullScreen and Break return before *key is written and leave it as it was. Nothing comes
// after the write, so *key then holds character 0 and the typing scan code, and must not be
// delivered as a key.
PcPress PcKeyPress(uint16_t usage, char letter, bool ctrl, bool alt, bool shift, bool numLock, HostEvent* key)
{
    bool enter = usage == Usage::Enter || usage == Usage::KeypadEnter;
    if (alt && enter) return PcPress::ToggleFullScreen;
    // Ctrl+C and Ctrl+Break both raise the break; the key itself never reaches the buffer.
    if (ctrl && (letter == 'c' || usage == Usage::Pause)) return PcPress::Break;
    *key = {HostEventKind::Key, 0, 0};
    if (usage >= Usage::Function(1) && usage <= Usage::Function(12)) {
        // For F11 the usage is 44h and F1's is 3Ah, so n is 11 and the code 133; the codes do not
        // run on from F10's 68.
        key->Scan = ScanOfFunctionKey(usage - Usage::Function(1) + 1);
        return PcPress::Key;
    }
    if (uint8_t scan = Find(Extended, usage)) {
        key->Scan = scan;
        return PcPress::Key;
    }
    // With NumLock on, keypad 8 falls through to the end: Typing does not list it, so its scan
    // code is 0 and the result Nothing.
    if (!numLock)
        if (uint8_t scan = Find(Keypad, usage)) {
            key->Scan = scan;
            return PcPress::Key;
        }
    // Set before the switch because the fixed characters and the control codes below both go with
    // it.
    key->Scan = PcScanOfUsage(usage);
    switch (usage) {
    case Usage::Escape: key->Char = 27; return PcPress::Key;
    case Usage::Enter:
    case Usage::KeypadEnter: key->Char = 13; return PcPress::Key;
    case Usage::Backspace: key->Char = 8; return PcPress::Key;
    case Usage::Tab: key->Char = shift ? 0 : 9; return PcPress::Key;  // Shift+Tab: 0, 15
    default: break;
    }
    // Ctrl with a letter gives its control code (Ctrl+A is 1); no text comes for it.
    if (ctrl && !alt && letter >= 'a' && letter <= 'z') {
        key->Char = static_cast<uint8_t>(letter - 'a' + 1);
        return PcPress::Key;
    }
    return PcPress::Nothing;
}
