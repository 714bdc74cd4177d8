// The page's binding: the web host, the only one there is in a browser.
#include "choose_host.h"
#include "../hosts/aids/typed_keys.h"
#include "../hosts/web/web.h"

bool ProgramHostStart()
{
    AidBind(WebHost);
    return HostStart();
}
