// The hosts' wake pipe and signal flags.
#include "wake.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

volatile sig_atomic_t HostGotBreak = 0;
volatile sig_atomic_t HostGotEnd = 0;

namespace {
int Pipe[2] = {-1, -1};
}  // namespace

bool HostWakeOpen()
{
    if (Pipe[0] >= 0) return true;
    return pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

void HostWakeClose()
{
    if (Pipe[0] < 0) return;
    close(Pipe[0]);
    close(Pipe[1]);
    Pipe[0] = Pipe[1] = -1;
}

int HostWakeFd() { return Pipe[0]; }

void HostWake()
{
    if (Pipe[1] < 0) return;
    int saved = errno;
    ssize_t ignored = write(Pipe[1], "", 1);
    (void)ignored;
    errno = saved;
}

void HostWakeDrain()
{
    char drain[64];
    if (Pipe[0] >= 0)
        while (read(Pipe[0], drain, sizeof drain) > 0) {}
}

void HostNoteSignal(int sig)
{
    if (sig == SIGINT)
        HostGotBreak = 1;
    else if (!HostGotEnd)
        HostGotEnd = sig;
    HostWake();
}
