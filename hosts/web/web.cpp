// The web host: the emulated PC's monitor in a page's canvas, through Emscripten. The program's
// waits yield to the browser (Asyncify), pictures go out on animation frames, and while the
// program waits for a key with nothing left to show, nothing runs: no timer, no frame.
#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "../../platform/host.h"
#include "../../platform/machine.h"
#include "../../platform/cp437.h"
#include "../../platform/dos.h"
#include "../../platform/screen_copy.h"
#include "../../platform/utf8.h"
#include "../../platform/vga_render.h"
#include "../aids/typed_keys.h"
#include "web.h"

// The page's side (library.js): WebWait and WebHold yield to the browser.
extern "C" {
int WebWait(double milliseconds);  // -1: until input or a frame
void WebRequestFrame();
void WebShow(const uint8_t* rgba, int width, int height);
void WebBell();
void WebEnd(int exitCode, int kind, const char* utf8, int length);
void WebHold();
}

namespace {

constexpr int64_t NsPerMs = 1000000;
enum WakeReason { WokeAtDeadline = 0, WokeByInput = 1, WokeForFrame = 2 };

double StartMs = 0;
ScreenCopy Shown;     // the picture on the canvas now
bool ShownBlinkOn = false;
std::deque<HostEvent> Input;  // keys the keyboard buffer has not taken yet
uint64_t Arrivals = 0;
std::string HeldStdout;
int64_t BannerSteps = 0;  // sleeps that ended at a retrace start in mode 13h: column steps
std::vector<uint32_t> Dots(TextDotsWide * TextDotsHigh);
std::vector<uint32_t> Rgba(TextDotsWide * TextDotsHigh);  // bytes R, G, B, A as the canvas takes them

int64_t FrameAt(int64_t now) { return std::max<int64_t>(0, RetraceIndexAt(now)); }
bool BlinkOnIn(int64_t frame) { return (frame / 16) % 2 == 0; }  // 16 frames on, 16 off

// Whether the picture depends on the blink phase: a visible cursor or a blinking cell.
bool BlinkMatters()
{
    if (Machine.VideoMode == VideoModeGraphics) return false;
    if (CursorShape(Machine.CursorStart, Machine.CursorEnd).Visible) return true;
    for (const auto& row : Machine.Text)
        for (const TextCell& cell : row)
            if (cell.Attr & 0x80) return true;
    return false;
}

int64_t NextBlinkEdgeNs(int64_t now) { return RetraceStartNs((FrameAt(now) / 16 + 1) * 16); }

bool Changed(int64_t now)
{
    if (BlinkMatters() && ShownBlinkOn != BlinkOnIn(FrameAt(now))) return true;
    return !ScreenCopyMatches(Shown);
}

constexpr uint32_t ToRgba(uint32_t rgb)  // 0xRRGGBB to the bytes R, G, B, 255 in memory
{
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// Draws what the VGA sends to the monitor in retrace `frame`: text as 720x400 dots, mode 13h
// with each pixel doubled both ways to 640x400, as the simulator's pictures are.
void Draw(int64_t frame)
{
    int width = TextDotsWide;
    if (Machine.VideoMode == VideoModeGraphics) {
        width = 2 * GraphicsWidth;
        VgaRenderGraphics(Machine, FrameBuffer, Dots.data());
        for (int y = 0; y < GraphicsHeight; ++y) {
            uint32_t* out = Rgba.data() + 2 * y * width;
            for (int x = 0; x < GraphicsWidth; ++x) out[2 * x] = out[2 * x + 1] = ToRgba(Dots[y * GraphicsWidth + x]);
            std::memcpy(out + width, out, sizeof(uint32_t) * width);
        }
    } else {
        VgaRenderText(Machine, frame, Dots.data());
        std::transform(Dots.begin(), Dots.end(), Rgba.begin(), ToRgba);
    }
    WebShow(reinterpret_cast<const uint8_t*>(Rgba.data()), width, TextDotsHigh);
    WebMirrorText();
    ScreenCopyTake(Shown);
    ShownBlinkOn = BlinkOnIn(frame);
}

// A changed picture waits for the browser's next animation frame.
void Present(int64_t now)
{
    if (Changed(now)) WebRequestFrame();
}

void Deliver(HostEvent event)
{
    // Ctrl-Break throws away every waiting key, so it goes ahead of the backlog.
    if (event.Kind == HostEventKind::Break) Input.clear();
    Input.push_back(event);
    ++Arrivals;
}

}  // namespace

// Called by the page for every key pressed on the canvas: 0 when the PC does not take it (the
// browser may act on it), 1 when it did, 2 for the full-screen toggle.
extern "C" EMSCRIPTEN_KEEPALIVE int WebKeyDown(int usage, int modifiers, int codepoint)
{
    HostEvent key{};
    switch (WebKeyPress(static_cast<uint16_t>(usage), static_cast<uint8_t>(modifiers), static_cast<uint32_t>(codepoint), &key)) {
    case PcPress::Key: Deliver(key); return 1;
    case PcPress::Break: Deliver({HostEventKind::Break, 0, 0}); return 1;
    case PcPress::ToggleFullScreen: return 2;
    case PcPress::Nothing: break;
    }
    return 0;
}

void WebInputArrived() { ++Arrivals; }

// The wheel moves like the cursor keys: one Up or Down for each notch.
extern "C" EMSCRIPTEN_KEEPALIVE void WebWheel(int notches)
{
    for (; notches < 0; ++notches) Deliver({HostEventKind::Key, 0, ScanUp});
    for (; notches > 0; --notches) Deliver({HostEventKind::Key, 0, ScanDown});
}

// The DOS layer's test switch, as the simulator's --fail-file-op: the Nth file operation fails
// with a read fault (the page's #fail-file-op=N).
extern "C" EMSCRIPTEN_KEEPALIVE void WebFailFileOperation(int nth) { DosFailFileOperation(static_cast<uint32_t>(nth), EIO); }

// The banners' column steps so far (for the page's tests and figures).
extern "C" EMSCRIPTEN_KEEPALIVE double WebBannerSteps() { return static_cast<double>(BannerSteps); }

// Whether the keyboard buffer has taken every key delivered so far (for the page's tests).
extern "C" EMSCRIPTEN_KEEPALIVE int WebKeyTaken() { return Input.empty() ? 1 : 0; }

bool HostStart()
{
    StartMs = emscripten_get_now();
    Shown.Valid = false;
    Input.clear();
    HeldStdout.clear();
    return true;
}

void HostStop() {}

// The page's events reach the program only while it waits, so a run of file calls cannot
// meet a new one; a break delivered before the run began is still waiting at the front.
bool HostInterruptPending() { return !Input.empty() && Input.front().Kind == HostEventKind::Break; }

namespace {

int64_t WebNow() { return static_cast<int64_t>((emscripten_get_now() - StartMs) * NsPerMs); }

void WebPresent() { Present(WebNow()); }

bool WebPollInput(HostEvent* event)
{
    if (Input.empty()) return false;
    *event = Input.front();
    Input.pop_front();
    return true;
}

void WebSleepUntil(int64_t deadlineNs)
{
    uint64_t arrivals = Arrivals;
    for (;;) {
        int64_t now = WebNow();
        if (Arrivals != arrivals) return;
        if (now >= deadlineNs) {
            int64_t index = RetraceIndexAt(deadlineNs);
            if (Machine.VideoMode == VideoModeGraphics && index >= 0 && RetraceStartNs(index) == deadlineNs) ++BannerSteps;
            return;
        }
        Present(now);
        int64_t wake = deadlineNs;
        if (BlinkMatters()) wake = std::min(wake, NextBlinkEdgeNs(now));
        // A browser's timer cannot wait less than a millisecond (a nested one not less than
        // four): the end of a retrace, 63.6 us away, is waited for here.
        if (wake - now < NsPerMs) {
            while (WebNow() < wake) {
            }
            continue;
        }
        // Timers run in whole milliseconds: rounding up never wakes before the deadline.
        double ms = wake >= HostForever / 2 ? -1.0 : std::ceil(double(wake - now) / NsPerMs);
        if (WebWait(ms) == WokeForFrame) {
            now = WebNow();
            if (Changed(now)) Draw(FrameAt(now));
        }
    }
}

// The reading aids' typed keys and drawing hold stand between the program and the page.
constexpr AidHostCalls WebCalls = {WebPresent, WebPollInput, WebNow, WebSleepUntil};

}  // namespace

void HostPresent() { AidPresent(WebCalls); }
bool HostPollInput(HostEvent* event) { return AidPollInput(WebCalls, event); }
int64_t HostNow() { return AidNow(WebCalls); }
void HostSleepUntil(int64_t deadlineNs) { AidSleepUntil(WebCalls, deadlineNs); }

void HostBell() { WebBell(); }

void HostWriteStdout(uint8_t character) { HeldStdout.push_back(static_cast<char>(character)); }

void HostExit(int exitCode, EndKind kind)
{
    // The canvas keeps what the program left, its cursor shown: the PC stops here.
    if (Changed(WebNow()) || !ShownBlinkOn) Draw(0);
    std::string utf8;
    for (unsigned char c : HeldStdout) AppendUtf8(utf8, c < 0x80 ? c : Cp437ToUnicode(c));
    WebEnd(exitCode, static_cast<int>(kind), utf8.data(), static_cast<int>(utf8.size()));
    for (;;) WebHold();
}
