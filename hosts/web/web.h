// The web host's parts: what a key pressed in the page means to the PC (keys come as USB HID
// keyboard usage IDs, as the page's KeyboardEvent.code names them, with the character they
// type), and the text screen's rows sent to the page's text layer.
#pragma once
#include <cstdint>

#include "../../platform/host.h"
#include "../../platform/pc_keys.h"

// The web host's table of functions (web.cpp, Emscripten only).
extern const HostFunctions WebHost;

// The numbers the page's scripts and the module pass each other (the page takes them from
// here at build time: programs/page_protocol.cpp writes them as its table).
// The modifiers held with a key, one bit each (WebKeyDown's `modifiers`).
enum WebModifier : uint8_t { WebCtrl = 1, WebAlt = 2, WebShift = 4, WebNumLock = 8, WebMeta = 16 };
// What ended the program's wait (WebWait's answer).
enum WebWake : int { WebWokeAtDeadline = 0, WebWokeByInput = 1 };
constexpr int WebWaitUntilWoken = -1;  // WebWait's milliseconds: no timer, until input
// What the PC made of a key pressed in the page (WebKeyDown's answer): the browser keeps the
// keys it was not given.
enum WebKeyAnswer : int { WebKeyNotTaken = 0, WebKeyGiven = 1, WebKeyFullScreen = 2 };

// `codepoint` is KeyboardEvent.key when it is one character (0 otherwise); it becomes its
// code-page-437 code. Presses the browser should keep for its own shortcuts give Nothing.
PcPress WebKeyPress(uint16_t usage, uint8_t modifiers, uint32_t codepoint, HostEvent* key);

// The browser's names (KeyboardEvent.code) of the keys the PC has, each with its usage, for the
// page's table: "Code=usage" pairs separated by spaces. The page keeps no key numbers of its own.
const char* WebKeyCodes();

// Sends the page the rows of the text screen that changed since the last call (web_text.cpp);
// called with each picture drawn.
void WebMirrorText();

// The rectangle at x, y of w x h of a picture `width` pixels wide, from 0xRRGGBB in `rgb` to the
// bytes R, G, B, 255 the canvas takes, into the same place of `rgba` (web_pixels.cpp, built for
// speed where the rest of the page is built for size).
void WebRgbaRows(const uint32_t* rgb, uint32_t* rgba, int width, int x, int y, int w, int h);
