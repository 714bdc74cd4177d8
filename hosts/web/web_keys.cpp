// The web host's keyboard: a browser's key press, named by its USB HID usage and the character
// it types, through the PC keyboard's one decision (platform/pc_keys.h) and code page 437.
#include "../../platform/cp437.h"
#include "web.h"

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
