// The window host's keyboard: SDL key presses and typed text turned into the codes a PC's
// BIOS gives for them.
#include <algorithm>
#include <cstddef>

#include "window.h"

namespace {

struct ScanPair {
    SDL_Scancode Sdl;
    uint8_t Pc;
};

// Keys without a character: the BIOS gives 0, then the scan code.
constexpr ScanPair Extended[] = {
    {SDL_SCANCODE_UP, 72},     {SDL_SCANCODE_DOWN, 80},     {SDL_SCANCODE_LEFT, 75},
    {SDL_SCANCODE_RIGHT, 77},  {SDL_SCANCODE_PAGEUP, 73},   {SDL_SCANCODE_PAGEDOWN, 81},
    {SDL_SCANCODE_HOME, 71},   {SDL_SCANCODE_END, 79},      {SDL_SCANCODE_INSERT, 82},
    {SDL_SCANCODE_DELETE, 83}, {SDL_SCANCODE_F1, 59},       {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},     {SDL_SCANCODE_F4, 62},       {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},     {SDL_SCANCODE_F7, 65},       {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},     {SDL_SCANCODE_F10, 68},      {SDL_SCANCODE_F11, 133},
    {SDL_SCANCODE_F12, 134},
};

// The keypad with NumLock off moves the cursor; with NumLock on its digits come as text.
constexpr ScanPair Keypad[] = {
    {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
};

// The scan codes of the typing keys (set 1, as the BIOS reports them).
constexpr ScanPair Typing[] = {
    {SDL_SCANCODE_ESCAPE, 1},   {SDL_SCANCODE_1, 2},         {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},        {SDL_SCANCODE_4, 5},         {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},        {SDL_SCANCODE_7, 8},         {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},       {SDL_SCANCODE_0, 11},        {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},  {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},       {SDL_SCANCODE_W, 17},        {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},       {SDL_SCANCODE_T, 20},        {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},       {SDL_SCANCODE_I, 23},        {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},       {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},  {SDL_SCANCODE_A, 30},        {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},       {SDL_SCANCODE_F, 33},        {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},       {SDL_SCANCODE_J, 36},        {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},       {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},   {SDL_SCANCODE_BACKSLASH, 43}, {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},       {SDL_SCANCODE_C, 46},        {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},       {SDL_SCANCODE_N, 49},        {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},   {SDL_SCANCODE_PERIOD, 52},   {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_SPACE, 57}, {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_5, 76},    {SDL_SCANCODE_KP_PLUS, 78},  {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_KP_DIVIDE, 53}, {SDL_SCANCODE_KP_ENTER, 28},
};

template <std::size_t N>
uint8_t Find(const ScanPair (&table)[N], SDL_Scancode scancode)
{
    for (const ScanPair& pair : table)
        if (pair.Sdl == scancode) return pair.Pc;
    return 0;
}

// Decodes one UTF-8 sequence at text; returns its length (0 at the end), or a malformed byte
// as one byte giving U+FFFD.
int DecodeUtf8(const unsigned char* text, uint32_t* codepoint)
{
    unsigned char lead = text[0];
    if (lead == 0) return 0;
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0) {
        *codepoint = 0xFFFD;
        return 1;
    }
    uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            *codepoint = 0xFFFD;
            return i;
        }
        value = value << 6 | (text[i] & 0x3F);
    }
    *codepoint = value;
    return length;
}

}  // namespace

uint8_t WindowScanOf(SDL_Scancode scancode) { return Find(Typing, scancode); }

WindowPress WindowKeyPress(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers, HostEvent* key)
{
    bool ctrl = modifiers & KMOD_CTRL, alt = modifiers & KMOD_ALT, shift = modifiers & KMOD_SHIFT;
    bool numLock = modifiers & KMOD_NUM;
    bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    if (alt && enter) return WindowPress::ToggleFullScreen;
    // Ctrl+C and Ctrl+Break both raise the break; the key itself never reaches the buffer.
    if (ctrl && (keycode == SDLK_c || scancode == SDL_SCANCODE_PAUSE)) return WindowPress::Break;
    *key = {HostEventKind::Key, 0, 0};
    if (uint8_t scan = Find(Extended, scancode)) {
        key->Scan = scan;
        return WindowPress::Key;
    }
    if (!numLock)
        if (uint8_t scan = Find(Keypad, scancode)) {
            key->Scan = scan;
            return WindowPress::Key;
        }
    key->Scan = WindowScanOf(scancode);
    switch (scancode) {
    case SDL_SCANCODE_ESCAPE: key->Char = 27; return WindowPress::Key;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: key->Char = 13; return WindowPress::Key;
    case SDL_SCANCODE_BACKSPACE: key->Char = 8; return WindowPress::Key;
    case SDL_SCANCODE_TAB: key->Char = shift ? 0 : 9; return WindowPress::Key;  // Shift+Tab: 0, 15
    default: break;
    }
    // Ctrl with a letter gives its control code (Ctrl+A is 1); no text comes for it.
    if (ctrl && !alt && keycode >= SDLK_a && keycode <= SDLK_z) {
        key->Char = static_cast<uint8_t>(keycode - SDLK_a + 1);
        return WindowPress::Key;
    }
    return WindowPress::Nothing;
}

int WindowTextToCp437(const char* utf8, uint8_t* codes, int capacity)
{
    const auto* text = reinterpret_cast<const unsigned char*>(utf8);
    int count = 0;
    uint32_t codepoint = 0;
    while (count < capacity) {
        int length = DecodeUtf8(text, &codepoint);
        if (length == 0) break;
        text += length;
        // Codes 00 and FF show blank; a typed space is 20h and a typed no-break space is FFh.
        for (int code = 1; code < 256; ++code)
            if (Pc->Cp437Unicode[code] == codepoint) {
                codes[count++] = static_cast<uint8_t>(code);
                break;
            }
    }
    return count;
}

int WindowWheelKeys(int notches, int waiting, HostEvent* keys, int capacity)
{
    // Up (scan 72) away from the user, Down (80) towards; none beyond what the PC can hold.
    int room = std::min(KeyBufferSize + KeyHoldSize - waiting, capacity);
    int count = std::max(0, std::min(notches < 0 ? -notches : notches, room));
    for (int i = 0; i < count; ++i) keys[i] = {HostEventKind::Key, 0, uint8_t(notches > 0 ? 72 : 80)};
    return count;
}
