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
#include "../vga_render.h"
#include "desktop.h"
#include "window.h"

namespace {

constexpr int DefaultRefreshHz = 60;
constexpr int64_t NsPerSecond = 1000000000;
constexpr int64_t NsPerMs = 1000000;

// What the window shows now, so that the same picture is never drawn twice.
struct ShownState {
    bool Valid;
    bool BlinkOn;
    uint8_t Mode;
    uint8_t CursorCol, CursorRow, CursorStart, CursorEnd;
    TextCell Text[TextRows][TextColumns];
    uint8_t Palette[256][3];
    uint8_t Frame[FrameBufferSize];
};

// One stretch of mode 13h: the column steps the program made, one per retrace it waited for.
struct BannerRun {
    int64_t Steps = 0, FirstIndex = -1, LastIndex = -1, FirstWakeNs = 0, LastWakeNs = 0;
};

SDL_Window* Window = nullptr;
SDL_Renderer* Renderer = nullptr;
SDL_Texture* TextTexture = nullptr;      // 720x400 dots
SDL_Texture* GraphicsTexture = nullptr;  // 320x200 pixels
SDL_Texture* Scaled = nullptr;           // the integer multiple of one of them
SDL_Texture* Boxed = nullptr;            // the 4:3 box, scaled on the CPU
int ScaledW = 0, ScaledH = 0, BoxedW = 0, BoxedH = 0;
bool TargetsWork = false;
WindowScaling Scaling = WindowScaling::Cpu;
int MaxTextureW = 0, MaxTextureH = 0;
std::vector<uint32_t> Dots;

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
    if (Machine.VideoMode == 0x13) return false;
    uint8_t start = Machine.CursorStart, end = Machine.CursorEnd;
    if (!(start & 0x20) && (start & 0x1F) <= (end & 0x1F)) return true;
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
    if (!Shown.Valid || Shown.Mode != Machine.VideoMode) return false;
    if (Machine.VideoMode == 0x13)
        return std::memcmp(Shown.Frame, FrameBuffer, sizeof Shown.Frame) == 0 &&
               std::memcmp(Shown.Palette, Machine.Palette, sizeof Shown.Palette) == 0;
    if (BlinkMatters() && Shown.BlinkOn != blinkOn) return false;
    return Shown.CursorCol == Machine.CursorCol && Shown.CursorRow == Machine.CursorRow &&
           Shown.CursorStart == Machine.CursorStart && Shown.CursorEnd == Machine.CursorEnd &&
           std::memcmp(Shown.Text, Machine.Text, sizeof Shown.Text) == 0;
}

void RememberShown(bool blinkOn)
{
    Shown.Valid = true;
    Shown.BlinkOn = blinkOn;
    Shown.Mode = Machine.VideoMode;
    Shown.CursorCol = Machine.CursorCol;
    Shown.CursorRow = Machine.CursorRow;
    Shown.CursorStart = Machine.CursorStart;
    Shown.CursorEnd = Machine.CursorEnd;
    std::memcpy(Shown.Text, Machine.Text, sizeof Shown.Text);
    std::memcpy(Shown.Palette, Machine.Palette, sizeof Shown.Palette);
    if (Machine.VideoMode == 0x13) std::memcpy(Shown.Frame, FrameBuffer, sizeof Shown.Frame);
}

bool EnsureScaled(const WindowLayout& layout)
{
    if (!TargetsWork) return false;
    if (Scaled && ScaledW == layout.ScaledW && ScaledH == layout.ScaledH) return true;
    if (Scaled) SDL_DestroyTexture(Scaled);
    Scaled = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, layout.ScaledW, layout.ScaledH);
    if (!Scaled) return false;
    SDL_SetTextureScaleMode(Scaled, SDL_ScaleModeLinear);
    ScaledW = layout.ScaledW;
    ScaledH = layout.ScaledH;
    return true;
}

bool EnsureBoxed(const SDL_Rect& box)
{
    if (Boxed && BoxedW == box.w && BoxedH == box.h) return true;
    if (Boxed) SDL_DestroyTexture(Boxed);
    Boxed = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, box.w, box.h);
    WindowScaleForget();  // a new texture holds nothing yet
    if (!Boxed) return false;
    SDL_SetTextureScaleMode(Boxed, SDL_ScaleModeNearest);
    BoxedW = box.w;
    BoxedH = box.h;
    return true;
}

