// The program's last words: its standard output, held while a host has the screen, and the
// lines on standard error that say why it ended, written as the program ends: bounded in time
// all together, and a reader that has gone away is an error, not death by SIGPIPE.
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

#include "../../platform/test_bounds.h"
#include "clock.h"

// How long the program's last words may wait for a stalled terminal or pipe, all of them (a test
// may shorten it with PELVAN37_TEST_LAST_WORDS_MS).
constexpr int HeldStdoutLimitMs = 2000;
inline int64_t HeldStdoutBoundMs()
{
    static const int64_t bound = TestBoundMs("PELVAN37_TEST_LAST_WORDS_MS", HeldStdoutLimitMs);
    return bound;
}

inline int64_t HeldStdoutClockMs() { return HostMonotonicNs() / 1000000; }

// When the last words are given up: set by the first of them (or by a host as its exit
// begins), so a terminal that stopped reading costs the bound once, not once a line.
inline int64_t& LastWordsGiveUpMs()
{
    static int64_t at = -1;
    return at;
}

inline void LastWordsStart()
{
    if (LastWordsGiveUpMs() < 0) LastWordsGiveUpMs() = HeldStdoutClockMs() + HeldStdoutBoundMs();
}

// Writes `bytes` to fd (standard output or error) within what is left of the last words' time;
// what does not fit by then is dropped.
inline void LastWordsWrite(int fd, const std::string& bytes)
{
    if (bytes.empty()) return;
    LastWordsStart();
    signal(SIGPIPE, SIG_IGN);  // the program is ending: a closed pipe only loses the message
    // A terminal or pipe is written through a non-blocking description of its own, so the wait
    // is ours to bound; a file keeps its descriptor, whose offset and append mode the shell chose.
    int own = -1;
    struct stat info;
    if (fstat(fd, &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)))
        own = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) fd = own;
    const int64_t giveUp = LastWordsGiveUpMs();
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        if (own < 0) {
            // The descriptor may block: write only what poll says fits, a pipe's atomic size at most.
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

// The program's standard output as a host holds it while it has the screen, every host alike.
class HostHeldStdout {
public:
    void Hold(uint8_t character) { Held.push_back(static_cast<char>(character)); }
    void Clear() { Held.clear(); }
    // Written to standard output as the program ends, within the last words' bound, and forgotten.
    void Write()
    {
        LastWordsWrite(STDOUT_FILENO, Held);
        Held.clear();
    }
    const std::string& Bytes() const { return Held; }  // the page shows them itself

private:
    std::string Held;
};

// One line on standard error as the program ends: "pelvan37: " and `line`.
inline void LastWordsSay(const std::string& line) { LastWordsWrite(STDERR_FILENO, "pelvan37: " + line + "\n"); }
