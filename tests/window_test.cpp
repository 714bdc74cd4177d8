// The window host on SDL's dummy video driver: the key map, the typed text, the picture of the
// text screen and of mode 13h read back from the renderer, the sharp scaler, sleeping and exit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../hosts/core/input.h"
#include "../hosts/window/window.h"
#include "../platform/cp437.h"
#include "../platform/machine.h"
#include "../platform/pc_tables.h"
#include "../platform/vga_render.h"
#include "../platform/video.h"

// This executable's binding: the window host and nothing else, handed the program's PC and
// bound through the table it hands back, as pelvan37 binds the module.
const WindowPc ProgramPc = WindowPcOfProgram();
const HostFunctions* const WindowTable = Pelvan37WindowHost(&ProgramPc);
const bool Connected = WindowTable && (HostBind(*WindowTable), true);

namespace {

constexpr uint32_t Blue = 0x0000AA, Red = 0xAA0000, LightGrey = 0xAAAAAA, Yellow = 0xFFFF55, White = 0xFFFFFF;

struct Picture {
    int W = 0, H = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * W + x] & 0xFFFFFF; }
};

// What the window shows: read back from the renderer (or one of its textures) on the GPU path,
// from the window's own pixels on the CPU path.
Picture ReadBack(SDL_Texture* target)
{
    Picture picture;
    if (!target && WindowScalingInUse() == WindowScaling::Cpu) {
        SDL_Surface* surface = SDL_GetWindowSurface(WindowHandle());
        EXPECT_NE(surface, nullptr) << SDL_GetError();
        if (!surface) return picture;
        picture.W = surface->w;
        picture.H = surface->h;
        picture.Pixels.resize(static_cast<size_t>(picture.W) * picture.H);
        SDL_ConvertPixels(picture.W, picture.H, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_RGB888, picture.Pixels.data(), picture.W * 4);
        return picture;
    }
    SDL_Renderer* renderer = WindowRenderer();
    if (target) {
        SDL_QueryTexture(target, nullptr, nullptr, &picture.W, &picture.H);
        SDL_SetRenderTarget(renderer, target);
    } else {
        SDL_GetRendererOutputSize(renderer, &picture.W, &picture.H);
    }
    picture.Pixels.resize(static_cast<size_t>(picture.W) * picture.H);
    EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, picture.Pixels.data(), picture.W * 4), 0)
        << SDL_GetError();
    if (target) SDL_SetRenderTarget(renderer, nullptr);
    return picture;
}

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 255); }
int Distance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
    return worst;
}

class WindowHost : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        MachineReset();
        ASSERT_TRUE(HostWindowStart()) << SDL_GetError();
    }
    void TearDown() override { WindowShutDown(); }

    void Resize(int w, int h)
    {
        SDL_SetWindowSize(WindowHandle(), w, h);
        HostEvent ignored;
        while (HostWindowPollInput(&ignored)) {}
        SDL_Surface* surface = SDL_GetWindowSurface(WindowHandle());
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->w, w);
        ASSERT_EQ(surface->h, h);
    }

    // The text screen as the integer multiple holds it: dot (x, y) of the 720x400 picture.
    Picture TextDots(int64_t frame)
    {
        WindowUseScaling(WindowScaling::Targets);
        WindowDraw(frame);
        Picture scaled = ReadBack(WindowScaledTexture());
        Picture dots;
        dots.W = TextDotsWide;
        dots.H = TextDotsHigh;
        int nx = scaled.W / TextDotsWide, ny = scaled.H / TextDotsHigh;
        EXPECT_EQ(scaled.W, nx * TextDotsWide);
        EXPECT_EQ(scaled.H, ny * TextDotsHigh);
        for (int y = 0; y < dots.H; ++y)
            for (int x = 0; x < dots.W; ++x) dots.Pixels.push_back(scaled.At(x * nx + nx / 2, y * ny + ny / 2));
        return dots;
    }

    std::vector<HostEvent> Drain()
    {
        std::vector<HostEvent> events;
        HostEvent event;
        while (HostWindowPollInput(&event)) events.push_back(event);
        return events;
    }
};

void PushKey(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = 0)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

void PushText(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
    SDL_PushEvent(&event);
}