void DestroyTextures()
{
    for (SDL_Texture** texture : {&TextTexture, &GraphicsTexture, &Scaled, &Boxed}) {
        if (*texture) SDL_DestroyTexture(*texture);
        *texture = nullptr;
    }
    ScaledW = ScaledH = BoxedW = BoxedH = 0;
}

bool CreateTextures()
{
    TextTexture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, TextDotsWide, TextDotsHigh);
    GraphicsTexture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, GraphicsWidth, GraphicsHeight);
    if (!TextTexture || !GraphicsTexture) return false;
    SDL_SetTextureScaleMode(TextTexture, SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(GraphicsTexture, SDL_ScaleModeNearest);
    return true;
}

Uint32 RendererFlags(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer, &info) == 0 ? info.flags : 0;
}

// True for the software renderer, and for OpenGL when it is rasterised on the CPU.
bool DrawnByCpu(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const auto* name = reinterpret_cast<const char*>(getString(0x1F01));  // GL_RENDERER
    if (!name) return false;
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (std::strstr(name, software)) return true;
    return false;
}

// The window starts hidden and untitled, so that the choice of renderer never shows.
SDL_Window* CreateWindow()
{
    SDL_Rect usable{};
    bool large = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 1440 && usable.h >= 1080;
    return SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, large ? 1440 : 960,
                            large ? 1080 : 720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
}

