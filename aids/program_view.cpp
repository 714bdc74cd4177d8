// The program's phase and place, as the driver and the pager keep them.
#include "program_view.h"

#include "../driver/driver.h"
#include "../hosts/aids/typed_keys.h"
#include "../pager/pager.h"

ProgramView ProgramShows()
{
    bool paging = RunningPhase == ProgramPhase::Pager;
    return {RunningPhase, paging ? TopLine + FirstStatusLine : -1};
}

bool ProgramPagerWaits() { return RunningPhase == ProgramPhase::Pager; }

int32_t ProgramSettledTop() { return ProgramPagerWaits() && !AidKeysUnread() ? TopLine : -1; }