TEST(WindowKeys, KeyPressesGiveThePcCodes)
{
    struct Case {
        SDL_Scancode Scancode;
        SDL_Keycode Keycode;
        uint16_t Mod;
        PcPress Press;
        uint8_t Char, Scan;
    };
    const Case cases[] = {
        {SDL_SCANCODE_UP, SDLK_UP, 0, PcPress::Key, 0, 72},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, 0, PcPress::Key, 0, 80},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, PcPress::Key, 0, 75},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_SHIFT, PcPress::Key, 0, 77},
        {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, PcPress::Key, 0, 73},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, PcPress::Key, 0, 81},
        {SDL_SCANCODE_HOME, SDLK_HOME, 0, PcPress::Key, 0, 71},
        {SDL_SCANCODE_END, SDLK_END, 0, PcPress::Key, 0, 79},
        {SDL_SCANCODE_INSERT, SDLK_INSERT, 0, PcPress::Key, 0, 82},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, 0, PcPress::Key, 0, 83},
        {SDL_SCANCODE_F1, SDLK_F1, 0, PcPress::Key, 0, 59},
        {SDL_SCANCODE_F10, SDLK_F10, 0, PcPress::Key, 0, 68},
        {SDL_SCANCODE_F11, SDLK_F11, 0, PcPress::Key, 0, 133},
        {SDL_SCANCODE_F12, SDLK_F12, 0, PcPress::Key, 0, 134},
        // The keypad with NumLock off moves; with NumLock on its digit comes as text.
        {SDL_SCANCODE_KP_8, SDLK_KP_8, 0, PcPress::Key, 0, 72},
        {SDL_SCANCODE_KP_3, SDLK_KP_3, 0, PcPress::Key, 0, 81},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, 0, PcPress::Key, 0, 82},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, PcPress::Key, 0, 83},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, PcPress::Nothing, 0, 0},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, 0, PcPress::Nothing, 0, 0},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, PcPress::Key, 27, 1},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, PcPress::Key, 13, 28},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, PcPress::Key, 13, 28},
        {SDL_SCANCODE_TAB, SDLK_TAB, 0, PcPress::Key, 9, 15},
        {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, PcPress::Key, 0, 15},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, PcPress::Key, 8, 14},
        // Typing keys wait for their text; Ctrl with a letter is its control code.
        {SDL_SCANCODE_A, SDLK_a, 0, PcPress::Nothing, 0, 0},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, PcPress::Nothing, 0, 0},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, 0, PcPress::Nothing, 0, 0},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, PcPress::Key, 1, 30},
        {SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, PcPress::Key, 26, 44},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, PcPress::Nothing, 0, 0},
        // The break key, and the window's own key.
        {SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, PcPress::Break, 0, 0},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL, PcPress::Break, 0, 0},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, PcPress::Nothing, 0, 0},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, PcPress::ToggleFullScreen, 0, 0},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT, PcPress::ToggleFullScreen, 0, 0},
    };
    for (const Case& c : cases) {
        HostEvent key{HostEventKind::Key, 0xEE, 0xEE};
        PcPress press = WindowKeyPress(c.Scancode, c.Keycode, c.Mod, &key);
        SCOPED_TRACE(SDL_GetScancodeName(c.Scancode) + std::string(" mod ") + std::to_string(c.Mod));
        EXPECT_EQ(press, c.Press);
        if (press == PcPress::Key) {
            EXPECT_EQ(key.Kind, HostEventKind::Key);
            EXPECT_EQ(key.Char, c.Char);
            EXPECT_EQ(key.Scan, c.Scan);
        }
    }
}

TEST(WindowKeys, TypedTextBecomesCodePage437)
{
    struct Case {
        const char* Text;
        std::vector<uint8_t> Codes;
    };
    const Case cases[] = {
        {"a", {0x61}},
        {"Z ", {0x5A, 0x20}},
        {"\xC3\xA9", {0x82}},                 // é
        {"\xC3\x9F", {0xE1}},                 // ß
        {"\xE2\x98\xBA", {0x01}},             // ☺, the picture of code 01h
        {"\xE2\x96\x91\xE2\x94\x80", {0xB0, 0xC4}},  // ░─
        {"\xC2\xA0", {0xFF}},                 // no-break space
        {"a\xE2\x82\xAC" "b", {0x61, 0x62}},  // € is not in the code page
        {"\xE4\xB8\xAD", {}},                 // nor is 中
        {"\t\r\x1B", {}},                     // controls are keys, never text
        {"\xC3", {}},                         // a cut-off sequence
        {"\xFFq", {0x71}},                    // a stray byte
    };
    for (const Case& c : cases) {
        uint8_t codes[32];
        int count = WindowTextToCp437(c.Text, codes, 32);
        EXPECT_EQ(std::vector<uint8_t>(codes, codes + count), c.Codes) << c.Text;
    }
}

