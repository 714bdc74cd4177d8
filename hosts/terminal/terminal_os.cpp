// The terminal host's system calls as the system makes them.
#include "terminal_os.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
int OpenFile(const char* path, int flags) { return open(path, flags); }
int WindowSizeOf(int fd, winsize* size) { return ioctl(fd, TIOCGWINSZ, size); }
}  // namespace

extern const TerminalOs TerminalSystemOs = {OpenFile, isatty,    read,      write,     poll,
                                            ppoll,    WindowSizeOf, tcgetattr, tcsetattr, tcgetpgrp};
TerminalOs TerminalCalls = TerminalSystemOs;
