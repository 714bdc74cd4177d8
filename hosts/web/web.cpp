// The web host: the emulated PC's monitor in a page's canvas, through Emscripten. The program's
// waits yield to the browser (Asyncify), pictures go out on animation frames, and while the
// program waits for a key with nothing left to show, nothing runs: no timer, no frame.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../platform/host.h"
#include "../../platform/machine.h"
#include "../../platform/cp437.h"
#include "../../platform/dos.h"
#include "../../platform/retrace_steps.h"
#include "../../platform/screen_copy.h"
#include "../../platform/speaker.h"
#include "../../platform/vga_render.h"
#include "../core/clock.h"
#include "../core/graphics_change.h"
#include "../core/held_stdout.h"
#include "../core/input.h"
#include "../core/shown_picture.h"
#include "web.h"

// The page's side (library.js): WebWait and WebHold yield to the browser.
extern "C" {
int WebWait(double milliseconds);  // a WebWake; WebWaitUntilWoken: until input
void WebRequestFrame();
// The picture (width x height, whole) of which the rectangle at x, y of w x h changed.
void WebShow(const uint8_t* rgba, int width, int height, int x, int y, int w, int h);
void WebBell(const int16_t* samples, int count, int sampleRate);
void WebEnd(int exitCode, int kind, const char* utf8, int length);
void WebNote(const char* utf8);
void WebShows(int phase, int statusLine);
void WebHold();
}

