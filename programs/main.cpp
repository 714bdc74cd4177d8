// pelvan37: the reader, on the window host when a display is reachable, else the terminal.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "../platform/host.h"
#include "../platform/machine.h"
#include "../driver/driver.h"

namespace {

// Standard input, output and error are open before any library opens anything: a closed one
// would hand its number to the next file opened (the display's connection, say), and what a
// library writes to standard error would land in it.
void KeepStandardFilesOpen()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            int null = open("/dev/null", O_RDWR);  // the lowest free number: fd itself
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
}

}  // namespace

int main()
{
    KeepStandardFilesOpen();
    MachineReset();
    if (!HostStart()) {
        const char* forced = std::getenv("PELVAN37_HOST");
        if (forced && *forced)
            std::fprintf(stderr, "pelvan37: the %s host cannot start here\n", forced);
        else
            std::fprintf(stderr, "pelvan37: no display for a window, and no terminal to draw on\n");
        return 1;
    }
    ProgramMain();
}
