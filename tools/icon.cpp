// Makes the program's icon from a picture of its title banner: the lit part of the picture,
// framed square as the 4:3 screen shows it, resampled to each icon size.
// usage: icon PICTURE.png SIZE OUT.png [SIZE OUT.png]...
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Picture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;  // 3 bytes a pixel, rows top to bottom
};

// Reads any PNG as 8-bit RGB.
bool ReadPng(const char* path, Picture* picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGB;
    picture->Width = static_cast<int>(image.width);
    picture->Height = static_cast<int>(image.height);
    picture->Rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture->Rgb.data(), 0, nullptr) != 0;
}

bool WritePng(const char* path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.Width);
    image.height = static_cast<png_uint_32>(picture.Height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path, 0, picture.Rgb.data(), 0, nullptr) != 0;
}

double ToLinear(uint8_t v)
{
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

uint8_t FromLinear(double c)
{
    c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
}

struct Box {
    double X, Y, Width, Height;  // in picture pixels
};

// The square (as the screen shows it) around everything lit, with a margin, kept on the picture.
// A picture of the 4:3 screen has pixels 3/4 * width / height times as tall as they are wide.
bool FrameLitPart(const Picture& p, Box* box)
{
    int left = p.Width, right = -1, top = p.Height, bottom = -1;
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            const uint8_t* px = &p.Rgb[(std::size_t(y) * p.Width + x) * 3];
            if ((px[0] | px[1] | px[2]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < 0) return false;
    const double aspect = 3.0 / 4.0 * p.Width / p.Height;
    double side = std::max(right - left + 1.0, (bottom - top + 1.0) * aspect) * 1.1;  // across, in pixels
    box->Width = std::min(side, double(p.Width));
    box->Height = std::min(side / aspect, double(p.Height));
    box->Width = std::min(box->Width, box->Height * aspect);
    box->Height = box->Width / aspect;
    box->X = std::clamp((left + right + 1) / 2.0 - box->Width / 2, 0.0, p.Width - box->Width);
    box->Y = std::clamp((top + bottom + 1) / 2.0 - box->Height / 2, 0.0, p.Height - box->Height);
    return true;
}

// Each icon pixel is the area-weighted mean, in linear light, of the picture pixels it covers.
Picture Resample(const Picture& p, const Box& box, int size)
{
    Picture out;
    out.Width = out.Height = size;
    out.Rgb.resize(std::size_t(size) * size * 3);
    const double sx = box.Width / size, sy = box.Height / size;
    for (int oy = 0; oy < size; ++oy)
        for (int ox = 0; ox < size; ++ox) {
            const double x0 = box.X + ox * sx, x1 = x0 + sx, y0 = box.Y + oy * sy, y1 = y0 + sy;
            double sum[3] = {0, 0, 0}, area = 0;
            for (int y = int(y0); y < int(std::ceil(y1)) && y < p.Height; ++y)
                for (int x = int(x0); x < int(std::ceil(x1)) && x < p.Width; ++x) {
                    const double w = (std::min(x1, x + 1.0) - std::max(x0, double(x))) * (std::min(y1, y + 1.0) - std::max(y0, double(y)));
                    const uint8_t* px = &p.Rgb[(std::size_t(y) * p.Width + x) * 3];
                    for (int c = 0; c < 3; ++c) sum[c] += w * ToLinear(px[c]);
                    area += w;
                }
            for (int c = 0; c < 3; ++c) out.Rgb[(std::size_t(oy) * size + ox) * 3 + c] = FromLinear(area > 0 ? sum[c] / area : 0);
        }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: icon PICTURE.png SIZE OUT.png [SIZE OUT.png]...\n");
        return 2;
    }
    Picture picture;
    if (!ReadPng(argv[1], &picture)) {
        std::fprintf(stderr, "icon: %s is no PNG picture\n", argv[1]);
        return 1;
    }
    Box box;
    if (!FrameLitPart(picture, &box)) {
        std::fprintf(stderr, "icon: %s is all black\n", argv[1]);
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "icon: %s is no icon size\n", argv[i]);
            return 2;
        }
        Picture icon = Resample(picture, box, size);
        if (!WritePng(argv[i + 1], icon)) {
            std::fprintf(stderr, "icon: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
