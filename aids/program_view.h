// What the program shows, read from its own state and never written: the phase the driver has
// reached and the line the pager's status row reads.
#pragma once
#include "../platform/host.h"

ProgramView ProgramShows();
// True while the pager runs its key loop: not a banner, not the refusal, not the start.
bool ProgramPagerWaits();
// The top line of the pager's page while it runs its key loop with no key still to read
// (AidKeysUnread): keys typed now are read before any the host still holds, so they start from
// this page. -1 otherwise.
int32_t ProgramSettledTop();
