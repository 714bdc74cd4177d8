// Makes the program's icon from a picture of its title banner: the lit part of the picture,
// framed square as the 4:3 screen shows it, resampled to each icon size.
// usage: icon PICTURE.png SIZE OUT.png [SIZE OUT.png]...
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Picture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;  // 3 bytes a pixel, rows top to bottom
};

uint32_t BigEndian(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

int Paeth(int a, int b, int c)
{
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Reads an 8-bit RGB PNG without interlace (what the simulator writes); false on anything else.
bool ReadPng(const char* path, Picture* picture)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), Signature, 8) != 0) return false;
    std::vector<uint8_t> packed;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        uint32_t length = BigEndian(&file[at]);
        if (length > file.size() - at - 12) return false;
        const uint8_t* type = &file[at + 4];
        const uint8_t* data = &file[at + 8];
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13 || data[8] != 8 || data[9] != 2 || data[12] != 0) return false;
            picture->Width = static_cast<int>(BigEndian(data));
            picture->Height = static_cast<int>(BigEndian(data + 4));
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    if (picture->Width <= 0 || picture->Height <= 0 || picture->Width > 8192 || picture->Height > 8192) return false;
    const std::size_t stride = std::size_t(picture->Width) * 3;
    std::vector<uint8_t> raw((stride + 1) * std::size_t(picture->Height));
    uLongf rawLength = raw.size();
    if (uncompress(raw.data(), &rawLength, packed.data(), packed.size()) != Z_OK || rawLength != raw.size()) return false;
    picture->Rgb.assign(stride * std::size_t(picture->Height), 0);
    for (int y = 0; y < picture->Height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* line = &raw[y * (stride + 1) + 1];
        uint8_t* row = &picture->Rgb[y * stride];
        const uint8_t* up = y > 0 ? row - stride : nullptr;
        for (std::size_t x = 0; x < stride; ++x) {
            int a = x >= 3 ? row[x - 3] : 0, b = up ? up[x] : 0, c = up && x >= 3 ? up[x - 3] : 0;
            int predicted;
            switch (filter) {
            case 0: predicted = 0; break;
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = Paeth(a, b, c); break;
            default: return false;
            }
            row[x] = static_cast<uint8_t>(line[x] + predicted);
        }
    }
    return true;
}

void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    PutBigEndian(png, static_cast<uint32_t>(data.size()));
    std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBigEndian(png, static_cast<uint32_t>(crc32(0, &png[start], static_cast<uInt>(png.size() - start))));
}

bool WritePng(const char* path, const Picture& picture)
{
    const std::size_t stride = std::size_t(picture.Width) * 3;
    std::vector<uint8_t> raw;
    for (int y = 0; y < picture.Height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), picture.Rgb.begin() + y * stride, picture.Rgb.begin() + (y + 1) * stride);
    }
    uLongf packedLength = compressBound(raw.size());
    std::vector<uint8_t> packed(packedLength);
    if (compress2(packed.data(), &packedLength, raw.data(), raw.size(), 9) != Z_OK) return false;
    packed.resize(packedLength);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(picture.Width));
    PutBigEndian(header, static_cast<uint32_t>(picture.Height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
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
        std::fprintf(stderr, "icon: %s is no 8-bit RGB PNG picture\n", argv[1]);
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
        if (!WritePng(argv[i + 1], Resample(picture, box, size))) {
            std::fprintf(stderr, "icon: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
