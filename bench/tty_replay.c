/* The terminal benchmark's floor: a recorded banner's frames written again to the terminal at the
   VGA's 70 Hz, one write and one sleep a frame, round and round until it is killed.
   usage: tty_replay FRAMES (each frame a 4-byte big-endian length, then its bytes) */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    FILE* in = argc == 2 ? fopen(argv[1], "rb") : NULL;
    if (!in) {
        fprintf(stderr, "usage: tty_replay FRAMES\n");
        return 2;
    }
    static char bytes[64 << 20];
    static size_t start[1 << 16], length[1 << 16];
    size_t frames = 0, used = 0;
    unsigned char size[4];
    while (frames < sizeof start / sizeof start[0] && fread(size, 1, 4, in) == 4) {
        size_t n = (size_t)size[0] << 24 | (size_t)size[1] << 16 | (size_t)size[2] << 8 | size[3];
        if (n > sizeof bytes - used || fread(bytes + used, 1, n, in) != n) break;
        start[frames] = used;
        length[frames++] = n;
        used += n;
    }
    fclose(in);
    if (frames == 0) {
        fprintf(stderr, "tty_replay: no frames in %s\n", argv[1]);
        return 1;
    }
    const long period = 14268214; /* ns: the VGA's 70.086 Hz */
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (size_t f = 0;; f = (f + 1) % frames) {
        for (size_t sent = 0; sent < length[f];) {
            ssize_t w = write(1, bytes + start[f] + sent, length[f] - sent);
            if (w < 0 && errno != EINTR) return 1;
            if (w > 0) sent += (size_t)w;
        }
        next.tv_nsec += period;
        if (next.tv_nsec >= 1000000000L) next.tv_nsec -= 1000000000L, ++next.tv_sec;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR) {}
    }
}
