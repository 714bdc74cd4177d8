// The program's standard output, held while a host has the screen and written as the program
// ends: bounded in time, and a reader that has gone away is an error, not death by SIGPIPE.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>

#include "clock.h"

// How long the program's last words may wait for a stalled terminal or pipe.
constexpr int HeldStdoutLimitMs = 2000;

inline int64_t HeldStdoutClockMs() { return HostMonotonicNs() / 1000000; }

// Writes `bytes` to standard output, giving up after timeoutMs of a stalled terminal or pipe.
inline void HeldStdoutWrite(const std::string& bytes, int timeoutMs = HeldStdoutLimitMs)
{
    if (bytes.empty()) return;
    signal(SIGPIPE, SIG_IGN);  // the program is ending: a closed pipe only loses the message
    // A terminal or pipe is written through a non-blocking description of its own, so the wait
    // is ours to bound; a file keeps fd 1, whose offset and append mode the shell chose.
    int fd = STDOUT_FILENO, own = -1;
    struct stat info;
    if (fstat(STDOUT_FILENO, &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)))
        own = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) fd = own;
    int64_t giveUp = HeldStdoutClockMs() + timeoutMs;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        if (own < 0) {
            // fd 1 may block: write only what poll says fits, a pipe's atomic size at most.
            pollfd out = {fd, POLLOUT, 0};
            int64_t wait = giveUp - HeldStdoutClockMs();
            int ready = wait > 0 ? poll(&out, 1, static_cast<int>(wait)) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
        }
        ssize_t n = write(fd, p, left < PIPE_BUF || own >= 0 ? left : PIPE_BUF);
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;  // EPIPE and the like
        pollfd out = {fd, POLLOUT, 0};
        int64_t wait = giveUp - HeldStdoutClockMs();
        if (wait <= 0) break;
        poll(&out, 1, static_cast<int>(wait));
    }
    if (own >= 0) close(own);
}
