// The window host: the emulated PC's monitor in an SDL2 window, drawn as the VGA scans it out,
// with its keyboard, break key and bell. The retrace clock runs on its own, apart from the display.
#include <poll.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../../platform/test_bounds.h"
#include "../core/clock.h"
#include "../core/held_stdout.h"
#include "../core/input.h"
#include "../core/shown_picture.h"
#include "../core/stats.h"
#include "../core/wake.h"
#include "window.h"

const WindowPc* Pc = nullptr;

namespace {

constexpr int64_t NsPerSecond = 1000000000;
constexpr int64_t NsPerMs = 1000000;
// A display that has not answered by then is not used (a test may shorten it with
// PELVAN37_TEST_DISPLAY_MS, taken up to the next second).
constexpr int DisplayTimeoutMs = 3000;

int64_t FramePeriodNs = 0;  // the least time between presents; 0: every change is shown
int DisplayFd = -1;          // the X connection, slept on directly; -1 on other drivers
// When the display was last known to have nothing for us, and whether bytes came since. The
// program polls the keyboard with every look at the retrace: the display is asked again only
// when it stirred, or after PumpIntervalNs.
int64_t QuietSinceNs = 0;
bool Stirred = true;
constexpr int64_t PumpIntervalNs = 2 * NsPerMs;
constexpr int64_t ShortSleepNs = 20 * NsPerMs;  // longer than a retrace step
int64_t NextPresentNs = 0;
bool PresentPending = false;
HostShownPicture Shown;  // what the window shows now

HostInputQueue Input;
SDL_Scancode LastTypingKey = SDL_SCANCODE_UNKNOWN;  // the key whose text comes next
HostHeldStdout HeldStdout;

HostStats Stats;
int64_t Presents = 0;

// The PC's 70 Hz steps are all shown on a display that keeps up with them, or that does not
// say how fast it is; a slower one gets one present per refresh.
void ReadRefreshRate()
{
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(WindowHandle());
    int hz = 0;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) hz = mode.refresh_rate;
    FramePeriodNs = hz > 0 && hz < 70 ? NsPerSecond / hz : 0;
}

// Shows the machine when its picture changed and a display frame is due; else holds it back
// for the wake-up at NextPresentNs. `force` shows it at once. True when it presented.
bool Show(int64_t now, bool force)
{
    if (!force && !Shown.Changed(now)) {
        PresentPending = false;
        return false;
    }
    if (!force && now < NextPresentNs) {
        PresentPending = true;
        return false;
    }
    int64_t frame = VgaFrameAt(now);
    WindowDraw(frame);
    WindowPresentFrame();
    Shown.Drawn(frame);
    ++Presents;
    PresentPending = false;
    NextPresentNs = now + FramePeriodNs;
    return true;
}

void Deliver(HostEvent event) { Input.Deliver(event); }

void Handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT: Deliver({HostEventKind::Break, 0, 0}); break;
    case SDL_KEYDOWN: {
        HostEvent key{};
        const SDL_Keysym& sym = event.key.keysym;
        switch (WindowKeyPress(sym.scancode, sym.sym, sym.mod, &key)) {
        case PcPress::Key: Deliver(key); break;
        case PcPress::Break: Deliver({HostEventKind::Break, 0, 0}); break;
        case PcPress::ToggleFullScreen:
            if (!event.key.repeat) WindowToggleFullScreen();
            break;
        case PcPress::Nothing: LastTypingKey = sym.scancode; break;
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        Input.DeliverWheel(notches, PcKeysWaiting(*Pc->Machine));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT) break;
        if (event.type == SDL_MOUSEBUTTONDOWN ? WindowSelectPress(event.button.x, event.button.y)
                                              : WindowSelectRelease(event.button.x, event.button.y))
            Shown.Forget();  // the selection's cells are drawn again
        break;
    case SDL_MOUSEMOTION:
        if (WindowSelectMove(event.motion.x, event.motion.y)) Shown.Forget();
        break;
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
            Shown.Forget();
            break;
        default: break;
        }
        break;
    case SDL_RENDER_DEVICE_RESET:
    case SDL_RENDER_TARGETS_RESET:
        WindowDeviceReset();
        Shown.Forget();
        break;
    default: break;
    }
}

// Whether the display may have sent something since it was last read.
bool DisplayHasNews()
{
    return DisplayFd < 0 || Stirred || WindowX11Queued() > 0 || HostMonotonicNs() - QuietSinceNs >= PumpIntervalNs;
}

