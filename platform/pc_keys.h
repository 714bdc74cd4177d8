// The PC keyboard: the scan codes the BIOS reports (set 1), and what a press of a key of a
// modern keyboard, named by its USB HID usage ID (page 07h), gives the PC. Every host maps
// its own key events through here; SDL's scancodes and a browser's KeyboardEvent.code name
// the same usages.
#pragma once
#include <cstdint>
#include <string_view>

#include "host.h"

// Scan codes of the keys the program and the hosts name (the BIOS gives 0, then the scan
// code, for keys without a character).
constexpr uint8_t ScanEsc = 1, ScanBackspace = 14, ScanTab = 15, ScanEnter = 28, ScanSpace = 57;
constexpr uint8_t ScanCtrlAt = 3;  // Ctrl+@ (Ctrl+2): character 0 with scan code 3
constexpr uint8_t ScanF1 = 59, ScanF10 = 68, ScanF11 = 133, ScanF12 = 134;
constexpr uint8_t ScanHome = 71, ScanUp = 72, ScanPgUp = 73, ScanLeft = 75, ScanKeypad5 = 76;
constexpr uint8_t ScanRight = 77, ScanEnd = 79, ScanDown = 80, ScanPgDn = 81, ScanIns = 82, ScanDel = 83;

// F1..F12 as scan codes; 0 outside 1..12.
constexpr uint8_t ScanOfFunctionKey(int n)
{
    return n >= 1 && n <= 10 ? static_cast<uint8_t>(ScanF1 + n - 1) : n == 11 ? ScanF11 : n == 12 ? ScanF12 : 0;
}

// A key as the BIOS hands it to the program: its character, or 0 and then its scan code.
struct PcKey {
    uint8_t Char, Scan;
};
// The keys the hosts, the simulator's script and the tests name.
namespace PcKeys {
constexpr PcKey Esc{27, ScanEsc}, Enter{13, ScanEnter}, Tab{9, ScanTab}, Backspace{8, ScanBackspace};
constexpr PcKey ShiftTab{0, ScanTab}, Up{0, ScanUp}, Down{0, ScanDown}, Left{0, ScanLeft}, Right{0, ScanRight};
constexpr PcKey PgUp{0, ScanPgUp}, PgDn{0, ScanPgDn}, Home{0, ScanHome}, End{0, ScanEnd}, Ins{0, ScanIns}, Del{0, ScanDel};
constexpr PcKey Function(int n) { return {0, ScanOfFunctionKey(n)}; }  // {0, 0} outside F1..F12
constexpr PcKey Character(uint8_t c) { return {c, 0}; }
}  // namespace PcKeys

// The keys by the names a script writes (Esc Enter Tab Backspace Up Down Left Right PgUp PgDn
// Home End Ins Del ShiftTab F1..F12), without regard to case; false for another name.
bool PcKeyByName(std::string_view name, PcKey* key);

// USB HID keyboard usages (page 07h) the PC has a key for.
namespace Usage {
constexpr uint16_t Letter(char c) { return static_cast<uint16_t>(0x04 + (c - 'a')); }      // 'a'..'z'
constexpr uint16_t Digit(int d) { return static_cast<uint16_t>(d == 0 ? 0x27 : 0x1D + d); }  // above the letters
constexpr uint16_t Function(int n) { return static_cast<uint16_t>(0x39 + n); }               // F1..F12
constexpr uint16_t Keypad(int d) { return static_cast<uint16_t>(d == 0 ? 0x62 : 0x58 + d); } // keypad digits
constexpr uint16_t Enter = 0x28, Escape = 0x29, Backspace = 0x2A, Tab = 0x2B, Space = 0x2C;
constexpr uint16_t Minus = 0x2D, Equals = 0x2E, LeftBracket = 0x2F, RightBracket = 0x30, Backslash = 0x31;
constexpr uint16_t Semicolon = 0x33, Apostrophe = 0x34, Grave = 0x35, Comma = 0x36, Period = 0x37, Slash = 0x38;
constexpr uint16_t Pause = 0x48;
constexpr uint16_t Insert = 0x49, Home = 0x4A, PageUp = 0x4B, Delete = 0x4C, End = 0x4D, PageDown = 0x4E;
constexpr uint16_t Right = 0x4F, Left = 0x50, Down = 0x51, Up = 0x52;
constexpr uint16_t KeypadDivide = 0x54, KeypadMultiply = 0x55, KeypadMinus = 0x56, KeypadPlus = 0x57;
constexpr uint16_t KeypadEnter = 0x58, KeypadPeriod = 0x63;
constexpr uint16_t NonUsBackslash = 0x64;
}  // namespace Usage

// The scan code of a typing key (a key that also gives text); 0 if the PC has none for it.
uint8_t PcScanOfUsage(uint16_t usage);

// What a key press means to the PC. Keys whose character comes as the host's text input give
// Nothing here, so that a key is never delivered twice; the host then takes the scan code from
// PcScanOfUsage for the text that follows.
enum class PcPress : uint8_t { Nothing, Key, Break, ToggleFullScreen };
// `letter` is the lower-case letter the keyboard's layout puts on the key ('a'..'z'), else 0:
// Ctrl with a letter follows the layout, as the letter's control code does.
PcPress PcKeyPress(uint16_t usage, char letter, bool ctrl, bool alt, bool shift, bool numLock, HostEvent* key);