void ReadRefreshRate()
{
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(Window);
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
    SDL_RenderPresent(Renderer);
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

void ToggleFullScreen()
{
    bool full = SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    Shown.Valid = false;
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
            if (!event.key.repeat) ToggleFullScreen();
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
        case SDL_WINDOWEVENT_RESTORED: Shown.Valid = false; break;  // the picture must be drawn again
        default: break;
        }
        break;
    case SDL_RENDER_DEVICE_RESET:
        WindowScaleForget();
        DestroyTextures();
        CreateTextures();
        Shown.Valid = false;
        break;
    case SDL_RENDER_TARGETS_RESET:
        WindowScaleForget();
        Shown.Valid = false;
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
    bool banner = Machine.VideoMode == 0x13;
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

WindowLayout WindowLayoutFor(int outputW, int outputH, int sourceW, int sourceH)
{
    WindowLayout layout{};
    int boxW = std::min(outputW, outputH * 4 / 3);
    int boxH = boxW * 3 / 4;
    layout.Box = {(outputW - boxW) / 2, (outputH - boxH) / 2, boxW, boxH};
    // The smallest integer multiple that covers the box, so the smooth step only shrinks.
    int nx = std::max(1, (boxW + sourceW - 1) / sourceW);
    int ny = std::max(1, (boxH + sourceH - 1) / sourceH);
    if (MaxTextureW > 0) nx = std::max(1, std::min(nx, MaxTextureW / sourceW));
    if (MaxTextureH > 0) ny = std::max(1, std::min(ny, MaxTextureH / sourceH));
    layout.ScaledW = sourceW * nx;
    layout.ScaledH = sourceH * ny;
    return layout;
}

void WindowDraw(int64_t frame)
{
    bool graphics = Machine.VideoMode == 0x13;
    int w = graphics ? GraphicsWidth : TextDotsWide, h = graphics ? GraphicsHeight : TextDotsHigh;
    SDL_Texture* source = graphics ? GraphicsTexture : TextTexture;
    if (graphics)
        VgaRenderGraphics(Machine, FrameBuffer, Dots.data());
    else
        VgaRenderText(Machine, frame, Dots.data());
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(Renderer, &outW, &outH);
    WindowLayout layout = WindowLayoutFor(outW, outH, w, h);
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    if (Scaling == WindowScaling::Cpu && layout.Box.w > 0 && layout.Box.h > 0 && EnsureBoxed(layout.Box)) {
        int first = 0, last = 0;
        if (WindowSharpScale(Dots.data(), w, h, layout, &first, &last)) {
            SDL_Rect rows{0, first, layout.Box.w, last - first + 1};
            SDL_UpdateTexture(Boxed, &rows, WindowScaledBox() + size_t(first) * layout.Box.w, layout.Box.w * int(sizeof(uint32_t)));
        }
        if (layout.Box.w != outW || layout.Box.h != outH) SDL_RenderClear(Renderer);
        SDL_RenderCopy(Renderer, Boxed, nullptr, &layout.Box);
        return;
    }
    SDL_UpdateTexture(source, nullptr, Dots.data(), w * int(sizeof(uint32_t)));
    // Nearest neighbour to the integer multiple keeps every dot square; the smooth step to the
    // 4:3 box then only blends the edges between dots.
    if (EnsureScaled(layout) && SDL_SetRenderTarget(Renderer, Scaled) == 0) {
        SDL_RenderCopy(Renderer, source, nullptr, nullptr);
        SDL_SetRenderTarget(Renderer, nullptr);
        source = Scaled;
    }
    SDL_RenderClear(Renderer);
    SDL_RenderCopy(Renderer, source, nullptr, &layout.Box);
}

WindowScaling WindowScalingInUse() { return Scaling; }
void WindowUseScaling(WindowScaling scaling)
{
    Scaling = scaling == WindowScaling::Targets && TargetsWork ? WindowScaling::Targets : WindowScaling::Cpu;
    WindowScaleForget();
    Shown.Valid = false;
}

SDL_Renderer* WindowRenderer() { return Renderer; }
SDL_Texture* WindowScaledTexture() { return Scaled; }
SDL_Window* WindowHandle() { return Window; }

bool HostWindowStart()
{
    if (Window) return true;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // a reader waiting for a key may blank
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");              // presents must never block the program
    // The software renderer writes straight to the window (shared memory on X11).
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        SDL_Quit();
        return false;
    }
    Window = CreateWindow();
    if (Window) Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (Renderer && DrawnByCpu(Renderer) && !(RendererFlags(Renderer) & SDL_RENDERER_SOFTWARE)) {
        // A graphics library rasterised on the CPU: the plain software renderer costs far less.
        SDL_DestroyRenderer(Renderer);
        SDL_DestroyWindow(Window);
        Renderer = nullptr;
        Window = CreateWindow();
        if (Window) Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (Window && !Renderer) Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
    if (!Renderer || !CreateTextures()) {
        HostWindowStop();
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(Renderer, &info) == 0) {
        TargetsWork = info.flags & SDL_RENDERER_TARGETTEXTURE;
        MaxTextureW = info.max_texture_width;
        MaxTextureH = info.max_texture_height;
    }
    Scaling = TargetsWork && !DrawnByCpu(Renderer) ? WindowScaling::Targets : WindowScaling::Cpu;
    SDL_SetWindowMinimumSize(Window, 320, 240);
    SDL_SetWindowTitle(Window, WindowTitle);
    SDL_ShowWindow(Window);
    Dots.assign(TextDotsWide * TextDotsHigh, 0);
    ReadRefreshRate();
    StartNs = MonotonicNs();
    NextPresentNs = 0;
    PresentPending = false;
    Shown.Valid = false;
    Input.clear();
    HeldStdout.clear();
    const char* stats = std::getenv("PELVAN37_STATS");
    StatsWanted = stats && std::strcmp(stats, "1") == 0;
    SDL_StartTextInput();
    return true;
}

void HostWindowStop()
{
    WindowAudioClose();
    DestroyTextures();
    if (Renderer) SDL_DestroyRenderer(Renderer);
    if (Window) SDL_DestroyWindow(Window);
    Renderer = nullptr;
    Window = nullptr;
    SDL_Quit();
}

void HostWindowPresent()
{
    if (Renderer) Show(HostWindowNow(), false);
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
    if (Renderer) Show(HostWindowNow(), true);
    ReportStats();
    HostWindowStop();
    const char* bytes = HeldStdout.data();
    size_t left = HeldStdout.size();
    while (left > 0) {
        ssize_t written = write(STDOUT_FILENO, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        bytes += written;
        left -= static_cast<size_t>(written);
    }
    std::exit(exitCode);
}
