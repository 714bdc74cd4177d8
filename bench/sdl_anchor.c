/* The window benchmark's anchor: a plain SDL2 program that animates a 320x200 picture at the
   VGA's 70 Hz in a 960x720 window the way such programs usually do (SDL's default renderer, a
   streaming texture updated whole, scaled into a 4:3 box), until it is closed or killed.
   usage: sdl_anchor [TITLE] */
#include <SDL.h>
#include <math.h>
#include <stdint.h>

enum { Width = 320, Height = 200 };

int main(int argc, char** argv)
{
    const char* title = argc > 1 ? argv[1] : "sdl_anchor";
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : NULL;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, Width, Height) : NULL;
    if (!texture) return 1;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) SDL_Log("renderer: %s", info.name);
    static uint32_t pixels[Width * Height];
    const double period = 1000.0 / 70.086;
    const Uint32 start = SDL_GetTicks();
    double next = (double)start;
    for (unsigned step = 0;; ++step) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) {
                /* Whether it kept up: behind the 70 Hz it draws without sleeping. */
                SDL_Log("frames per second: %.1f", step * 1000.0 / (double)(SDL_GetTicks() - start + 1));
                return 0;
            }
        /* A band of coloured dots riding a moving sine wave on black. */
        for (int i = 0; i < Width * Height; ++i) pixels[i] = 0xFF000000u;
        for (int x = 0; x < Width; ++x) {
            int y = Height / 2 + (int)(60.0 * sin((x + step) * 0.05));
            for (int k = 0; k < 8; ++k) pixels[(y + 4 * k - 16) * Width + x] = 0xFF000000u | ((x * 7 + k * 40 + step) & 0xFFFFFF);
        }
        SDL_UpdateTexture(texture, NULL, pixels, Width * 4);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        int boxW = w < h * 4 / 3 ? w : h * 4 / 3, boxH = boxW * 3 / 4;
        SDL_Rect box = {(w - boxW) / 2, (h - boxH) / 2, boxW, boxH};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, NULL, &box);
        SDL_RenderPresent(renderer);
        next += period;
        double now = (double)SDL_GetTicks();
        if (next > now) SDL_Delay((Uint32)(next - now));
        else next = now;
    }
}
