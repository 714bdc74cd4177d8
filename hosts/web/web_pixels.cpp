// The web host's one per-pixel loop: the picture's pixels in the canvas's byte order.
#include "web.h"

void WebRgbaRows(const uint32_t* rgb, uint32_t* rgba, int width, int x, int y, int w, int h)
{
    for (int row = y; row < y + h; ++row) {
        const uint32_t* from = rgb + row * width + x;
        uint32_t* to = rgba + row * width + x;
        for (int i = 0; i < w; ++i) {
            uint32_t p = from[i];
            to[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
        }
    }
}