// One look at the display when asked, then every event SDL holds (pushed ones too).
void PumpEvents(bool askDisplay)
{
    if (askDisplay) {
        SDL_PumpEvents();
        QuietSinceNs = HostMonotonicNs();
        Stirred = false;
    }
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(event);
    if (WindowTakeBreakSignal()) Deliver({HostEventKind::Break, 0, 0});
    // A window destroyed from outside is a window closed: the break key, said once.
    static bool toldGone = false;
    if (WindowX11Gone() && !toldGone) {
        toldGone = true;
        LastWordsSay("the window was destroyed from outside; the run ends as when it is closed");
        Deliver({HostEventKind::Break, 0, 0});
    }
}

// One sleep on the display's connection and the wake pipe, to the nanosecond: the display's
// events and the signals end it at once. Without the connection, SDL's own wait.
void WaitFor(int64_t ns)
{
    if (DisplayFd < 0) {
        int ms = ns >= HostForever / 2 ? -1 : static_cast<int>(std::min<int64_t>((ns + NsPerMs - 1) / NsPerMs, INT_MAX));
        SDL_WaitEventTimeout(nullptr, ms);
        return;
    }
    WindowX11Flush();  // what SDL asked of the display goes out before the sleep
    // Events the X library has already read (a flush may read them) never wake a poll on the
    // connection: a selection request among them would wait for the next key.
    if (WindowX11Queued() > 0) {
        Stirred = true;
        return;
    }
    // The server's answer to a put comes within the step: a short sleep does not wake for it,
    // and what the display sends meanwhile is read when the sleep ends.
    bool watchDisplay = !(WindowX11PutInFlight() && ns <= ShortSleepNs);
    pollfd fds[2] = {{HostWakeFd(), POLLIN, 0}, {DisplayFd, POLLIN, 0}};
    timespec ts{static_cast<time_t>(ns / NsPerSecond), static_cast<long>(ns % NsPerSecond)};
    ppoll(fds, watchDisplay ? 2 : 1, ns >= HostForever / 2 ? nullptr : &ts, nullptr);
    if (fds[0].revents) HostWakeDrain();
    if (!watchDisplay || fds[1].revents)
        Stirred = true;
    else if (WindowX11Queued() == 0)
        QuietSinceNs = HostMonotonicNs();
}

void ReportStats()
{
    int64_t now = HostWindowNow();
    char figures[96];
    std::snprintf(figures, sizeof figures, "%lld retraces, %lld presents in %.3f s", static_cast<long long>(RetraceIndexAt(now) + 1),
                  static_cast<long long>(Presents), double(now) / NsPerSecond);
    Stats.Write("window", figures, *Pc->Steps);
}

void WriteHeldStdout()
{
    HeldStdout.Write();
}

// SIGTERM or SIGHUP: the window goes, held output is written, and the run ends as the signal
// would end it.
void ActOnEndSignal()
{
    int sig = WindowEndSignal();
    if (!sig) return;
    ReportStats();
    WindowShutDown();
    WriteHeldStdout();
    WindowEndBySignal(sig);
}

// Why no window opens, when a display was named but cannot be used.
void SayWhy(const char* display, const char* why)
{
    std::fprintf(stderr, "pelvan37: no window on the display %s: %s\n", display, why);
}

// The video drivers SDL will try, in order: each name of SDL_VIDEODRIVER's comma list, or
// every driver it has when that is unset.
std::vector<std::string> DriversToTry()
{
    std::vector<std::string> drivers;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!chosen || !*chosen) {
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
            if (const char* name = SDL_GetVideoDriver(i)) drivers.push_back(name);
        return drivers;
    }
    std::string list = chosen;
    for (size_t start = 0; start <= list.size();) {
        size_t comma = std::min(list.find(',', start), list.size());
        drivers.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return drivers;
}

bool Names(const std::vector<std::string>& drivers, const char* driver)
{
    return std::any_of(drivers.begin(), drivers.end(), [driver](const std::string& d) { return strcasecmp(d.c_str(), driver) == 0; });
}

// The Wayland display the Wayland library would connect to: WAYLAND_DISPLAY (wayland-0 when
// unset), in the runtime folder unless it is a path itself. Its socket's path is "" when the
// library would not connect at all (no runtime folder), or connects to a descriptor handed
// down in WAYLAND_SOCKET, which cannot be asked without taking it over.
struct WaylandDisplay {
    std::string Name, Socket;
};
WaylandDisplay WaylandDisplayNamed()
{
    const char* handed = std::getenv("WAYLAND_SOCKET");
    const char* named = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    WaylandDisplay wayland{named && *named ? named : "wayland-0", ""};
    if (handed && *handed) return wayland;
    if (wayland.Name[0] == '/') wayland.Socket = wayland.Name;
    else if (runtime && runtime[0] == '/') wayland.Socket = std::string(runtime) + "/" + wayland.Name;
    return wayland;
}