namespace {

constexpr int64_t NsPerMs = 1000000;

HostShownPicture Shown;  // the picture on the canvas now
HostInputQueue Input;
HostHeldStdout HeldStdout;
std::vector<uint32_t> Pixels(GraphicsWidth * GraphicsHeight);  // mode 13h as 0xRRGGBB; text goes straight to Rgba
std::vector<uint32_t> Rgba(TextDotsWide * TextDotsHigh);       // bytes R, G, B, A as the canvas takes them


// The part of mode 13h that changed since the canvas was drawn, in frame-buffer pixels: false
// when the canvas holds another mode or palette and must be drawn whole.
struct Rect {
    int X, Y, W, H;
};
bool GraphicsChange(Rect* change)
{
    const ScreenCopy& shown = Shown.Screen();
    if (!shown.Valid || shown.Mode != VideoModeGraphics || std::memcmp(shown.Palette, Machine.Palette, sizeof shown.Palette) != 0)
        return false;
    static HostGraphicsChange moved;
    HostGraphicsCompare(FrameBuffer, shown.Frame, &moved);
    *change = moved.Any() ? Rect{moved.Left, moved.Top, moved.Right - moved.Left + 1, moved.Bottom - moved.Top + 1} : Rect{0, 0, 0, 0};
    return true;
}

// The rows of cells of the text screen that look other than on the canvas, drawn in retrace
// `frame`: their characters or colours, a character blink phase they show, the cursor's place,
// shape or phase. False when the canvas holds another mode and must be drawn whole.
bool TextChange(int64_t frame, int* firstRow, int* lastRow)
{
    const ScreenCopy& shown = Shown.Screen();
    if (!shown.Valid || shown.Mode != VideoModeText) return false;
    const int64_t then = int64_t(Shown.BlinkPhase()) * VgaCursorBlinkFrames;  // a retrace of the phase drawn
    const bool charactersTurned = VgaCharactersOn(then) != VgaCharactersOn(frame);
    *firstRow = TextRows;
    *lastRow = -1;
    auto mark = [&](int row) {
        if (row >= TextRows) return;
        *firstRow = std::min(*firstRow, row);
        *lastRow = std::max(*lastRow, row);
    };
    for (int row = 0; row < TextRows; ++row) {
        if (std::memcmp(Machine.Text[row], shown.Text[row], sizeof shown.Text[row]) != 0) mark(row);
        else if (charactersTurned && std::any_of(std::begin(shown.Text[row]), std::end(shown.Text[row]), [](TextCell c) { return c.Attr & 0x80; }))
            mark(row);
    }
    CursorLines now = CursorShape(Machine.CursorStart, Machine.CursorEnd), before = CursorShape(shown.CursorStart, shown.CursorEnd);
    bool onNow = now.Visible && VgaCursorOn(frame), onBefore = before.Visible && VgaCursorOn(then);
    if (onNow != onBefore || (onNow && (Machine.CursorRow != shown.CursorRow || Machine.CursorCol != shown.CursorCol ||
                                        now.First != before.First || now.Last != before.Last))) {
        if (onBefore) mark(shown.CursorRow);
        if (onNow) mark(Machine.CursorRow);
    }
    return true;
}

// The longest run of rows first..last whose cells another row held on the canvas, `shift` rows
// below or above (the pager's scroll by a line): their dots are moved, not rendered again. A row's
// dots depend only on its cells, the characters' blink phase where a cell blinks, and the cursor
// where it is drawn on it; rows with a blinking cell or the cursor, before or now, are rendered.
struct MovedRows {
    int First = 0, Count = 0, Shift = 0;
};
MovedRows RowsToMove(int64_t frame, int first, int last)
{
    const ScreenCopy& shown = Shown.Screen();
    const int64_t then = int64_t(Shown.BlinkPhase()) * VgaCursorBlinkFrames;
    int cursorThen = CursorShape(shown.CursorStart, shown.CursorEnd).Visible && VgaCursorOn(then) ? shown.CursorRow : -1;
    int cursorNow = CursorShape(Machine.CursorStart, Machine.CursorEnd).Visible && VgaCursorOn(frame) ? Machine.CursorRow : -1;
    auto plain = [](const TextCell* cells) { return std::none_of(cells, cells + TextColumns, [](TextCell c) { return c.Attr & 0x80; }); };
    MovedRows best{first, 0, 0};  // none: the rows from `first` on are all rendered
    for (int shift : {1, -1})
        for (int row = first, run = 0; row <= last; ++row) {
            int from = row + shift;
            bool same = from >= 0 && from < TextRows && row != cursorNow && from != cursorThen && plain(Machine.Text[row]) &&
                        std::memcmp(Machine.Text[row], shown.Text[from], sizeof shown.Text[from]) == 0;
            run = same ? run + 1 : 0;
            if (run > best.Count) best = {row - run + 1, run, shift};
        }
    return best;
}

// Draws what the VGA sends to the monitor in retrace `frame`: text as 720x400 dots, mode 13h as
// its 320x200 pixels (the page scales both to its 4:3 box, the pixels kept sharp). Only the part
// that changed is rendered, converted and handed to the canvas: in mode 13h its rectangle, on
// the text screen its rows of cells.
void Draw(int64_t frame)
{
    int width = TextDotsWide, height = TextDotsHigh;
    Rect dirty{0, 0, TextDotsWide, TextDotsHigh};
    if (Machine.VideoMode == VideoModeGraphics) {
        width = GraphicsWidth;
        height = GraphicsHeight;
        if (!GraphicsChange(&dirty)) dirty = {0, 0, GraphicsWidth, GraphicsHeight};
        VgaRenderGraphicsRows(Machine, FrameBuffer, dirty.Y, dirty.H, Pixels.data());
        WebRgbaRows(Pixels.data(), Rgba.data(), width, dirty.X, dirty.Y, dirty.W, dirty.H);
    } else {
        int first = 0, last = TextRows - 1;  // the whole screen when the canvas holds another mode
        const bool textShown = TextChange(frame, &first, &last);
        dirty = last < first ? Rect{0, 0, 0, 0} : Rect{0, first * 16, TextDotsWide, (last - first + 1) * 16};
        // Rendered straight in the canvas's byte order.
        static const auto colours = [] {
            std::array<uint32_t, 16> rgb, rgba;
            for (int c = 0; c < 16; ++c) rgb[c] = TextColourRgb(static_cast<uint8_t>(c));
            WebRgbaRows(rgb.data(), rgba.data(), 16, 0, 0, 16, 1);
            return rgba;
        }();
        if (first <= last) {
            MovedRows moved = textShown ? RowsToMove(frame, first, last) : MovedRows{first, 0, 0};
            constexpr int RowDots = 16 * TextDotsWide;
            if (moved.Count > 0)
                std::memmove(Rgba.data() + moved.First * RowDots, Rgba.data() + (moved.First + moved.Shift) * RowDots,
                             sizeof(uint32_t) * RowDots * moved.Count);
            // The rows above and below the moved ones are rendered.
            const int end = moved.First + moved.Count;
            if (moved.First > first) VgaRenderTextRows(Machine, frame, first, moved.First - first, Rgba.data(), colours.data());
            if (end <= last) VgaRenderTextRows(Machine, frame, end, last - end + 1, Rgba.data(), colours.data());
        }
    }
    WebShow(reinterpret_cast<const uint8_t*>(Rgba.data()), width, height, dirty.X, dirty.Y, dirty.W, dirty.H);
    WebMirrorText();
    Shown.Drawn(frame);
}

// A changed picture waits for the browser's next animation frame. A text screen that changed
// where nothing shows (the cursor moved while hidden, the DAC's colours) is taken as drawn.
void Present(int64_t now)
{
    if (!Shown.Changed(now)) return;
    int first, last;
    if (Machine.VideoMode == VideoModeText && TextChange(VgaFrameAt(now), &first, &last) && last < first)
        Shown.Drawn(VgaFrameAt(now));
    else
        WebRequestFrame();
}

void Deliver(HostEvent event) { Input.Deliver(event); }

}  // namespace

// The page's table of key names (web_keys.cpp), read once the module is ready.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebKeyCodeList() { return WebKeyCodes(); }

// Called by the page for every key pressed on the canvas: 0 when the PC does not take it (the
// browser may act on it), given to the PC, or the full-screen toggle (a WebKeyAnswer).
extern "C" EMSCRIPTEN_KEEPALIVE int WebKeyDown(int usage, int modifiers, int codepoint)
{
    HostEvent key{};
    switch (WebKeyPress(static_cast<uint16_t>(usage), static_cast<uint8_t>(modifiers), static_cast<uint32_t>(codepoint), &key)) {
    case PcPress::Key: Deliver(key); return WebKeyGiven;
    case PcPress::Break: Deliver({HostEventKind::Break, 0, 0}); return WebKeyGiven;
    case PcPress::ToggleFullScreen: return WebKeyFullScreen;
    case PcPress::Nothing: break;
    }
    return WebKeyNotTaken;
}

