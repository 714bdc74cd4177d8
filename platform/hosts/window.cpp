// The window host: the emulated PC's monitor in an SDL2 window, drawn as the VGA scans it out,
// with its keyboard, break key and bell. The retrace clock runs on its own, apart from the display.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "../machine.h"
#include "../screen_copy.h"
#include "desktop.h"
#include "held_stdout.h"
#include "window.h"

namespace {

constexpr int DefaultRefreshHz = 60;
constexpr int64_t NsPerSecond = 1000000000;
constexpr int64_t NsPerMs = 1000000;

// What the window shows now, so that the same picture is never drawn twice.
struct ShownState {
    ScreenCopy Screen;
    bool BlinkOn;
};

// One stretch of mode 13h: the column steps the program made, one per retrace it waited for.
struct BannerRun {
    int64_t Steps = 0, FirstIndex = -1, LastIndex = -1, FirstWakeNs = 0, LastWakeNs = 0;
};

int64_t StartNs = 0;
int64_t FramePeriodNs = NsPerSecond / DefaultRefreshHz;
int64_t NextPresentNs = 0;
bool PresentPending = false;
ShownState Shown;

std::deque<HostEvent> Input;  // decoded keys the keyboard buffer has not taken yet
uint64_t Arrivals = 0;
SDL_Scancode LastTypingKey = SDL_SCANCODE_UNKNOWN;  // the key whose text comes next
std::string HeldStdout;

bool StatsWanted = false;
int64_t Presents = 0;
std::vector<BannerRun> Banners;
bool InBanner = false;

int64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * NsPerSecond + ts.tv_nsec;
}

int64_t FrameAt(int64_t now) { return RetraceIndexAt(now) + 1; }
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

int64_t NextBlinkEdgeNs(int64_t now)
{
    int64_t next = (FrameAt(now) / 16 + 1) * 16;
    return RetraceStartNs(next - 1);  // frame `next` begins with retrace next - 1
}

bool SameAsShown(bool blinkOn)
{
    if (Machine.VideoMode != VideoModeGraphics && BlinkMatters() && Shown.BlinkOn != blinkOn) return false;
    return ScreenCopyMatches(Shown.Screen);
}

void RememberShown(bool blinkOn)
{
    ScreenCopyTake(Shown.Screen);
    Shown.BlinkOn = blinkOn;
}

void ReadRefreshRate()
{
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(WindowHandle());
    int hz = DefaultRefreshHz;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
    FramePeriodNs = NsPerSecond / hz;
}

// Shows the machine when its picture changed and a display frame is due; else holds it back
// for the wake-up at NextPresentNs. `force` shows it at once.
void Show(int64_t now, bool force)
{
    int64_t frame = FrameAt(now);
    bool blinkOn = BlinkOnIn(frame);
    if (!force && SameAsShown(blinkOn)) {
        PresentPending = false;
        return;
    }
    if (!force && now < NextPresentNs) {
        PresentPending = true;
        return;
    }
    WindowDraw(frame);
    WindowPresentFrame();
    RememberShown(blinkOn);
    ++Presents;
    PresentPending = false;
    NextPresentNs = now + FramePeriodNs;
}

void Deliver(HostEvent event)
{
    // Ctrl-Break throws away every waiting key, so it goes ahead of the backlog.
    if (event.Kind == HostEventKind::Break) Input.clear();
    Input.push_back(event);
    ++Arrivals;
}

void Handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT: Deliver({HostEventKind::Break, 0, 0}); break;
    case SDL_KEYDOWN: {
        HostEvent key{};
        const SDL_Keysym& sym = event.key.keysym;
        switch (WindowKeyPress(sym.scancode, sym.sym, sym.mod, &key)) {
        case WindowPress::Key: Deliver(key); break;
        case WindowPress::Break: Deliver({HostEventKind::Break, 0, 0}); break;
        case WindowPress::ToggleFullScreen:
            if (!event.key.repeat) WindowToggleFullScreen();
            break;
        case WindowPress::Nothing: LastTypingKey = sym.scancode; break;
        }
        break;
    }
    case SDL_TEXTINPUT: {
        uint8_t codes[SDL_TEXTINPUTEVENT_TEXT_SIZE];
        int count = WindowTextToCp437(event.text.text, codes, SDL_TEXTINPUTEVENT_TEXT_SIZE);
        for (int i = 0; i < count; ++i) Deliver({HostEventKind::Key, codes[i], i == 0 ? WindowScanOf(LastTypingKey) : uint8_t(0)});
        LastTypingKey = SDL_SCANCODE_UNKNOWN;
        break;
    }
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: ReadRefreshRate(); [[fallthrough]];
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:  // the picture must be drawn again
            WindowInvalidate();
            Shown.Screen.Valid = false;
            break;
        default: break;
        }
        break;
    case SDL_RENDER_DEVICE_RESET:
    case SDL_RENDER_TARGETS_RESET:
        WindowDeviceReset();
        Shown.Screen.Valid = false;
        break;
    default: break;
    }
}

void PumpEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
}