// SDL opens a display with calls that wait for it without end: a display that takes the
// connection and never answers is found out first, the X display and the Wayland one side by
// side within one bound. One that did not answer is left out of SDL's drivers, said why; the
// run goes on with the other when that one answered, and else as without a display.
bool DisplayUnreachable = false;  // nothing took the connection to the X display named

bool DisplayAnswers()
{
    DisplayUnreachable = false;
    std::vector<std::string> drivers = DriversToTry();
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool listed = chosen && *chosen;
    const char* display = std::getenv("DISPLAY");
    const bool x11 = Names(drivers, "x11") && display && *display;
    WaylandDisplay wayland = WaylandDisplayNamed();
    bool leaveOutWayland = false;
    // Asked to connect without a runtime folder, the Wayland library prints its complaint to
    // standard error and fails: SDL is not let try it then, unless asked to by name, so the
    // complaint never lands in front of the terminal the run falls back to.
    if (Names(drivers, "wayland") && wayland.Socket.empty() && !listed && !(std::getenv("WAYLAND_SOCKET") && *std::getenv("WAYLAND_SOCKET")))
        leaveOutWayland = true;
    const bool waylandAsked = Names(drivers, "wayland") && !wayland.Socket.empty();

    const int seconds = static_cast<int>((TestBoundMs("PELVAN37_TEST_DISPLAY_MS", DisplayTimeoutMs) + 999) / 1000);
    WindowDisplayAnswer xAnswer = WindowDisplayAnswer::Unreachable, waylandAnswer = WindowDisplayAnswer::Unreachable;
    std::thread waylandProbe;
    if (waylandAsked) waylandProbe = std::thread([&] { waylandAnswer = WindowWaylandAnswers(wayland.Socket, seconds * 1000); });
    if (x11) xAnswer = WindowDisplayAnswers(display, seconds * 1000);
    if (waylandProbe.joinable()) waylandProbe.join();

    const std::string silent = "it did not answer within " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    bool leaveOutX11 = false;
    if (x11 && xAnswer == WindowDisplayAnswer::Silent) SayWhy(display, silent.c_str());
    if (x11 && xAnswer == WindowDisplayAnswer::Refused) SayWhy(display, "its number is not one this reader connects to");
    if (x11 && (xAnswer == WindowDisplayAnswer::Silent || xAnswer == WindowDisplayAnswer::Refused)) leaveOutX11 = true;
    if (x11 && xAnswer == WindowDisplayAnswer::Unreachable) DisplayUnreachable = true;  // SDL may still reach the desktop another way
    if (waylandAsked && waylandAnswer == WindowDisplayAnswer::Silent) {
        SayWhy(wayland.Name.c_str(), silent.c_str());
        leaveOutWayland = true;
    }
    const bool answered = (x11 && xAnswer == WindowDisplayAnswer::Yes) || (waylandAsked && waylandAnswer == WindowDisplayAnswer::Yes);
    if ((leaveOutX11 || (waylandAsked && leaveOutWayland)) && !answered) return false;
    if (!leaveOutX11 && !leaveOutWayland) return true;
    std::string others;
    for (const std::string& d : drivers) {
        if ((leaveOutX11 && strcasecmp(d.c_str(), "x11") == 0) || (leaveOutWayland && strcasecmp(d.c_str(), "wayland") == 0)) continue;
        others += (others.empty() ? "" : ",") + d;
    }
    if (!others.empty()) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_OVERRIDE);
    return true;
}

}  // namespace

bool HostWindowStart()
{
    if (WindowHandle()) return true;
    if (!Pc) return false;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // a reader waiting for a key may blank
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");              // presents must never block the program
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");        // SIGINT and SIGTERM stay the program's
    // The software renderer writes straight to the window (shared memory on X11).
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (!DisplayAnswers() || !WindowSignalsTake()) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display) SayWhy(display, SDL_GetError());
        WindowShutDown();
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing: a window nobody can see
    // would leave the reader waiting for keys that never come. Only an explicit choice of
    // such a driver (SDL_VIDEODRIVER, as the tests make) is taken.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && !(chosen && *chosen)) {
        const char* display = std::getenv("DISPLAY");
        if (!(display && *display)) std::fprintf(stderr, "pelvan37: no window on any display: none is set (DISPLAY is empty)\n");
        else SayWhy(display, DisplayUnreachable ? "no X server takes connections there" : "only a driver that shows nothing would start");
        WindowShutDown();
        return false;
    }
    if (!WindowOpen()) {
        const char* display = std::getenv("DISPLAY");
        SayWhy(display && *display ? display : driver ? driver : "?", SDL_GetError());
        WindowShutDown();
        return false;
    }
    DisplayFd = WindowX11Fd();
    Stirred = true;
    ReadRefreshRate();
    HostClockStart();
    NextPresentNs = 0;
    PresentPending = false;
    Shown.Forget();
    Input.Clear();
    HeldStdout.Clear();
    Stats.Start();
    // The PC has no mouse here: its wheel moves a line a notch, and the left button selects text to copy.
    SDL_StartTextInput();
    return true;
}

