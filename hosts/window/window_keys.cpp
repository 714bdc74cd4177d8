// The window host's keyboard: SDL key presses and typed text handed to the PC keyboard's
// tables (platform/pc_keys.h), which are keyed by the USB usages SDL's scancodes are.
#include <algorithm>
#include <cstring>

#include "../../platform/pc_keys.h"
#include "../../platform/utf8.h"
#include "window.h"

// SDL numbers its scancodes by USB HID usage; the tables rely on it.
static_assert(SDL_SCANCODE_A == Usage::Letter('a') && SDL_SCANCODE_Z == Usage::Letter('z'));
static_assert(SDL_SCANCODE_1 == Usage::Digit(1) && SDL_SCANCODE_0 == Usage::Digit(0));
static_assert(SDL_SCANCODE_RETURN == Usage::Enter && SDL_SCANCODE_SPACE == Usage::Space && SDL_SCANCODE_SLASH == Usage::Slash);
static_assert(SDL_SCANCODE_F1 == Usage::Function(1) && SDL_SCANCODE_F12 == Usage::Function(12) && SDL_SCANCODE_PAUSE == Usage::Pause);
static_assert(SDL_SCANCODE_INSERT == Usage::Insert && SDL_SCANCODE_UP == Usage::Up);
static_assert(SDL_SCANCODE_KP_DIVIDE == Usage::KeypadDivide && SDL_SCANCODE_KP_1 == Usage::Keypad(1) &&
              SDL_SCANCODE_KP_0 == Usage::Keypad(0) && SDL_SCANCODE_KP_PERIOD == Usage::KeypadPeriod);
static_assert(SDL_SCANCODE_NONUSBACKSLASH == Usage::NonUsBackslash);

uint8_t WindowScanOf(SDL_Scancode scancode) { return Pc->ScanOfUsage(static_cast<uint16_t>(scancode)); }

PcPress WindowKeyPress(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers, HostEvent* key)
{
    char letter = keycode >= SDLK_a && keycode <= SDLK_z ? static_cast<char>(keycode) : 0;
    return Pc->KeyPress(static_cast<uint16_t>(scancode), letter, modifiers & KMOD_CTRL, modifiers & KMOD_ALT,
                      modifiers & KMOD_SHIFT, modifiers & KMOD_NUM, key);
}

int WindowTextToCp437(const char* utf8, uint8_t* codes, int capacity)
{
    const auto* text = reinterpret_cast<const uint8_t*>(utf8);
    std::size_t left = std::strlen(utf8);
    int count = 0;
    while (count < capacity && left > 0) {
        Utf8Step step = DecodeUtf8(text, left);
        if (step.Status == Utf8Status::Incomplete) break;  // SDL cut a character short: drop it
        // Codes 00 and FF show blank; a typed space is 20h and a typed no-break space is FFh.
        if (step.Status == Utf8Status::Scalar && Pc->Cp437FromUnicode(step.Scalar, &codes[count])) ++count;
        text += step.Length;
        left -= step.Length;
    }
    return count;
}
