// Makes the program's icon from the issue's own block art: the "#37" of its title page, in the
// colours of the title banner's wave (magenta, red, yellow, green), bright on a dark tile, with a
// row of the wave's dots below it. Each size is drawn for itself, so that 32 px stays sharp.
// usage: icon TITLE-PAGE.txt SIZE OUT.png [SIZE OUT.png]...  (an OUT ending in .cpp is C++ source
// defining the RGBA bytes that hosts/window/window.h declares, for the window to set as its icon)
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The art as half cells: two rows a text line (a cell's top and bottom), true where lit.
struct Art {
    int Width = 0, Height = 0;
    std::vector<bool> Lit;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height && Lit[std::size_t(y) * Width + x]; }
};

std::u32string Decode(const std::string& utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < utf8.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(c);
        i += length;
    }
    return out;
}

// The block art that stands right of the title page's framed box ("╔" to "╚"), up to the
// shaded border ('░') on each line.
bool ReadArt(const char* path, Art* art)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::u32string> segments;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        const std::u32string text = Decode(line);
        inside = inside || text.find(U'╔') != std::u32string::npos;
        if (!inside) continue;
        const std::size_t edge = text.find_last_of(U"╗║╢╝");
        if (edge == std::u32string::npos) return false;
        const std::size_t border = text.find(U'░', edge);
        segments.push_back(text.substr(edge + 1, border == std::u32string::npos ? std::u32string::npos : border - edge - 1));
        if (text.find(U'╚') != std::u32string::npos) break;
    }
    int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
    auto upper = [](char32_t c) { return c == U'█' || c == U'▀'; };
    auto lower = [](char32_t c) { return c == U'█' || c == U'▄'; };
    for (int row = 0; row < int(segments.size()); ++row)
        for (int x = 0; x < int(segments[row].size()); ++x)
            if (upper(segments[row][x]) || lower(segments[row][x])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, 2 * row + (upper(segments[row][x]) ? 0 : 1));
                bottom = std::max(bottom, 2 * row + (lower(segments[row][x]) ? 1 : 0));
            }
    if (right < 0) return false;
    art->Width = right - left + 1;
    art->Height = bottom - top + 1;
    art->Lit.assign(std::size_t(art->Width) * art->Height, false);
    for (int y = 0; y < art->Height; ++y)
        for (int x = 0; x < art->Width; ++x) {
            const int half = top + y;
            const std::u32string& segment = segments[half / 2];
            const char32_t c = left + x < int(segment.size()) ? segment[left + x] : U' ';
            art->Lit[std::size_t(y) * art->Width + x] = half % 2 == 0 ? upper(c) : lower(c);
        }
    return true;
}

struct Rgb {
    double R, G, B;  // linear light
};

double ToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
uint8_t FromLinear(double c)
{
    c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
}
Rgb Colour(int r, int g, int b) { return {ToLinear(r / 255.0), ToLinear(g / 255.0), ToLinear(b / 255.0)}; }

// The wave's colours from left to right, the VGA's bright magenta, red, yellow and green.
Rgb WaveColour(double t)
{
    static const Rgb Stops[] = {Colour(255, 85, 255), Colour(255, 85, 85), Colour(255, 255, 85), Colour(85, 255, 85)};
    const double at = std::clamp(t, 0.0, 1.0) * 3;
    const int i = std::min(int(at), 2);
    const double f = at - i;
    return {Stops[i].R + (Stops[i + 1].R - Stops[i].R) * f, Stops[i].G + (Stops[i + 1].G - Stops[i].G) * f,
            Stops[i].B + (Stops[i + 1].B - Stops[i].B) * f};
}