TEST(WindowCopy, CellsInReadingOrderAsUtf8)
{
    TextCell text[TextRows][TextColumns];
    for (auto& row : text)
        for (TextCell& cell : row) cell = {0x20, 0x07};
    auto put = [&](int row, int col, const char* s) {
        for (; *s; ++s, ++col) text[row][col].Char = static_cast<uint8_t>(*s);
    };
    put(0, 0, "ab  cd");
    put(1, 0, "\xDB\xB0 x");
    text[1][78].Char = 0xFF;  // shown as a blank
    const struct {
        int First, Last;
        const char* Text;
    } cases[] = {
        {0, 5, "ab  cd"},
        {5, 0, "ab  cd"},                            // dragged backwards
        {2, 3, ""},                                  // blanks only
        {4, 81, "cd\n\xE2\x96\x88\xE2\x96\x91"},  // from mid-row into the next
        {0, 2 * TextColumns - 1, "ab  cd\n\xE2\x96\x88\xE2\x96\x91 x"},
        {TextColumns, 3 * TextColumns - 1, "\xE2\x96\x88\xE2\x96\x91 x\n"},  // a blank row stays a row
        {TextRows * TextColumns - 1, TextRows * TextColumns - 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowCellsText(text, c.First, c.Last, AppendCp437Utf8), c.Text) << c.First << ".." << c.Last;
}

TEST(WindowLayout, FourThreeBoxAndIntegerMultiple)
{
    struct Case {
        int OutW, OutH, SrcW, SrcH;
        SDL_Rect Box;
        int ScaledW, ScaledH;
    };
    const Case cases[] = {
        {960, 720, 720, 400, {0, 0, 960, 720}, 1440, 800},
        {960, 720, 320, 200, {0, 0, 960, 720}, 960, 800},
        {1000, 600, 320, 200, {100, 0, 800, 600}, 960, 600},
        {960, 1000, 320, 200, {0, 140, 960, 720}, 960, 800},
        {1440, 1080, 720, 400, {0, 0, 1440, 1080}, 1440, 1200},
        {1920, 1080, 320, 200, {240, 0, 1440, 1080}, 1600, 1200},
        {300, 200, 320, 200, {17, 0, 266, 199}, 320, 200},
    };
    for (const Case& c : cases) {
        WindowLayout layout = WindowLayoutFor(c.OutW, c.OutH, c.SrcW, c.SrcH);
        SCOPED_TRACE(std::to_string(c.OutW) + "x" + std::to_string(c.OutH));
        EXPECT_EQ(layout.Box.x, c.Box.x);
        EXPECT_EQ(layout.Box.y, c.Box.y);
        EXPECT_EQ(layout.Box.w, c.Box.w);
        EXPECT_EQ(layout.Box.h, c.Box.h);
        EXPECT_EQ(layout.ScaledW, c.ScaledW);
        EXPECT_EQ(layout.ScaledH, c.ScaledH);
    }
}

TEST(WindowLayout, FirstPlaceFitsTheUsableAreaWithItsFrame)
{
    // x, y: the frame's top left; the inside is 4:3, its frame inside the usable area.
    struct Case {
        SDL_Rect Usable;
        WindowFrame Frame;
        SDL_Rect Place;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {40, 4, 4, 4}, {476, 158, 960, 720}},     // 1440x1080 would not fit with its title bar
        {{0, 0, 2560, 1440}, {40, 4, 4, 4}, {556, 158, 1440, 1080}},
        {{0, 0, 1280, 800}, {40, 4, 4, 4}, {156, 18, 960, 720}},
        {{0, 0, 1366, 768}, {0, 0, 0, 0}, {203, 24, 960, 720}},        // no frame: 960x720 fits as it is
        {{0, 0, 1366, 736}, {40, 4, 4, 4}, {219, 1, 920, 690}},        // a panel of 32: the largest 4:3 below
        {{0, 0, 1024, 600}, {40, 4, 4, 4}, {138, 0, 740, 555}},
        {{0, 32, 1024, 568}, {20, 1, 5, 1}, {149, 32, 724, 543}},      // a panel above: y starts below it
        {{100, 0, 300, 200}, {40, 4, 4, 4}, {100, 0, 320, 240}},       // never below 320x240
    };
    for (const Case& c : cases) {
        SDL_Rect place = WindowFirstPlace(c.Usable, c.Frame);
        SCOPED_TRACE(std::to_string(c.Usable.w) + "x" + std::to_string(c.Usable.h));
        EXPECT_EQ(place.x, c.Place.x);
        EXPECT_EQ(place.y, c.Place.y);
        EXPECT_EQ(place.w, c.Place.w);
        EXPECT_EQ(place.h, c.Place.h);
        EXPECT_EQ(place.w * 3, place.h * 4);
    }
}

// What a GPU gives: the nearest-neighbour multiple sampled linearly at the box's pixel centres.
uint32_t ReferencePixel(const std::vector<uint32_t>& source, int sw, int sh, const WindowLayout& layout, int x, int y)
{
    auto axis = [](int i, int out, int scaled, int factor, int* a, int* b, double* f) {
        double u = std::max(0.0, (i + 0.5) * scaled / out - 0.5);
        int t0 = static_cast<int>(std::floor(u));
        *f = u - t0;
        *a = t0 / factor;
        *b = std::min(t0 + 1, scaled - 1) / factor;
    };
    int x0, x1, y0, y1;
    double fx, fy;
    axis(x, layout.Box.w, layout.ScaledW, layout.ScaledW / sw, &x0, &x1, &fx);
    axis(y, layout.Box.h, layout.ScaledH, layout.ScaledH / sh, &y0, &y1, &fy);
    uint32_t result = 0;
    for (int shift : {0, 8, 16}) {
        auto c = [&](int px, int py) { return Channel(source[static_cast<size_t>(py) * sw + px], shift); };
        double top = c(x0, y0) * (1 - fx) + c(x1, y0) * fx, bottom = c(x0, y1) * (1 - fx) + c(x1, y1) * fx;
        result |= uint32_t(std::lround(top * (1 - fy) + bottom * fy)) << shift;
    }
    return result;
}

