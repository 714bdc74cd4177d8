// The web host's keyboard: a browser's key press, named by its USB HID usage and the character
// it types, through the PC keyboard's one decision (platform/pc_keys.h) and code page 437.
#include <string>

#include "../../platform/cp437.h"
#include "web.h"

namespace {

struct BrowserCode {
    const char* Code;
    uint16_t Usage;
};

// The keys the browser names otherwise than by a letter, digit or number.
constexpr BrowserCode Named[] = {
    {"Enter", Usage::Enter},         {"Escape", Usage::Escape},         {"Backspace", Usage::Backspace},
    {"Tab", Usage::Tab},             {"Space", Usage::Space},           {"Minus", Usage::Minus},
    {"Equal", Usage::Equals},        {"BracketLeft", Usage::LeftBracket}, {"BracketRight", Usage::RightBracket},
    {"Backslash", Usage::Backslash}, {"Semicolon", Usage::Semicolon},   {"Quote", Usage::Apostrophe},
    {"Backquote", Usage::Grave},     {"Comma", Usage::Comma},           {"Period", Usage::Period},
    {"Slash", Usage::Slash},         {"Pause", Usage::Pause},           {"Insert", Usage::Insert},
    {"Home", Usage::Home},           {"PageUp", Usage::PageUp},         {"Delete", Usage::Delete},
    {"End", Usage::End},             {"PageDown", Usage::PageDown},     {"ArrowRight", Usage::Right},
    {"ArrowLeft", Usage::Left},      {"ArrowDown", Usage::Down},        {"ArrowUp", Usage::Up},
    {"NumpadDivide", Usage::KeypadDivide}, {"NumpadMultiply", Usage::KeypadMultiply},
    {"NumpadSubtract", Usage::KeypadMinus}, {"NumpadAdd", Usage::KeypadPlus}, {"NumpadEnter", Usage::KeypadEnter},
    {"NumpadDecimal", Usage::KeypadPeriod}, {"IntlBackslash", Usage::NonUsBackslash},
};

}  // namespace

const char* WebKeyCodes()
{
    static const std::string list = [] {
        std::string s;
        auto add = [&s](const std::string& code, uint16_t usage) { s += (s.empty() ? "" : " ") + code + "=" + std::to_string(usage); };
        for (const BrowserCode& named : Named) add(named.Code, named.Usage);
        for (char c = 'a'; c <= 'z'; ++c) add(std::string("Key") + static_cast<char>(c - 'a' + 'A'), Usage::Letter(c));
        for (int d = 0; d <= 9; ++d) {
            add("Digit" + std::to_string(d), Usage::Digit(d));
            add("Numpad" + std::to_string(d), Usage::Keypad(d));
        }
        for (int n = 1; n <= 12; ++n) add("F" + std::to_string(n), Usage::Function(n));
        return s;
    }();
    return list.c_str();
}

PcPress WebKeyPress(uint16_t usage, uint8_t modifiers, uint32_t codepoint, HostEvent* key)
{
    bool ctrl = modifiers & WebCtrl, alt = modifiers & WebAlt, shift = modifiers & WebShift;
    // The letter the keyboard's layout puts on the key, as KeyboardEvent.key names it.
    char letter = codepoint >= 'a' && codepoint <= 'z' ? static_cast<char>(codepoint)
                  : codepoint >= 'A' && codepoint <= 'Z' ? static_cast<char>(codepoint - 'A' + 'a')
                                                          : 0;
    *key = {HostEventKind::Key, 0, 0};
    PcPress press = PcKeyPress(usage, letter, ctrl, alt, shift, modifiers & WebNumLock, key);
    if (press == PcPress::Break || press == PcPress::ToggleFullScreen) return press;
    // The system key's combinations, and Ctrl or Alt with a typing key, stay the browser's
    // shortcuts (new tab, find, reload...); only Ctrl+C is taken, as Ctrl-Break.
    if (modifiers & WebMeta) return PcPress::Nothing;
    if (press == PcPress::Key) {
        bool controlCode = ctrl && letter && key->Char == letter - 'a' + 1;
        return controlCode ? PcPress::Nothing : PcPress::Key;
    }
    // A typing key: the browser gives its character with the press itself.
    uint8_t code = 0;
    if (ctrl || alt || codepoint == 0 || !Cp437FromUnicode(codepoint, &code)) return PcPress::Nothing;
    *key = {HostEventKind::Key, code, PcScanOfUsage(usage)};
    return PcPress::Key;
}
