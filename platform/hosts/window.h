// The window host's parts, shared by its files and driven directly by the tests: the key
// map, the picture's layout in the window, the drawing and the beep.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "../host.h"
#include "../pc_keys.h"

constexpr char WindowTitle[] = "Vosk Pelvane-Dorix #37";

// What an SDL key press means to the PC (PcKeyPress with SDL's scancode as the usage). Keys
// with a character are not taken here: their character comes as SDL_TEXTINPUT.
using WindowPress = PcPress;
WindowPress WindowKeyPress(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers, HostEvent* key);
uint8_t WindowScanOf(SDL_Scancode scancode);  // the PC scan code of a typing key; 0 if none
// The code-page-437 codes of the characters of a UTF-8 text, in order; characters the code
// page cannot show are left out. Returns how many codes were stored (at most capacity).
int WindowTextToCp437(const char* utf8, uint8_t* codes, int capacity);

// The 4:3 picture, letterboxed in the window's output, and the integer multiple of the
// source it is first scaled to (nearest neighbour) before the smooth step into the box.
struct WindowLayout {
    SDL_Rect Box;
    int ScaledW, ScaledH;
};
WindowLayout WindowLayoutFor(int outputW, int outputH, int sourceW, int sourceH);
// Both steps at once on the CPU into the box at `out` (0xRRGGBB, rows outPitchPixels apart),
// rewriting only the rows whose source changed since the last call, so `out` must still hold
// that call's result. False when no row changed; else the rows of the box that did.
bool WindowSharpScale(const uint32_t* source, int sourceW, int sourceH, const WindowLayout& layout, uint32_t* out,
                      int outPitchPixels, int* firstRow, int* lastRow);
void WindowScaleForget();  // the next call scales the whole picture

// The window (hidden and untitled until the way of drawing is chosen); false when none opens.
bool WindowOpen();
void WindowClose();
// How the picture is scaled: by a GPU renderer through a target texture, or by
// WindowSharpScale into the window's own pixels (without a graphics processor, far cheaper).
enum class WindowScaling : uint8_t { Targets, Cpu };
WindowScaling WindowScalingInUse();
void WindowUseScaling(WindowScaling scaling);  // tests draw both ways in one window
// Draws the machine as retrace `frame` shows it, without presenting.
void WindowDraw(int64_t frame);
void WindowPresentFrame();
void WindowInvalidate();   // resized or uncovered: the next drawing covers the whole window
void WindowDeviceReset();  // the renderer lost its textures
void WindowToggleFullScreen();
SDL_Renderer* WindowRenderer();      // null on the CPU path
SDL_Texture* WindowScaledTexture();  // the integer multiple of the last drawing, or null
SDL_Window* WindowHandle();

// The PC speaker's bell: a square wave of BellHz for BellMs, through SDL audio when a device
// exists. WindowAudioIdle closes the device some time after the last beep.
constexpr int BellHz = 800;
constexpr int BellMs = 150;
int WindowBellSamples(int16_t* samples, int capacity, int sampleRate);  // returns the count
void WindowAudioBeep(int64_t nowNs);
int64_t WindowAudioIdle(int64_t nowNs);  // the time it wants to be called again; HostForever if none
void WindowAudioClose();