TEST(WindowScale, MatchesLinearSamplingOfTheIntegerMultiple)
{
    std::mt19937 random(37);
    struct Case {
        int SrcW, SrcH, OutW, OutH;
    };
    for (Case c : {Case{320, 200, 960, 720}, Case{720, 400, 960, 720}, Case{320, 200, 1000, 600},
                   Case{720, 400, 1440, 1080}, Case{37, 23, 333, 250}}) {
        std::vector<uint32_t> source(static_cast<size_t>(c.SrcW) * c.SrcH);
        for (uint32_t& p : source) p = random() & 0xFFFFFF;
        WindowLayout layout = WindowLayoutFor(c.OutW, c.OutH, c.SrcW, c.SrcH);
        WindowScaleForget();
        std::vector<uint32_t> out(static_cast<size_t>(layout.Box.w) * layout.Box.h);
        int first = -1, last = -1;
        ASSERT_TRUE(WindowSharpScale(source.data(), c.SrcW, c.SrcH, layout, out.data(), layout.Box.w, &first, &last));
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, layout.Box.h - 1);
        const uint32_t* box = out.data();
        int worst = 0;
        for (int y = 0; y < layout.Box.h; ++y)
            for (int x = 0; x < layout.Box.w; ++x)
                worst = std::max(worst, Distance(box[static_cast<size_t>(y) * layout.Box.w + x],
                                                 ReferencePixel(source, c.SrcW, c.SrcH, layout, x, y)));
        EXPECT_LE(worst, 2) << c.SrcW << "x" << c.SrcH << " into " << c.OutW << "x" << c.OutH;
    }
}

TEST(WindowScale, RescalesOnlyTheRowsThatChanged)
{
    const int w = 320, h = 200;
    WindowLayout layout = WindowLayoutFor(960, 720, w, h);
    std::vector<uint32_t> before(w * h, 0x102030), after = before;
    for (int x = 0; x < w; ++x) after[100 * w + x] = 0xFF00FF;
    // The box inside a wider buffer, as in a window's pixels: rows 1000 apart.
    const int pitch = 1000;
    std::vector<uint32_t> out(pitch * 720, 0xDEAD), fresh = out;
    int first = 0, last = 0;
    WindowScaleForget();
    WindowSharpScale(before.data(), w, h, layout, out.data(), pitch, &first, &last);
    std::vector<uint32_t> old = out;
    EXPECT_FALSE(WindowSharpScale(before.data(), w, h, layout, out.data(), pitch, &first, &last)) << "nothing changed";
    ASSERT_TRUE(WindowSharpScale(after.data(), w, h, layout, out.data(), pitch, &first, &last));
    // Source row 100 covers rows 400-403 of the multiple, 360-363 of the box, blended at its edges.
    EXPECT_GE(first, 358);
    EXPECT_LE(first, 360);
    EXPECT_GE(last, 363);
    EXPECT_LE(last, 364);
    WindowScaleForget();
    WindowSharpScale(after.data(), w, h, layout, fresh.data(), pitch, &first, &last);
    EXPECT_EQ(out, fresh) << "the rows rewritten make the whole new picture";
    EXPECT_NE(old, fresh);
    EXPECT_EQ(out[959], 0x102030u);
    EXPECT_EQ(out[960], 0xDEADu) << "nothing written past the box's width";
}

// A few pixels changed here and there, as the banner's dots do, in layouts with and without
// blended columns: each step rewrites only what they reach, and gives the fresh picture.
TEST(WindowScale, SparseChangesGiveTheFreshPicture)
{
    std::mt19937 random(7);
    struct Case {
        int SrcW, SrcH, OutW, OutH;
    };
    for (Case c : {Case{320, 200, 960, 720}, Case{320, 200, 1100, 700}, Case{37, 23, 333, 250}}) {
        SCOPED_TRACE(std::to_string(c.OutW) + "x" + std::to_string(c.OutH));
        WindowLayout layout = WindowLayoutFor(c.OutW, c.OutH, c.SrcW, c.SrcH);
        std::vector<uint32_t> source(static_cast<size_t>(c.SrcW) * c.SrcH, 0);
        std::vector<uint32_t> out(static_cast<size_t>(layout.Box.w) * layout.Box.h), fresh = out;
        int first = 0, last = 0;
        WindowScaleForget();
        WindowSharpScale(source.data(), c.SrcW, c.SrcH, layout, out.data(), layout.Box.w, &first, &last);
        for (int step = 0; step < 6; ++step) {
            // The first and last column and the first of a block, then anywhere.
            for (int x : {0, c.SrcW - 1, WindowScaleBlock * (step + 1)}) source[static_cast<size_t>(step % c.SrcH) * c.SrcW + std::min(x, c.SrcW - 1)] ^= 0xFFFFFF;
            for (int i = 0; i < 20; ++i) source[random() % source.size()] = random() & 0xFFFFFF;
            ASSERT_TRUE(WindowSharpScale(source.data(), c.SrcW, c.SrcH, layout, out.data(), layout.Box.w, &first, &last));
            WindowScaleForget();
            WindowSharpScale(source.data(), c.SrcW, c.SrcH, layout, fresh.data(), layout.Box.w, &first, &last);
            ASSERT_TRUE(out == fresh) << "step " << step;
        }
    }
}

