// pelvan37: the reader, on the window host when a display is reachable, else the terminal.
#include "../platform/host.h"
#include "../platform/machine.h"
#include "driver.h"

int main()
{
    MachineReset();
    if (!HostStart()) return 1;
    ProgramMain();
}
