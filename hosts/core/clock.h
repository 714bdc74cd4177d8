// The hosts' one monotonic clock: nanoseconds since the host started, from one system clock
// that a test may replace with its own.
#pragma once
#include <cstdint>

// Monotonic nanoseconds from an unspecified origin. Async-signal-safe.
using HostClockSource = int64_t (*)();
int64_t HostSystemClockNs();  // CLOCK_MONOTONIC
// The source the clock reads from now on; null puts the system's back.
void HostClockReplace(HostClockSource source);

int64_t HostMonotonicNs();  // the source's reading
void HostClockStart();      // the host's time 0 is now
int64_t HostClockNow();     // nanoseconds since HostClockStart; async-signal-safe
