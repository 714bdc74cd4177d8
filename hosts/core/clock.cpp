// The hosts' monotonic clock, read through a source a test can replace.
#include "clock.h"

#include <time.h>

namespace {
HostClockSource Source = HostSystemClockNs;
int64_t StartNs = 0;
}  // namespace

int64_t HostSystemClockNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void HostClockReplace(HostClockSource source) { Source = source ? source : HostSystemClockNs; }
int64_t HostMonotonicNs() { return Source(); }
void HostClockStart() { StartNs = Source(); }
int64_t HostClockNow() { return Source() - StartNs; }
