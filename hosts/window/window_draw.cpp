// The window host's picture: the window, the choice between a GPU renderer and the window's
// own pixels, and the drawing of the emulated VGA's output into a letterboxed 4:3 box.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "../core/graphics_change.h"
#include "window.h"

namespace {

SDL_Window* Window = nullptr;
SDL_Renderer* Renderer = nullptr;        // with a graphics processor (or for the tests)
SDL_Texture* TextTexture = nullptr;      // 720x400 dots
SDL_Texture* GraphicsTexture = nullptr;  // 320x200 pixels
SDL_Texture* Scaled = nullptr;           // the integer multiple of one of them
int ScaledW = 0, ScaledH = 0;
bool TargetsWork = false;
int MaxTextureW = 0, MaxTextureH = 0;
WindowScaling Scaling = WindowScaling::Cpu;
std::vector<uint32_t> Dots;
std::vector<uint32_t> Box;  // the CPU path's picture, for a window whose pixels are not 0xRRGGBB

// The CPU path writes into the window's own pixels and sends only the rows that changed.
SDL_Surface* Surface = nullptr;  // as last drawn on; a new one after a resize
bool SurfaceWhole = false;       // the surface shows the whole current picture
SDL_Rect Damage{};               // drawn since the last present

// Mode 13h as Dots holds it: the frame buffer and palette it was rendered from, so that only
// what changed is rendered and scaled again.
uint8_t RenderedFrame[FrameBufferSize];
uint8_t RenderedPalette[256][3];
bool RenderedValid = false;
constexpr int GraphicsBlocks = WindowScaleBlocks(GraphicsWidth);
uint8_t BlockChanged[GraphicsHeight * GraphicsBlocks];  // as the scaler takes them
// The text screen is rendered a row of cells at a time over its last rendering in Dots, the
// row's old dots kept aside to find the blocks that changed.
constexpr int TextBlocks = WindowScaleBlocks(TextDotsWide);
constexpr int CellDotsHigh = TextDotsHigh / TextRows;
uint8_t TextBlockChanged[TextDotsHigh * TextBlocks];
uint32_t OldRow[CellDotsHigh * TextDotsWide];

void DestroyTextures()
{
    for (SDL_Texture** texture : {&TextTexture, &GraphicsTexture, &Scaled}) {
        if (*texture) SDL_DestroyTexture(*texture);
        *texture = nullptr;
    }
    ScaledW = ScaledH = 0;
}

bool CreateTextures()
{
    TextTexture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, TextDotsWide, TextDotsHigh);
    GraphicsTexture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, GraphicsWidth, GraphicsHeight);
    if (!TextTexture || !GraphicsTexture) return false;
    SDL_SetTextureScaleMode(TextTexture, SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(GraphicsTexture, SDL_ScaleModeNearest);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(Renderer, &info) == 0) {
        TargetsWork = info.flags & SDL_RENDERER_TARGETTEXTURE;
        MaxTextureW = info.max_texture_width;
        MaxTextureH = info.max_texture_height;
    }
    return true;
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

// Whether this machine has a graphics processor the user may drive. Without one SDL's GPU
// renderer would run on a CPU rasteriser, whose libraries and threads stay loaded after the
// renderer is given up: it is not tried at all.
bool GraphicsProcessorPresent()
{
    DIR* dir = opendir("/dev/dri");
    bool found = false;
    if (dir) {
        while (dirent* entry = readdir(dir)) {
            std::string node = std::string("/dev/dri/") + entry->d_name;
            if ((std::strncmp(entry->d_name, "renderD", 7) == 0 || std::strncmp(entry->d_name, "card", 4) == 0) &&
                access(node.c_str(), R_OK | W_OK) == 0)
                found = true;
        }
        closedir(dir);
    }
    return found || access("/dev/nvidiactl", R_OK | W_OK) == 0;
}

// The frame a window manager is taken to put around the window until it says (once the
// window is shown): a title bar above, a thin border on the other sides.
constexpr WindowFrame GuessedFrame = {40, 4, 4, 4};

// The display's area that windows may cover; its whole bounds when SDL cannot say.
SDL_Rect UsableArea()
{
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) SDL_GetDisplayBounds(0, &usable);
    return usable;
}

