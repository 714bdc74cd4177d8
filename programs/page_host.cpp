// The page's binding: the web host, the only one there is in a browser.
#include "choose_host.h"
#include "../hosts/web/web.h"

bool ProgramHostStart()
{
    HostBind(WebHost);
    return HostStart();
}