void WindowShutDown()
{
    WindowAudioClose();
    // A window destroyed from outside cannot be destroyed again: SDL would, and the X library,
    // its handlers given back, would end the run on the refusal. The run's end closes it all.
    if (!WindowX11Gone()) {
        WindowClose();
        SDL_Quit();
    }
    DisplayFd = -1;
    WindowSignalsGive();
}

void HostWindowPresent()
{
    if (WindowHandle()) Show(HostWindowNow(), false);
}

bool HostWindowPollInput(HostEvent* event)
{
    ActOnEndSignal();
    if (Input.Empty()) PumpEvents(DisplayHasNews());
    return Input.Poll(event);
}

int64_t HostWindowNow() { return HostClockNow(); }

// A long run of file calls still sees a closed window, Ctrl+Break, SIGINT or SIGTERM: the
// events are pumped every few milliseconds.
bool HostWindowInterruptPending()
{
    ActOnEndSignal();
    static int64_t lookedAt = -NsPerSecond;
    if (HostLookDue(&lookedAt, HostWindowNow())) PumpEvents(true);
    return Input.BreakWaiting();
}

void HostWindowSleepUntil(int64_t deadlineNs)
{
    uint64_t arrivals = Input.Arrivals();
    for (;;) {
        ActOnEndSignal();
        PumpEvents(DisplayHasNews());
        int64_t now = HostWindowNow();
        if (Input.Arrivals() != arrivals || now >= deadlineNs) return;
        // While the program sleeps the window keeps going: held-back frames, blink edges, resizes.
        // A present waits for the display's answer, which may bring events with it.
        if (Show(now, false)) {
            PumpEvents(DisplayFd < 0 || WindowX11Queued() > 0);
            if (Input.Arrivals() != arrivals) return;
        }
        int64_t wake = std::min(deadlineNs, WindowAudioIdle(now));
        if (PresentPending) wake = std::min(wake, NextPresentNs);
        wake = Shown.NextWake(now, wake);
        now = HostWindowNow();
        if (wake > now) WaitFor(wake - now);
    }
}

void HostWindowBell() { WindowAudioBeep(HostWindowNow()); }

void WindowDisplayLost()
{
    const char* display = std::getenv("DISPLAY");
    LastWordsSay(std::string("the display ") + (display && *display ? display : "") +
                 " went away; the run ends as when the window is closed");
    WindowSignalsGive();
    WriteHeldStdout();
    std::_Exit(255);
}

void HostWindowNote(const char* text)
{
    if (WindowHandle()) SDL_SetWindowTitle(WindowHandle(), *text ? (std::string(WindowTitle) + " - " + text).c_str() : WindowTitle);
}

void HostWindowOverlay(const HostOverlay* overlay)
{
    WindowOverlaySet(overlay);
    Shown.Forget();  // drawn again, the screen unchanged or not
}

void HostWindowWriteStdout(uint8_t character) { HeldStdout.Hold(character); }

void HostWindowExit(int exitCode, EndKind)
{
    if (WindowHandle()) Show(HostWindowNow(), true);
    ReportStats();
    WindowShutDown();
    WriteHeldStdout();
    std::exit(exitCode);
}

namespace {
constexpr HostFunctions Functions = {HostWindowStart,      HostWindowPresent, HostWindowPollInput,   HostWindowNow,
                                     HostWindowInterruptPending, HostWindowSleepUntil, HostWindowBell,
                                     HostWindowWriteStdout, HostWindowExit, HostWindowNote, nullptr,
                                     HostWindowOverlay};
}  // namespace

const HostFunctions* Pelvan37WindowHost(const WindowPc* pc)
{
    if (!pc || pc->Version != WindowModuleVersion || pc->MachineSize != sizeof(PcMachine)) return nullptr;
    Pc = pc;
    // The picture depends on the blink phase where the PC's does, and under the prompt's cursor.
    Shown.Bind({pc->Machine, pc->ScreenMatches, pc->ScreenTake,
                [](const PcMachine& machine) { return Pc->BlinkShows(machine) || WindowOverlayBlinks(); }});
    // SDL would load the library SDL_DYNAMIC_API names in place of its own at its first call:
    // the window's code is what pelvan37 checked before loading it, and nothing else.
    WindowClearLoaders();
    return &Functions;
}

bool Pelvan37WindowAlert(const char* title, const char* text)
{
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0;
}