// One icon of `size` pixels. The art's half cells are drawn whole pixels wide where they are
// small (a 32 px icon gets one pixel each, never a blur), smoothly where they are large; each
// pixel is sampled 4x4 times for its coverage.
std::vector<uint8_t> Draw(const Art& art, int size)
{
    const double margin = size * 0.08;
    double cell = (size - 2 * margin) / art.Width;
    if (cell < 1.25) cell = 1;
    const double textW = cell * art.Width, textH = cell * art.Height;
    const double textX = std::round((size - textW) / 2), textY = std::round(size * 0.42 - textH / 2);
    const double dot = std::max(1.0, std::round(cell * 1.5));  // the wave's dots
    const int dots = 11;
    const double waveTop = textY + textH + std::max(2.0, size * 0.08), waveDepth = size - margin - waveTop - dot;
    const Rgb tile = Colour(16, 14, 36);
    const double radius = size * 0.16;
    std::vector<uint8_t> rgba(std::size_t(size) * size * 4);
    constexpr int Samples = 4;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            double sum[3] = {0, 0, 0}, alpha = 0;
            for (int sy = 0; sy < Samples; ++sy)
                for (int sx = 0; sx < Samples; ++sx) {
                    const double x = px + (sx + 0.5) / Samples, y = py + (sy + 0.5) / Samples;
                    // The rounded tile.
                    const double cx = std::clamp(x, radius, size - radius), cy = std::clamp(y, radius, size - radius);
                    if (std::hypot(x - cx, y - cy) > radius) continue;
                    Rgb c = tile;
                    const int ax = int(std::floor((x - textX) / cell)), ay = int(std::floor((y - textY) / cell));
                    bool lit = x >= textX && y >= textY && art.At(ax, ay);
                    for (int d = 0; !lit && d < dots && waveDepth > 0; ++d) {
                        // On whole pixels, so that a small icon's dots stay sharp.
                        const double dx = std::round(margin + (size - 2 * margin - dot) * d / (dots - 1));
                        const double dy = std::round(waveTop + waveDepth * (0.5 + 0.5 * std::sin(d * 0.7)));
                        lit = x >= dx && x < dx + dot && y >= dy && y < dy + dot;
                    }
                    if (lit) c = WaveColour((x - margin) / (size - 2 * margin));
                    sum[0] += c.R;
                    sum[1] += c.G;
                    sum[2] += c.B;
                    alpha += 1;
                }
            uint8_t* out = &rgba[(std::size_t(py) * size + px) * 4];
            for (int k = 0; k < 3; ++k) out[k] = FromLinear(alpha > 0 ? sum[k] / alpha : 0);
            out[3] = static_cast<uint8_t>(std::lround(255.0 * alpha / (Samples * Samples)));
        }
    return rgba;
}

bool WritePng(const char* path, int size, const std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr) != 0;
}

// WindowIconSize and WindowIconRgba (rows top down, 4 bytes a pixel).
bool WriteSource(const char* path, int size, const std::vector<uint8_t>& rgba)
{
    std::ofstream out(path);
    out << "// The window's icon, written by tools/icon from the issue's title page.\n#include <cstdint>\n\n"
        << "extern const int WindowIconSize = " << size << ";\nextern const uint8_t WindowIconRgba[] = {";
    for (std::size_t i = 0; i < rgba.size(); ++i) out << (i % 16 == 0 ? "\n    " : " ") << int(rgba[i]) << ",";
    out << "\n};\n";
    return bool(out.flush());
}

bool EndsWith(const std::string& s, const std::string& end) { return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: icon TITLE-PAGE.txt SIZE OUT.png [SIZE OUT.png]...\n");
        return 2;
    }
    Art art;
    if (!ReadArt(argv[1], &art)) {
        std::fprintf(stderr, "icon: %s holds no block art beside a framed box\n", argv[1]);
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "icon: %s is no icon size (16 to 1024)\n", argv[i]);
            return 2;
        }
        const bool source = EndsWith(argv[i + 1], ".cpp");
        if (!(source ? WriteSource(argv[i + 1], size, Draw(art, size)) : WritePng(argv[i + 1], size, Draw(art, size)))) {
            std::fprintf(stderr, "icon: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
