// The run's figures for measuring, one convention for every host: PELVAN37_STATS names a file
// the host appends to as the run ends, a line of its own figures and a line for each banner.
#pragma once
#include <string>

#include "../../platform/retrace_steps.h"

class HostStats {
public:
    void Start();  // reads PELVAN37_STATS; unset or empty: no figures
    bool Wanted() const { return !Path.empty(); }
    // Appends "HOST: FIGURES" and "HOST: banner: ..." lines, once a run: only to a regular file,
    // opened without waiting; anything else is skipped with one line on standard error.
    void Write(const char* host, const std::string& figures, const RetraceSteps& steps);

private:
    std::string Path;
};
