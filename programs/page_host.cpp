// The page's binding: the web host, the only one there is in a browser.
#include "choose_host.h"
#include "../hosts/web/web.h"

bool ProgramHostStart()
{
    HostBind(WebHost);
    return HostStart();
}

// The page shows the reason beside the canvas while the failure banner runs (the host's Note).
void ProgramTellWithoutTerminal(const std::string&) {}
