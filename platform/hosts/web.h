// The web host's parts: what a key pressed in the page means to the PC. Keys come as USB HID
// keyboard usage IDs (what the page's KeyboardEvent.code names) with the character they type.
#pragma once
#include <cstdint>

#include "../host.h"

enum WebModifier : uint8_t { WebCtrl = 1, WebAlt = 2, WebShift = 4, WebNumLock = 8, WebMeta = 16 };

enum class WebPress : uint8_t { Nothing, Key, Break, ToggleFullScreen };
// `codepoint` is the character the key types (0 for none); it becomes its code-page-437 code.
WebPress WebKeyPress(uint16_t usage, uint8_t modifiers, uint32_t codepoint, HostEvent* key);