TEST_F(WindowHost, TextCellGlyphInItsColours)
{
    Machine.Text[2][3] = {0x41, 0x1E};  // 'A', yellow on blue
    Picture dots = TextDots(0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) {
            bool lit = Font9x16[0x41][y] & (0x100 >> x);
            ASSERT_EQ(dots.At(3 * 9 + x, 2 * 16 + y), lit ? Yellow : Blue) << "dot " << x << "," << y;
        }
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) lit += dots.At(27 + x, 32 + y) == Yellow;
    EXPECT_GT(lit, 20) << "the glyph has dots";
    EXPECT_EQ(dots.At(0, 0), 0x000000) << "a blank in 07h";
}

TEST_F(WindowHost, NinthColumnRepeatsTheEighthOnlyForLineDrawing)
{
    for (int code = 0; code < 256; ++code) Machine.Text[code / 80][code % 80] = {uint8_t(code), 0x07};
    Picture dots = TextDots(0);
    for (int code = 0; code < 256; ++code) {
        int left = (code % 80) * 9, top = (code / 80) * 16;
        bool lineDrawing = code >= 0xC0 && code <= 0xDF;
        for (int y = 0; y < 16; ++y) {
            uint32_t eighth = dots.At(left + 7, top + y), ninth = dots.At(left + 8, top + y);
            if (lineDrawing)
                ASSERT_EQ(ninth, eighth) << "code " << code << " line " << y;
            else
                ASSERT_EQ(ninth, 0x000000u) << "code " << code << " line " << y;
        }
    }
    // The rule is visible: the horizontal line C4h joins its neighbour; the shade B0h does not.
    int c4 = 0xC4, b2 = 0xB2;
    bool joined = false, shadeJoined = false;
    for (int y = 0; y < 16; ++y) {
        joined = joined || dots.At((c4 % 80) * 9 + 8, (c4 / 80) * 16 + y) == LightGrey;
        shadeJoined = shadeJoined || dots.At((b2 % 80) * 9 + 8, (b2 / 80) * 16 + y) == LightGrey;
    }
    EXPECT_TRUE(joined);
    EXPECT_FALSE(shadeJoined);
}

TEST_F(WindowHost, BlinkingCellsAndTheCursorFollowTheFrameCount)
{
    Machine.Text[10][40] = {0xDB, 0x9F};  // a full block, blinking white on blue
    Machine.Text[5][5] = {0x20, 0x0A};    // the cursor's cell: light green on black
    Machine.CursorCol = 5;
    Machine.CursorRow = 5;
    BiosSetCursorShape(0x06, 0x07);
    // The cursor 8 frames on, 8 off; blinking characters 16 on, 16 off.
    struct Case {
        int64_t Frame;
        bool Characters, Cursor;
    };
    for (Case c : {Case{0, true, true}, Case{7, true, true}, Case{8, true, false}, Case{15, true, false}, Case{16, false, true},
                   Case{24, false, false}, Case{31, false, false}, Case{32, true, true}, Case{1008, false, true}}) {
        Picture dots = TextDots(c.Frame);
        SCOPED_TRACE("frame " + std::to_string(c.Frame));
        EXPECT_EQ(dots.At(40 * 9 + 4, 10 * 16 + 8), c.Characters ? White : Blue);
        // The underline cursor 06h-07h covers lines 13-14 of the cell, over its first 8 dots.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 9; ++x) {
                bool cursor = c.Cursor && (y == 13 || y == 14) && x < 8;
                ASSERT_EQ(dots.At(45 + x, 80 + y), cursor ? 0x55FF55u : 0x000000u) << "dot " << x << "," << y;
            }
    }
    for (auto shape : {std::pair<uint8_t, uint8_t>{0x20, 0x00}, {0x07, 0x06}}) {
        BiosSetCursorShape(shape.first, shape.second);
        Picture dots = TextDots(0);
        for (int y = 0; y < 16; ++y) EXPECT_EQ(dots.At(45, 80 + y), 0x000000u) << "no cursor for " << int(shape.first);
    }
}

