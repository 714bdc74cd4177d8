// The banner's column steps as the program makes them: a sleep in mode 13h that ends at a
// retrace start is one step. Counted once, in the PC's own clock, for every host's figures.
#pragma once
#include <cstdint>
#include <vector>

#include "machine.h"

// One stretch of mode 13h: the steps made, the retraces they were made at, when they woke.
struct RetraceStepRun {
    int64_t Steps = 0, FirstIndex = -1, LastIndex = -1, FirstWakeNs = 0, LastWakeNs = 0;
    double StepsPerSecond() const  // 0 with fewer than two steps
    {
        return Steps < 2 || LastWakeNs <= FirstWakeNs ? 0 : double(Steps - 1) * 1e9 / double(LastWakeNs - FirstWakeNs);
    }
    int64_t RetracesMissed() const { return Steps ? LastIndex - FirstIndex + 1 - Steps : 0; }
};

// Inline, so that the window module reads the program's count through the view it is handed.
class RetraceSteps {
public:
    // A sleep to deadlineNs ended at wakeNs, the PC in mode 13h (`graphics`) or not.
    void SleepEnded(bool graphics, int64_t deadlineNs, int64_t wakeNs)
    {
        if (!graphics) {
            InBanner = false;
            return;
        }
        if (!InBanner) Stretches.emplace_back();
        InBanner = true;
        int64_t index = RetraceIndexAt(deadlineNs);
        RetraceStepRun& run = Stretches.back();
        // A sleep to anything but a retrace start, or to the retrace just counted, is no step.
        if (index < 0 || RetraceStartNs(index) != deadlineNs || index == run.LastIndex) return;
        if (run.Steps++ == 0) {
            run.FirstIndex = index;
            run.FirstWakeNs = wakeNs;
        }
        run.LastIndex = index;
        run.LastWakeNs = wakeNs;
    }
    int64_t Total() const
    {
        int64_t total = 0;
        for (const RetraceStepRun& run : Stretches) total += run.Steps;
        return total;
    }
    const std::vector<RetraceStepRun>& Runs() const { return Stretches; }
    void Clear()
    {
        Stretches.clear();
        InBanner = false;
    }

private:
    std::vector<RetraceStepRun> Stretches;
    bool InBanner = false;
};

// The program's steps since the machine was last reset (MachineReset).
extern RetraceSteps PcRetraceSteps;