// Hidden and untitled until the way of drawing is chosen, so that no trial window ever shows.
SDL_Window* CreateWindow()
{
    SDL_Rect place = WindowFirstPlace(UsableArea(), GuessedFrame);
    SDL_Window* window = SDL_CreateWindow("", place.x, place.y, place.w, place.h,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (window) WindowSetIcon(window);
    return window;
}

// Once shown, the window manager may say how large its frame really is: the window then takes
// the first place for that frame (a manager that does not say, or none, leaves the guess).
// SDL's position is the inside's.
void FitFrame()
{
    SDL_PumpEvents();
    WindowFrame frame{};
    if (SDL_GetWindowBordersSize(Window, &frame.Top, &frame.Left, &frame.Bottom, &frame.Right) != 0) return;
    if (frame.Top <= 0 && frame.Left <= 0 && frame.Bottom <= 0 && frame.Right <= 0) return;
    SDL_Rect place = WindowFirstPlace(UsableArea(), frame), now{};
    SDL_GetWindowPosition(Window, &now.x, &now.y);
    SDL_GetWindowSize(Window, &now.w, &now.h);
    if (now.w != place.w || now.h != place.h) SDL_SetWindowSize(Window, place.w, place.h);
    if (now.x != place.x + frame.Left || now.y != place.y + frame.Top) SDL_SetWindowPosition(Window, place.x + frame.Left, place.y + frame.Top);
}

// Renders into Dots the rows of the frame buffer that differ from the last rendering (all of
// them after a text picture or with a new palette); BlockChanged says where they differ.
void RenderGraphicsChanges()
{
    const uint8_t* frame = Pc->FrameBuffer;
    bool all = !RenderedValid || std::memcmp(RenderedPalette, Pc->Machine->Palette, sizeof RenderedPalette) != 0;
    if (all) {
        std::memcpy(RenderedPalette, Pc->Machine->Palette, sizeof RenderedPalette);
        std::memcpy(RenderedFrame, frame, sizeof RenderedFrame);
        std::fill(std::begin(BlockChanged), std::end(BlockChanged), 1);
        Pc->RenderGraphicsRows(*Pc->Machine, frame, 0, GraphicsHeight, Dots.data());
        RenderedValid = true;
        return;
    }
    static HostGraphicsChange moved;
    HostGraphicsCompare(frame, RenderedFrame, &moved);
    constexpr int Quarters = WindowScaleBlock / HostChangeBlockPixels;  // the tracker's blocks in a scaled one
    static_assert(WindowScaleBlock % HostChangeBlockPixels == 0 && GraphicsWidth % WindowScaleBlock == 0, "whole blocks");
    int run = -1;  // the first row of the run of changed rows being gathered
    for (int y = 0; y <= GraphicsHeight; ++y) {
        bool changed = y < GraphicsHeight && moved.Row[y];
        if (changed) {
            for (int k = 0; k < GraphicsBlocks; ++k) BlockChanged[y * GraphicsBlocks + k] = moved.Within(y, 1, k * Quarters, Quarters);
            std::memcpy(RenderedFrame + y * GraphicsWidth, frame + y * GraphicsWidth, GraphicsWidth);
        } else if (y < GraphicsHeight) {
            std::fill_n(BlockChanged + y * GraphicsBlocks, GraphicsBlocks, 0);
        }
        if (changed && run < 0) run = y;
        if (!changed && run >= 0) {
            Pc->RenderGraphicsRows(*Pc->Machine, frame, run, y - run, Dots.data());
            run = -1;
        }
    }
}

// Renders the text screen of retrace `frame` into Dots, the overlay and the selection over it,
// and flags in TextBlockChanged the blocks that differ from what Dots held.
void RenderTextChanges(int64_t frame)
{
    const PcMachine& screen = WindowOverlayScreen();
    for (int row = 0; row < TextRows; ++row) {
        uint32_t* dots = Dots.data() + size_t(row) * CellDotsHigh * TextDotsWide;
        std::memcpy(OldRow, dots, sizeof OldRow);
        Pc->RenderTextRows(screen, frame, row, 1, Dots.data(), nullptr);
        WindowOverlayMark(Dots.data(), row);
        WindowSelectOverlay(Dots.data(), row);
        for (int y = 0; y < CellDotsHigh; ++y) {
            const uint32_t* now = dots + y * TextDotsWide;
            const uint32_t* before = OldRow + y * TextDotsWide;
            uint8_t* flags = TextBlockChanged + (row * CellDotsHigh + y) * TextBlocks;
            if (std::memcmp(now, before, sizeof(uint32_t) * TextDotsWide) == 0) {
                std::fill_n(flags, TextBlocks, 0);
                continue;
            }
            for (int k = 0; k < TextBlocks; ++k) {
                int x = k * WindowScaleBlock, n = std::min(WindowScaleBlock, TextDotsWide - x);
                flags[k] = std::memcmp(now + x, before + x, sizeof(uint32_t) * size_t(n)) != 0;
            }
        }
    }
}

// Without a window manager nobody acts on SDL's request for full screen, while SDL already
// draws for it: the window itself covers its display then, and goes back where it was.
struct {
    bool On = false;
    SDL_Rect Before{};
} OwnFullScreen;

void ToggleOwnFullScreen()
{
    if (OwnFullScreen.On) {
        const SDL_Rect& was = OwnFullScreen.Before;
        SDL_SetWindowSize(Window, was.w, was.h);
        SDL_SetWindowPosition(Window, was.x, was.y);
        OwnFullScreen.On = false;
        return;
    }
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(Window)), &screen) != 0) return;
    SDL_Rect& was = OwnFullScreen.Before;
    SDL_GetWindowPosition(Window, &was.x, &was.y);
    SDL_GetWindowSize(Window, &was.w, &was.h);
    SDL_SetWindowPosition(Window, screen.x, screen.y);
    SDL_SetWindowSize(Window, screen.w, screen.h);
    SDL_RaiseWindow(Window);
    OwnFullScreen.On = true;
}

