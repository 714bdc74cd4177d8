// pelvan37: the reader, on the window host when a display is reachable, else the terminal.
#include <cstdio>
#include <cstdlib>

#include "../platform/host.h"
#include "../platform/machine.h"
#include "../driver/driver.h"

int main()
{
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