// The reading aids' overlay: the prompt over the status row with its cursor, the mark inverted
// as a selection is; the PC's screen never written, and the plain screen back when it goes.
TEST_F(WindowHost, OverlayPromptOnTheStatusRowAndTheMarkInverted)
{
    Machine.Text[2][5] = {0x41, 0x1E};  // 'A', yellow on blue, to be marked
    Machine.Text[2][6] = {0x20, 0x1E};
    Machine.Text[24][0] = {0x42, 0x0C};  // the status row's 'B', light red, under the prompt
    const PcMachine before = Machine;
    Picture plain = TextDots(0);
    HostOverlay overlay{};
    overlay.PromptShown = true;
    for (TextCell& cell : overlay.Prompt) cell = {0x20, 0x70};
    overlay.Prompt[0] = {'/', 0x70};
    overlay.PromptCursor = 1;
    overlay.MarkRow = 2, overlay.MarkColumn = 5, overlay.MarkLength = 2;
    HostWindowOverlay(&overlay);
    Picture shown = TextDots(0);
    EXPECT_EQ(std::memcmp(&before, &Machine, sizeof Machine), 0) << "the PC's screen is never written";
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 18; ++x) {
            ASSERT_EQ(shown.At(5 * 9 + x, 2 * 16 + y), plain.At(5 * 9 + x, 2 * 16 + y) ^ 0xFFFFFF) << "dot " << x << "," << y;
            ASSERT_EQ(shown.At(4 * 9 + x / 2, 2 * 16 + y), plain.At(4 * 9 + x / 2, 2 * 16 + y)) << "unmarked";
        }
    int slash = 0, grey = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) {
            slash += shown.At(x, 24 * 16 + y) == 0x000000 && (Font9x16['/'][y] & (0x100 >> x));
            grey += shown.At(9 + x, 24 * 16 + y) == LightGrey;
        }
    EXPECT_GT(slash, 5) << "the prompt's slash, black on grey";
    EXPECT_GT(grey, 100) << "the cursor's cell, grey with the underline cursor";
    EXPECT_LT(grey, 9 * 16);
    HostWindowOverlay(nullptr);
    Picture back = TextDots(0);
    EXPECT_TRUE(back.Pixels == plain.Pixels);
}

TEST_F(WindowHost, GraphicsThroughThePaletteShownFourThree)
{
    Resize(1000, 600);
    BiosSetVideoMode(VideoModeGraphics);
    Machine.Palette[200][0] = 63;
    Machine.Palette[200][1] = 0;
    Machine.Palette[200][2] = 31;
    // The top-left quarter in colour 1 (blue), one pixel at 300,150 in colour 200.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) FrameBuffer[y * 320 + x] = 1;
    FrameBuffer[150 * 320 + 300] = 200;
    for (WindowScaling scaling : {WindowScaling::Cpu, WindowScaling::Targets}) {
        WindowUseScaling(scaling);
        SCOPED_TRACE(scaling == WindowScaling::Cpu ? "cpu" : "targets");
        WindowDraw(0);
        Picture out = ReadBack(nullptr);
        // 320x200 fills an 800x600 box at x 100: each pixel 2.5 wide and 3 high.
        EXPECT_EQ(out.At(99, 10), 0x000000u) << "the bar left of the box";
        EXPECT_EQ(out.At(900, 10), 0x000000u) << "the bar right of the box";
        EXPECT_EQ(out.At(101, 1), Blue);
        EXPECT_EQ(out.At(100 + 396, 296), Blue);
        EXPECT_EQ(out.At(100 + 404, 296), 0x000000u);
        EXPECT_EQ(out.At(100 + 396, 304), 0x000000u);
        EXPECT_LE(Distance(out.At(100 + 751, 451), 0xFF007D), 2) << "palette entry 200 through the DAC";
        EXPECT_EQ(out.At(100 + 751, 457), 0x000000u);
        if (scaling == WindowScaling::Targets) {
            Picture scaled = ReadBack(WindowScaledTexture());
            EXPECT_EQ(scaled.W, 960);
            EXPECT_EQ(scaled.H, 600);
            for (int y = 450; y < 453; ++y)
                for (int x = 900; x < 903; ++x) EXPECT_EQ(scaled.At(x, y), 0xFF007Du) << "a 3x3 block";
            EXPECT_EQ(scaled.At(903, 450), 0x000000u);
        }
    }
}

// Mode 13h is rendered and scaled again only where the frame buffer or the palette changed:
// after each change the window must show what a window drawn afresh shows.
TEST_F(WindowHost, GraphicsDrawnInPartsMatchAFreshDrawing)
{
    struct Change {
        const char* What;
        void (*Apply)();
    };
    const Change changes[] = {
        {"one pixel of one row", [] { FrameBuffer[77 * 320 + 5] = 40; }},
        {"the first and the last row", [] {
             for (int x = 0; x < 320; ++x) FrameBuffer[x] = FrameBuffer[199 * 320 + x] = uint8_t(x);
         }},
        {"a palette entry in use, no pixel", [] { Machine.Palette[40][1] = 63; }},
        {"a text picture in between", [] {
             BiosSetVideoMode(VideoModeText);
             WindowDraw(0);
             BiosSetVideoMode(VideoModeGraphics);
             for (int i = 0; i < FrameBufferSize; ++i) FrameBuffer[i] = uint8_t(i / 320 + i % 7);
         }},
        {"nothing", [] {}},
    };
    Resize(960, 720);
    WindowUseScaling(WindowScaling::Cpu);
    BiosSetVideoMode(VideoModeGraphics);
    for (int i = 0; i < FrameBufferSize; ++i) FrameBuffer[i] = uint8_t(i % 13);
    WindowDraw(0);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.What);
        change.Apply();
        WindowDraw(0);
        Picture parts = ReadBack(nullptr);
        WindowShutDown();
        ASSERT_TRUE(HostWindowStart());
        Resize(960, 720);
        WindowUseScaling(WindowScaling::Cpu);
        WindowDraw(0);
        Picture fresh = ReadBack(nullptr);
        ASSERT_EQ(parts.Pixels.size(), fresh.Pixels.size());
        EXPECT_TRUE(parts.Pixels == fresh.Pixels);
    }
}

