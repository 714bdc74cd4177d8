// The window host's parts, shared by its files and driven directly by the tests: the key
// map, the picture's layout in the window, the drawing and the beep.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "../../platform/host.h"
#include "../../platform/host_overlay.h"
#include "../../platform/pc_keys.h"
#include "window_module.h"

constexpr char WindowTitle[] = "Vosk Pelvane-Dorix #37";

// The emulated PC the window shows, as the program handed it over (Pelvan37WindowHost).
extern const WindowPc* Pc;

// What an SDL key press means to the PC (PcKeyPress with SDL's scancode as the usage). Keys
// with a character are not taken here: their character comes as SDL_TEXTINPUT.
PcPress WindowKeyPress(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers, HostEvent* key);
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
// rewriting only the pixels whose source changed since the last call, so `out` must still hold
// that call's result. False when no row changed; else the rows of the box that did. The caller
// may say which blocks of WindowScaleBlock source pixels changed (`changedBlocks`, one flag a
// block, WindowScaleBlocks(sourceW) a row); else the source is compared with the last call's.
constexpr int WindowScaleBlock = 16;
constexpr int WindowScaleBlocks(int sourceW) { return (sourceW + WindowScaleBlock - 1) / WindowScaleBlock; }
bool WindowSharpScale(const uint32_t* source, int sourceW, int sourceH, const WindowLayout& layout, uint32_t* out,
                      int outPitchPixels, int* firstRow, int* lastRow, const uint8_t* changedBlocks = nullptr);
void WindowScaleForget();  // the next call scales the whole picture

// Copy: a drag with the left button over the text screen selects cells in reading order.
// Press, move and release take window coordinates and return true when the picture changed;
// releasing after a drag copies the cells' text to the clipboard and the primary selection.
bool WindowSelectPress(int x, int y);
bool WindowSelectMove(int x, int y);
bool WindowSelectRelease(int x, int y);
// Inverts the selected cells of cell row `row` in the text screen's 720x400 dots, after the row
// is rendered; a selection the text has changed under since (a new page) is dropped first.
void WindowSelectOverlay(uint32_t* dots, int row);
// Inverts cells first..last (row * 80 + column) in the text screen's 720x400 dots.
void WindowInvertCells(uint32_t* dots, int first, int last);

// The reading aids' overlay, drawn from the next drawing on (null: none): the prompt over the
// status row, the help box, the mark inverted. WindowOverlayScreen is the text screen to render
// (the PC's, or a copy with the overlay laid over it); WindowOverlayMark inverts the mark's cells
// of cell row `row` after that row is rendered; the prompt's cursor blinks.
void WindowOverlaySet(const HostOverlay* overlay);
const PcMachine& WindowOverlayScreen();
void WindowOverlayMark(uint32_t* dots, int row);
bool WindowOverlayBlinks();

// The text of cells first..last (row * 80 + column, either order), each row's trailing blanks
// left out, rows ended by LF between them; shownAs gives each code's Unicode glyph.
std::string WindowCellsText(const TextCell (&text)[TextRows][TextColumns], int first, int last,
                            void (*cp437Utf8)(std::string&, const uint8_t*, std::size_t, Cp437As));

// Before SDL's first call: the environment's variables that name code for SDL or the libraries
// under it to load are cleared, with one line on standard error naming those that were set;
// without a session bus, D-Bus is given an address that starts none.
void WindowClearLoaders();

// The window's first place in the display's usable area (panels left out) with room for the
// window manager's frame around it: 1440x1080 or 960x720 where that fits, else the largest 4:3
// size that does (not below 320x240), centred; x and y are the frame's top left, where a window
// manager puts it when the window asks for that place.
struct WindowFrame {
    int Top, Left, Bottom, Right;
};
SDL_Rect WindowFirstPlace(const SDL_Rect& usable, const WindowFrame& frame);
// The window icon: the issue's own, as the desktop entry names it, drawn at build time by
// tools/icon (WindowIconSize square, RGBA rows top down).
void WindowSetIcon(SDL_Window* window);
extern const int WindowIconSize;
extern const uint8_t WindowIconRgba[];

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

// The PC speaker's beep (platform/speaker.h), through SDL audio when a device exists.
// WindowAudioIdle closes the device some time after the last beep.
void WindowAudioBeep(int64_t nowNs);
int64_t WindowAudioIdle(int64_t nowNs);  // the time it wants to be called again; HostForever if none
void WindowAudioClose();

// The displays: whether the X server named by `display`, read as the X library reads the name,
// answers a connection set-up within timeoutMs (Unreachable: nothing takes the connection, or
// the X library would refuse the name at once; Refused: a name the X library would take but
// this host does not follow).
enum class WindowDisplayAnswer : uint8_t { Yes, Unreachable, Silent, Refused };
WindowDisplayAnswer WindowDisplayAnswers(const char* display, int timeoutMs);
// The same for the Wayland compositor listening at `socketPath`: a sync request answered.
WindowDisplayAnswer WindowWaylandAnswers(const std::string& socketPath, int timeoutMs);
// SIGINT (the break key), SIGTERM and SIGHUP stay the program's while the window is up; each
// ends a sleep through the wake pipe (core/wake.h). A run still going a few seconds after one
// of them is stuck in a display that stopped answering, and ends the way the signal would.
bool WindowSignalsTake();
void WindowSignalsGive();
bool WindowTakeBreakSignal();  // a SIGINT came since the last call
int WindowEndSignal();         // the SIGTERM or SIGHUP that came, or 0
[[noreturn]] void WindowEndBySignal(int sig);

// The X connection under SDL's window, slept on and flushed directly: its descriptor, or -1
// on another video driver (null forgets it); what the X library holds unread; a flush.
int WindowX11Connect(SDL_Window* window);
int WindowX11Fd();
// No window manager looks after the window (none that answers for full screen): the window
// host moves and sizes it itself then. False on other video drivers.
bool WindowX11Unmanaged();
// The window was destroyed by another client (its errors are taken as expected from then on).
bool WindowX11Gone();
// The connection to the display is lost: the reason in one line, held output written, and the
// run ends with 255, as when the window is closed. Called by the X library; never returns.
[[noreturn]] void WindowDisplayLost();
int WindowX11Queued();
void WindowX11Flush();
// The CPU path's pixels (0xRRGGBB, rows w apart) in memory the X server reads; false when the
// display cannot share memory (SDL's window surface is used then). `fresh`: a new canvas, to be
// drawn whole. WindowX11Put sends a part of it without waiting; the next WindowX11Canvas waits
// for the server to have taken it.
bool WindowX11Draws();
bool WindowX11Canvas(int w, int h, uint32_t** pixels, bool* fresh);
void WindowX11Put(const SDL_Rect& rect);
bool WindowX11PutInFlight();

// The Host functions of the window, bound by the module's table (and by the tests directly).
// WindowShutDown closes the window and gives SDL and the signals back, as Exit does before it
// ends the process.
bool HostWindowStart();
void WindowShutDown();
void HostWindowPresent();
bool HostWindowPollInput(HostEvent* event);
int64_t HostWindowNow();
bool HostWindowInterruptPending();
void HostWindowSleepUntil(int64_t deadlineNs);
void HostWindowBell();
void HostWindowWriteStdout(uint8_t character);
void HostWindowNote(const char* text);
void HostWindowOverlay(const HostOverlay* overlay);
[[noreturn]] void HostWindowExit(int exitCode, EndKind kind);
