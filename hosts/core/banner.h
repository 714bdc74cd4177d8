// The banner's column steps as a host sees them: a sleep in mode 13h that ends at a retrace
// start is one step. Counted alike by every host, for the tests' and the benchmarks' figures.
#pragma once
#include <cstdint>
#include <vector>

// One stretch of mode 13h: the steps made, the retraces they were made at, when they woke.
struct HostBannerRun {
    int64_t Steps = 0, FirstIndex = -1, LastIndex = -1, FirstWakeNs = 0, LastWakeNs = 0;
    double StepsPerSecond() const;  // 0 with fewer than two steps
    int64_t RetracesMissed() const { return Steps ? LastIndex - FirstIndex + 1 - Steps : 0; }
};

class HostBannerSteps {
public:
    // A sleep to deadlineNs ended at wakeNs, the PC in mode 13h (`graphics`) or not.
    void SleepEnded(bool graphics, int64_t deadlineNs, int64_t wakeNs);
    int64_t Total() const;
    const std::vector<HostBannerRun>& Runs() const { return Stretches; }
    void Clear();

private:
    std::vector<HostBannerRun> Stretches;
    bool InBanner = false;
};
