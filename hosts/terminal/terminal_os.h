// The terminal host's system calls, one table: the host makes every call on the terminal
// through it, so that a test can put its own in place and fail any of them as a terminal can.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cstddef>

struct TerminalOs {
    int (*Open)(const char* path, int flags);
    int (*IsTerminal)(int fd);
    ssize_t (*Read)(int fd, void* buffer, std::size_t n);
    ssize_t (*Write)(int fd, const void* bytes, std::size_t n);
    int (*Poll)(pollfd* fds, nfds_t count, int timeoutMs);
    int (*PollUntil)(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask);
    int (*WindowSize)(int fd, winsize* size);  // TIOCGWINSZ
    int (*GetModes)(int fd, termios* modes);
    int (*SetModes)(int fd, int when, const termios* modes);
    pid_t (*ForegroundGroup)(int fd);
};

// The system's own calls; async-signal-safe, as the crash path needs.
extern const TerminalOs TerminalSystemOs;
// The calls the host makes now: the system's, unless a test has put others in.
extern TerminalOs TerminalCalls;