void Include(const SDL_Rect& rect)
{
    if (Damage.w == 0 || Damage.h == 0) {
        Damage = rect;
        return;
    }
    SDL_UnionRect(&Damage, &rect, &Damage);
}

// The CPU path on X11: straight into the pixels the server shares with us.
bool DrawOnCanvas(int w, int h, const uint8_t* changed)
{
    int outW = 0, outH = 0;
    SDL_GetWindowSize(Window, &outW, &outH);
    uint32_t* pixels = nullptr;
    bool fresh = false;
    if (!WindowX11Canvas(outW, outH, &pixels, &fresh)) return false;
    WindowLayout layout = WindowLayoutFor(outW, outH, w, h);
    if (fresh || !SurfaceWhole) {
        std::fill(pixels, pixels + size_t(outW) * outH, 0u);
        WindowScaleForget();
        SurfaceWhole = true;
        Include({0, 0, outW, outH});
    }
    uint32_t* out = pixels + size_t(layout.Box.y) * outW + layout.Box.x;
    int first = 0, last = 0;
    if (WindowSharpScale(Dots.data(), w, h, layout, out, outW, &first, &last, changed))
        Include({layout.Box.x, layout.Box.y + first, layout.Box.w, last - first + 1});
    return true;
}

// `changed`: the blocks of the source that changed, if known (else the scaler compares them).
void DrawOnSurface(int w, int h, const uint8_t* changed)
{
    if (WindowX11Draws() && DrawOnCanvas(w, h, changed)) return;
    SDL_Surface* surface = SDL_GetWindowSurface(Window);
    if (!surface) {
        WindowScaleForget();  // the changes said this time are not drawn: the next drawing is whole
        return;
    }
    WindowLayout layout = WindowLayoutFor(surface->w, surface->h, w, h);
    if (surface != Surface || !SurfaceWhole) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        WindowScaleForget();
        Surface = surface;
        SurfaceWhole = true;
        Include({0, 0, surface->w, surface->h});
    }
    // Straight into the window's pixels when they are 0xRRGGBB, as on X11; else through Box.
    bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    uint32_t* out = nullptr;
    int pitch = layout.Box.w;
    if (direct) {
        out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + size_t(layout.Box.y) * surface->pitch) + layout.Box.x;
        pitch = surface->pitch / 4;
    } else {
        Box.resize(size_t(layout.Box.w) * layout.Box.h);
        out = Box.data();
    }
    int first = 0, last = 0;
    if (!WindowSharpScale(Dots.data(), w, h, layout, out, pitch, &first, &last, changed)) return;
    SDL_Rect rows{layout.Box.x, layout.Box.y + first, layout.Box.w, last - first + 1};
    if (!direct)
        SDL_ConvertPixels(rows.w, rows.h, SDL_PIXELFORMAT_RGB888, Box.data() + size_t(first) * layout.Box.w,
                          layout.Box.w * int(sizeof(uint32_t)), surface->format->format,
                          static_cast<uint8_t*>(surface->pixels) + size_t(rows.y) * surface->pitch +
                              size_t(rows.x) * surface->format->BytesPerPixel,
                          surface->pitch);
    Include(rows);
}

