// The banner's column steps, counted once for every host.
#include "banner.h"

#include "../../platform/machine.h"

double HostBannerRun::StepsPerSecond() const
{
    if (Steps < 2 || LastWakeNs <= FirstWakeNs) return 0;
    return double(Steps - 1) * 1e9 / double(LastWakeNs - FirstWakeNs);
}

void HostBannerSteps::SleepEnded(bool graphics, int64_t deadlineNs, int64_t wakeNs)
{
    if (!graphics) {
        InBanner = false;
        return;
    }
    if (!InBanner) Stretches.emplace_back();
    InBanner = true;
    int64_t index = RetraceIndexAt(deadlineNs);
    HostBannerRun& run = Stretches.back();
    // A sleep to anything but a retrace start, or to the retrace just counted, is no step.
    if (index < 0 || RetraceStartNs(index) != deadlineNs || index == run.LastIndex) return;
    if (run.Steps++ == 0) {
        run.FirstIndex = index;
        run.FirstWakeNs = wakeNs;
    }
    run.LastIndex = index;
    run.LastWakeNs = wakeNs;
}

int64_t HostBannerSteps::Total() const
{
    int64_t total = 0;
    for (const HostBannerRun& run : Stretches) total += run.Steps;
    return total;
}

void HostBannerSteps::Clear()
{
    Stretches.clear();
    InBanner = false;
}