// The text screen is drawn over its last picture, only the blocks that changed: after each
// change the window must show what a window drawn afresh shows.
TEST_F(WindowHost, TextDrawnInPartsMatchAFreshDrawing)
{
    static int64_t frame = 0;
    static HostOverlay overlay{};
    struct Change {
        const char* What;
        void (*Apply)();
    };
    const Change changes[] = {
        {"one cell", [] { Machine.Text[7][33] = {'#', 0x1E}; }},
        {"the first and the last cell", [] {
             Machine.Text[0][0] = {'A', 0x4F};
             Machine.Text[TextRows - 1][TextColumns - 1] = {'Z', 0x2A};
         }},
        {"the cursor moved", [] { Machine.CursorRow = 12, Machine.CursorCol = 40; }},
        {"blinking cells in their off phase", [] { frame = 20; }},
        {"a mark on the overlay", [] {
             overlay.MarkRow = 3, overlay.MarkColumn = 70, overlay.MarkLength = 10;
             HostWindowOverlay(&overlay);
         }},
        {"the overlay gone", [] { HostWindowOverlay(nullptr); }},
        {"a graphics picture in between", [] {
             BiosSetVideoMode(VideoModeGraphics);
             WindowDraw(frame);
             BiosSetVideoMode(VideoModeText);
             Machine.Text[24][1] = {'q', 0x07};
         }},
        {"nothing", [] {}},
    };
    Resize(960, 720);
    WindowUseScaling(WindowScaling::Cpu);
    for (int row = 0; row < TextRows; ++row)
        for (int col = 0; col < TextColumns; ++col)
            Machine.Text[row][col] = {uint8_t(row * 80 + col), uint8_t((row * 7 + col) & 0xFF)};
    WindowDraw(frame);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.What);
        change.Apply();
        WindowDraw(frame);
        Picture parts = ReadBack(nullptr);
        WindowShutDown();
        ASSERT_TRUE(HostWindowStart());
        Resize(960, 720);
        WindowUseScaling(WindowScaling::Cpu);
        WindowDraw(frame);
        Picture fresh = ReadBack(nullptr);
        ASSERT_EQ(parts.Pixels.size(), fresh.Pixels.size());
        EXPECT_TRUE(parts.Pixels == fresh.Pixels);
    }
    HostWindowOverlay(nullptr);
}

TEST_F(WindowHost, BothScalingsAgree)
{
    Resize(960, 720);
    for (int row = 0; row < TextRows; ++row)
        for (int col = 0; col < TextColumns; ++col)
            Machine.Text[row][col] = {uint8_t(row * 80 + col), uint8_t((row * 7 + col) & 0x7F)};
    WindowUseScaling(WindowScaling::Cpu);
    WindowDraw(0);
    Picture cpu = ReadBack(nullptr);
    WindowUseScaling(WindowScaling::Targets);
    WindowDraw(0);
    Picture targets = ReadBack(nullptr);
    ASSERT_EQ(cpu.Pixels.size(), targets.Pixels.size());
    int far = 0;
    for (size_t i = 0; i < cpu.Pixels.size(); ++i) far += Distance(cpu.Pixels[i], targets.Pixels[i]) > 8;
    EXPECT_LT(far, int(cpu.Pixels.size() / 100)) << "pixels that differ by more than 8 levels";
}

TEST_F(WindowHost, TypedKeysArriveOnceAndInOrder)
{
    PushKey(SDL_SCANCODE_A, SDLK_a);
    PushText("a");
    PushKey(SDL_SCANCODE_UP, SDLK_UP);
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PushText("\xC3\xA9");  // é from a dead key: no key press of its own
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    std::vector<HostEvent> events = Drain();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].Char, 'a');
    EXPECT_EQ(events[0].Scan, 30);
    EXPECT_EQ(events[1].Char, 0);
    EXPECT_EQ(events[1].Scan, 72);
    EXPECT_EQ(events[2].Char, 27);
    EXPECT_EQ(events[3].Char, 0x82);
    EXPECT_EQ(events[3].Scan, 0);
    EXPECT_TRUE(SDL_GetWindowFlags(WindowHandle()) & SDL_WINDOW_FULLSCREEN_DESKTOP) << "Alt+Enter";
}

TEST_F(WindowHost, BreakAndClosingTheWindowGoAheadOfWaitingKeys)
{
    for (int i = 0; i < 20; ++i) PushText("x");
    PushKey(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
    std::vector<HostEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, HostEventKind::Break);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, HostEventKind::Break);
}

void PushWheel(int y, bool flipped = false)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