void DrawWithRenderer(SDL_Texture* source, int w, int h)
{
    SDL_UpdateTexture(source, nullptr, Dots.data(), w * int(sizeof(uint32_t)));
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(Renderer, &outW, &outH);
    WindowLayout layout = WindowLayoutFor(outW, outH, w, h);
    // Nearest neighbour to the integer multiple keeps every dot square; the smooth step to the
    // 4:3 box then only blends the edges between dots. Without target textures: one step.
    if (EnsureScaled(layout) && SDL_SetRenderTarget(Renderer, Scaled) == 0) {
        SDL_RenderCopy(Renderer, source, nullptr, nullptr);
        SDL_SetRenderTarget(Renderer, nullptr);
        source = Scaled;
    }
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    SDL_RenderCopy(Renderer, source, nullptr, &layout.Box);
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

void WindowSetIcon(SDL_Window* window)
{
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(WindowIconRgba), WindowIconSize, WindowIconSize, 32,
                                                           4 * WindowIconSize, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

SDL_Rect WindowFirstPlace(const SDL_Rect& usable, const WindowFrame& frame)
{
    const int roomW = usable.w - frame.Left - frame.Right, roomH = usable.h - frame.Top - frame.Bottom;
    SDL_Rect place{0, 0, 0, 0};
    for (SDL_Point size : {SDL_Point{1440, 1080}, SDL_Point{960, 720}})
        if (place.w == 0 && size.x <= roomW && size.y <= roomH) place = {0, 0, size.x, size.y};
    if (place.w == 0) {
        const int unit = std::max(80, std::min(roomW / 4, roomH / 3));  // a quarter of the width
        place = {0, 0, 4 * unit, 3 * unit};
    }
    place.x = usable.x + std::max(0, (roomW - place.w) / 2);
    place.y = usable.y + std::max(0, (roomH - place.h) / 2);
    return place;
}

bool WindowOpen()
{
    Window = CreateWindow();
    if (Window && GraphicsProcessorPresent())
        Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (Renderer && DrawnByCpu(Renderer)) {
        // A graphics library rasterised on the CPU: the window's own pixels cost far less.
        SDL_DestroyRenderer(Renderer);
        SDL_DestroyWindow(Window);
        Renderer = nullptr;
        Window = CreateWindow();
    }
    Scaling = Renderer ? WindowScaling::Targets : WindowScaling::Cpu;
    if (Window) WindowX11Connect(Window);
    if (Window && !Renderer && !WindowX11Draws() && !SDL_GetWindowSurface(Window)) {
        Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
        Scaling = WindowScaling::Targets;
    }
    if (!Window || (Renderer && !CreateTextures())) {
        WindowClose();
        return false;
    }
    Dots.assign(TextDotsWide * TextDotsHigh, 0);
    RenderedValid = false;
    Surface = nullptr;
    SurfaceWhole = false;
    Damage = {};
    SDL_SetWindowMinimumSize(Window, 320, 240);
    SDL_SetWindowTitle(Window, WindowTitle);
    SDL_ShowWindow(Window);
    FitFrame();
    return true;
}

void WindowClose()
{
    WindowX11Connect(nullptr);
    DestroyTextures();
    if (Renderer) SDL_DestroyRenderer(Renderer);
    if (Window) SDL_DestroyWindow(Window);
    Renderer = nullptr;
    Window = nullptr;
    Surface = nullptr;
    OwnFullScreen.On = false;
    TargetsWork = false;
    MaxTextureW = MaxTextureH = 0;
}

void WindowDraw(int64_t frame)
{
    bool graphics = Pc->Machine->VideoMode == VideoModeGraphics;
    int w = graphics ? GraphicsWidth : TextDotsWide, h = graphics ? GraphicsHeight : TextDotsHigh;
    if (graphics) {
        RenderGraphicsChanges();
    } else {
        RenderTextChanges(frame);
        RenderedValid = false;
    }
    if (Scaling == WindowScaling::Cpu)
        DrawOnSurface(w, h, graphics ? BlockChanged : TextBlockChanged);
    else
        DrawWithRenderer(graphics ? GraphicsTexture : TextTexture, w, h);
}

void WindowPresentFrame()
{
    if (Scaling == WindowScaling::Targets) {
        SDL_RenderPresent(Renderer);
        return;
    }
    if (Damage.w > 0 && Damage.h > 0) {
        if (WindowX11Draws())
            WindowX11Put(Damage);
        else
            SDL_UpdateWindowSurfaceRects(Window, &Damage, 1);
    }
    Damage = {};
}

void WindowInvalidate()
{
    SurfaceWhole = false;
    WindowScaleForget();
}

void WindowDeviceReset()
{
    WindowInvalidate();
    if (!Renderer) return;
    DestroyTextures();
    CreateTextures();
}

void WindowToggleFullScreen()
{
    bool full = OwnFullScreen.On || (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (OwnFullScreen.On || (!full && WindowX11Unmanaged()))
        ToggleOwnFullScreen();
    else
        SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    WindowInvalidate();
}

WindowScaling WindowScalingInUse() { return Scaling; }

void WindowUseScaling(WindowScaling scaling)
{
    if (scaling == WindowScaling::Targets && !Renderer) {
        Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
        if (Renderer && !CreateTextures()) DestroyTextures();
    }
    Scaling = scaling == WindowScaling::Targets && Renderer && TargetsWork ? WindowScaling::Targets : WindowScaling::Cpu;
    WindowInvalidate();
}

SDL_Renderer* WindowRenderer() { return Renderer; }
SDL_Texture* WindowScaledTexture() { return Scaled; }
SDL_Window* WindowHandle() { return Window; }