// The wheel moves like the cursor keys: one Up or Down for each notch (`notches` > 0 towards
// the user, as the page's deltaY), no more than the PC can still hold, as in the window.
extern "C" EMSCRIPTEN_KEEPALIVE void WebWheel(int notches)
{
    Input.DeliverWheel(-notches, PcKeysWaiting());
}

// The DOS layer's test switch, as the simulator's --fail-file-op: the Nth file operation fails
// with a read fault (the page's #fail-file-op=N).
extern "C" EMSCRIPTEN_KEEPALIVE void WebFailFileOperation(int nth) { DosFailFileOperation(static_cast<uint32_t>(nth), EIO); }

// The banners' column steps so far (for the page's tests and figures).
extern "C" EMSCRIPTEN_KEEPALIVE double WebBannerSteps() { return static_cast<double>(PcRetraceSteps.Total()); }

// Whether the keyboard buffer has taken every key delivered so far (for the page's tests).
extern "C" EMSCRIPTEN_KEEPALIVE int WebKeyTaken() { return Input.Empty() ? 1 : 0; }

// The animation frame the program asked for, called by the page while the program sleeps: the
// PC's picture as it is now is drawn without waking the program (a sleep's deadline does not
// depend on what the canvas shows, and its stack is not unwound and rewound for each frame).
extern "C" EMSCRIPTEN_KEEPALIVE void WebFrame()
{
    int64_t now = HostClockNow();
    if (Shown.Changed(now)) Draw(VgaFrameAt(now));
}

namespace {

bool Start()
{
    HostClockStart();
    Shown.Bind({&Machine, ScreenCopyMatches, ScreenCopyTake, VgaBlinkShows});
    Shown.Forget();
    Input.Clear();
    HeldStdout.Clear();
    return true;
}

int64_t Now() { return HostClockNow(); }

void PresentNow() { Present(Now()); }

bool PollInput(HostEvent* event) { return Input.Poll(event); }

// The page's events reach the program only while it waits, so a run of file calls cannot
// meet a new one; a break delivered before the run began is still waiting at the front.
bool InterruptPending() { return Input.BreakWaiting(); }

void SleepUntil(int64_t deadlineNs)
{
    uint64_t arrivals = Input.Arrivals();
    for (;;) {
        int64_t now = Now();
        if (Input.Arrivals() != arrivals) return;
        if (now >= deadlineNs) return;
        Present(now);
        int64_t wake = Shown.NextWake(now, deadlineNs);
        // A browser's timer cannot wait less than a millisecond (a nested one not less than
        // four): the end of a retrace, 63.6 us away, is waited for here.
        if (wake - now < NsPerMs) {
            while (Now() < wake) {
            }
            continue;
        }
        // Timers run in whole milliseconds: rounding up never wakes before the deadline.
        double ms = wake >= HostForever / 2 ? WebWaitUntilWoken : std::ceil(double(wake - now) / NsPerMs);
        // The page wakes a sleep for input only when it gave some: a key, or keys typed by a
        // reading aid (they wait in the aid's own queue, not in Input). The frame asked for is
        // drawn by WebFrame while the program sleeps on.
        if (WebWait(ms) == WebWokeByInput) return;
    }
}

void Bell()
{
    static int16_t samples[SpeakerBeepSamplesAt(SpeakerSampleRate)];
    WebBell(samples, SpeakerBeepSamples(samples, static_cast<int>(std::size(samples)), SpeakerSampleRate), SpeakerSampleRate);
}

void WriteStdout(uint8_t character) { HeldStdout.Hold(character); }

void Exit(int exitCode, EndKind kind)
{
    // The canvas keeps what the program left, its cursor shown: the PC stops here.
    if (Shown.Changed(Now()) || Shown.BlinkPhase() != 0) Draw(0);
    const std::string& held = HeldStdout.Bytes();
    std::string utf8 = Cp437Utf8(reinterpret_cast<const uint8_t*>(held.data()), held.size(), Cp437As::Written);
    WebEnd(exitCode, static_cast<int>(kind), utf8.data(), static_cast<int>(utf8.size()));
    for (;;) WebHold();
}

// What the program shows (its phase, the pager's line), told to the page when it changes; the
// page names it once the picture that shows it is drawn.
void Shows(ProgramView view)
{
    static ProgramView told{ProgramPhase::Starting, -1};
    if (view.Phase == told.Phase && view.StatusLine == told.StatusLine) return;
    told = view;
    WebShows(static_cast<int>(view.Phase), view.StatusLine);
}

}  // namespace

extern const HostFunctions WebHost = {Start, PresentNow, PollInput, Now, InterruptPending, SleepUntil, Bell, WriteStdout, Exit, WebNote, Shows, nullptr};