// One Up (72) or Down (80) a notch, the direction as the user turned it, and never more keys
// than the BIOS buffer and its hold take with what already waits.
TEST_F(WindowHost, WheelNotchesAreUpAndDownKeys)
{
    struct Case {
        int Y;
        bool Flipped;
        int Count;
        uint8_t Scan;
    };
    for (Case c : {Case{1, false, 1, 72}, Case{-3, false, 3, 80}, Case{2, true, 2, 80}, Case{0, false, 0, 0}}) {
        PushWheel(c.Y, c.Flipped);
        std::vector<HostEvent> events = Drain();
        ASSERT_EQ(static_cast<int>(events.size()), c.Count) << "wheel " << c.Y;
        for (const HostEvent& e : events) {
            EXPECT_EQ(e.Kind, HostEventKind::Key);
            EXPECT_EQ(e.Char, 0);
            EXPECT_EQ(e.Scan, c.Scan);
        }
    }
    // A fast wheel behind keys already waiting: only what is left of 15 + 64.
    Machine.KeyCount = KeyBufferSize;
    Machine.HeldCount = 60;
    PushWheel(-500);
    EXPECT_EQ(Drain().size(), static_cast<size_t>(KeyHoldSize - 60));
    Machine.HeldCount = KeyHoldSize;
    PushWheel(-5);
    EXPECT_TRUE(Drain().empty());
    HostEvent keys[200];
    EXPECT_EQ(HostWheelKeys(-500, 0, keys, 200), KeyBufferSize + KeyHoldSize);
    EXPECT_EQ(HostWheelKeys(3, 78, keys, 200), 1);
}

Uint32 PushKeyLater(Uint32, void*)
{
    PushKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
    return 0;
}

TEST_F(WindowHost, SleepEndsAtTheDeadlineOrWithNewInput)
{
    int64_t start = HostWindowNow();
    HostWindowSleepUntil(start + 30 * 1000000LL);
    EXPECT_GE(HostWindowNow(), start + 30 * 1000000LL);

    // A key arriving during a long sleep ends it.
    SDL_TimerID timer = SDL_AddTimer(50, PushKeyLater, nullptr);
    ASSERT_NE(timer, 0) << SDL_GetError();
    start = HostWindowNow();
    HostWindowSleepUntil(start + 20 * 1000000000LL);
    EXPECT_LT(HostWindowNow() - start, 10 * 1000000000LL);
    // The key is not taken yet: it does not cut the next sleep short.
    start = HostWindowNow();
    HostWindowSleepUntil(start + 40 * 1000000LL);
    EXPECT_GE(HostWindowNow(), start + 40 * 1000000LL);
    std::vector<HostEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Scan, 80);
}

// The window redraws the blink while the program sleeps, and turns it on the retrace the frame
// rule names (VgaFrameAt): just before the retrace that starts frame 16k + 8 the cursor is
// still on, just after it off; the simulator and the page draw the same frames.
TEST_F(WindowHost, CursorBlinksWhileTheProgramSleepsOnTheRetraceOfItsFrame)
{
    Resize(960, 720);
    Machine.Text[0][0] = {0x20, 0x07};
    BiosSetCursorShape(0x06, 0x07);
    // Dot 4 of line 13 of cell 1,1 lands at 5,24 of the 960x720 box.
    auto cursorShown = [] { return ReadBack(nullptr).At(5, 24) == LightGrey; };
    constexpr int64_t Ms = 1000000;
    int64_t edge = (VgaFrameAt(HostWindowNow()) / 16 + 2) * 16 + 8;  // the cursor goes out with this frame
    HostWindowPresent();
    for (int64_t lap : {0, 16}) {
        HostWindowSleepUntil(RetraceStartNs(edge + lap) - 2 * Ms);
        EXPECT_TRUE(cursorShown()) << "before retrace " << edge + lap << ", now frame " << VgaFrameAt(HostWindowNow());
        HostWindowSleepUntil(RetraceStartNs(edge + lap) + 2 * Ms);
        HostWindowPresent();  // as the platform does before each sleep: a sleep may end on the edge itself
        EXPECT_FALSE(cursorShown()) << "after retrace " << edge + lap << ", now frame " << VgaFrameAt(HostWindowNow());
    }
}

TEST_F(WindowHost, BellSoundsThroughTheAudioDevice)
{
    HostWindowBell();
    EXPECT_NE(WindowAudioIdle(HostWindowNow()), HostForever) << "the dummy audio device took the beep";
}

TEST(WindowStart, FailsCleanlyWithoutVideo)
{
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(HostWindowStart());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_EQ(WindowHandle(), nullptr);
    // No display and no driver asked for: SDL would fall back to one that shows nothing, and
    // the reader would wait unseen for keys; the host refuses instead.
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(HostWindowStart());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

TEST(WindowExit, WritesTheHeldMessageAfterClosingAndExitsWithTheCode)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        MachineReset();
        if (!HostWindowStart()) _exit(99);
        for (char c : std::string("Runtime error 002 at 0000:0000.\r\n")) HostWindowWriteStdout(uint8_t(c));
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) _exit(98);
        HostWindowExit(2, EndKind::RuntimeError);
    }
    close(pipeFds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(out, "Runtime error 002 at 0000:0000.\r\n");
}

}  // namespace