// Sleeps in SDL's event wait, so an event ends it at once; the last part of a millisecond
// that SDL cannot express is slept with nanosleep.
void WaitFor(int64_t ns)
{
    if (ns >= HostForever / 2) {
        SDL_WaitEvent(nullptr);
    } else if (ns >= NsPerMs) {
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<int64_t>(ns / NsPerMs, INT_MAX)));
    } else {
        timespec ts{0, static_cast<long>(ns)};
        nanosleep(&ts, nullptr);
    }
}

// A sleep until a retrace starts, in mode 13h, is one column step of a banner.
void CountStep(int64_t deadline, int64_t wakeNs)
{
    bool banner = Machine.VideoMode == VideoModeGraphics;
    if (!banner) {
        InBanner = false;
        return;
    }
    if (!InBanner) Banners.emplace_back();
    InBanner = true;
    int64_t index = RetraceIndexAt(deadline);
    BannerRun& run = Banners.back();
    if (index < 0 || RetraceStartNs(index) != deadline || index == run.LastIndex) return;
    if (run.Steps++ == 0) {
        run.FirstIndex = index;
        run.FirstWakeNs = wakeNs;
    }
    run.LastIndex = index;
    run.LastWakeNs = wakeNs;
}

void ReportStats()
{
    if (!StatsWanted) return;
    int64_t now = HostWindowNow();
    std::fprintf(stderr, "pelvan37 window: %lld retraces, %lld presents in %.3f s\n", static_cast<long long>(FrameAt(now)),
                 static_cast<long long>(Presents), double(now) / NsPerSecond);
    for (const BannerRun& run : Banners) {
        if (run.Steps < 2) continue;
        double seconds = double(run.LastWakeNs - run.FirstWakeNs) / NsPerSecond;
        std::fprintf(stderr, "pelvan37 window: banner: %lld steps over %.3f s, %.3f per second, %lld retraces missed\n",
                     static_cast<long long>(run.Steps), seconds, double(run.Steps - 1) / seconds,
                     static_cast<long long>(run.LastIndex - run.FirstIndex + 1 - run.Steps));
    }
}

}  // namespace

bool HostWindowStart()
{
    if (WindowHandle()) return true;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // a reader waiting for a key may blank
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");              // presents must never block the program
    // The software renderer writes straight to the window (shared memory on X11).
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        SDL_Quit();
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing: a window nobody can see
    // would leave the reader waiting for keys that never come. Only an explicit choice of
    // such a driver (SDL_VIDEODRIVER, as the tests make) is taken.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && !(chosen && *chosen)) {
        SDL_Quit();
        return false;
    }
    if (!WindowOpen()) {
        SDL_Quit();
        return false;
    }
    ReadRefreshRate();
    StartNs = MonotonicNs();
    NextPresentNs = 0;
    PresentPending = false;
    Shown.Screen.Valid = false;
    Input.clear();
    HeldStdout.clear();
    const char* stats = std::getenv("PELVAN37_STATS");
    StatsWanted = stats && std::strcmp(stats, "1") == 0;
    // The PC has no mouse here: its events are dropped before they reach the queue.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL})
        SDL_EventState(type, SDL_IGNORE);
    SDL_StartTextInput();
    return true;
}

void HostWindowStop()
{
    WindowAudioClose();
    WindowClose();
    SDL_Quit();
}

void HostWindowPresent()
{
    if (WindowHandle()) Show(HostWindowNow(), false);
}

bool HostWindowPollInput(HostEvent* event)
{
    PumpEvents();
    if (Input.empty()) return false;
    *event = Input.front();
    Input.pop_front();
    return true;
}

int64_t HostWindowNow() { return MonotonicNs() - StartNs; }

// A long run of file calls still sees a closed window, Ctrl+Break, SIGINT or SIGTERM (SDL's
// quit event): the events are pumped every few milliseconds.
bool HostWindowInterruptPending()
{
    static int64_t lookedAt = -NsPerSecond;
    int64_t now = HostWindowNow();
    if (now - lookedAt >= 10 * NsPerMs) {
        lookedAt = now;
        PumpEvents();
    }
    for (const HostEvent& event : Input)
        if (event.Kind == HostEventKind::Break) return true;
    return false;
}

void HostWindowSleepUntil(int64_t deadlineNs)
{
    uint64_t arrivals = Arrivals;
    for (;;) {
        PumpEvents();
        int64_t now = HostWindowNow();
        if (now >= deadlineNs && StatsWanted) CountStep(deadlineNs, now);
        if (Arrivals != arrivals || now >= deadlineNs) return;
        // While the program sleeps the window keeps going: held-back frames, blink edges, resizes.
        Show(now, false);
        int64_t wake = std::min(deadlineNs, WindowAudioIdle(now));
        if (PresentPending) wake = std::min(wake, NextPresentNs);
        if (BlinkMatters()) wake = std::min(wake, NextBlinkEdgeNs(now));
        now = HostWindowNow();
        if (wake > now) WaitFor(wake - now);
    }
}

void HostWindowBell() { WindowAudioBeep(HostWindowNow()); }

void HostWindowWriteStdout(uint8_t character) { HeldStdout.push_back(static_cast<char>(character)); }

void HostWindowExit(int exitCode, EndKind)
{
    if (WindowHandle()) Show(HostWindowNow(), true);
    ReportStats();
    HostWindowStop();
    HeldStdoutWrite(HeldStdout, 2000);
    std::exit(exitCode);
}
