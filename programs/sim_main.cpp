// pelvan37-sim [--script FILE] [--report FILE] [--snap-dir DIR] [--expected-size N]
//              [--fail-file-op N:ERRNO]
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "sim.h"

namespace {

// The simulator's own failures (bad arguments, a script that does not parse) end with 125,
// apart from every exit code the program itself can give.
constexpr int SimOwnFailure = 125;

int Usage(const char* why)
{
    std::fprintf(stderr, "pelvan37-sim: %s\n"
                 "usage: pelvan37-sim [--script FILE] [--report FILE] [--snap-dir DIR] [--expected-size N]\n"
                 "                    [--fail-file-op N:ERRNO]\n", why);
    return SimOwnFailure;
}

bool ReadAll(std::istream& in, std::string* text)
{
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return !in.bad();
}

bool ParseNumber(const std::string& text, uint64_t limit, uint64_t* value)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *value = std::strtoull(text.c_str(), nullptr, 10);
    return *value <= limit;
}

}  // namespace

int main(int argc, char** argv)
{
    SimOptions options;
    std::string scriptPath, reportPath;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return Usage(("missing value for " + arg).c_str());
        std::string value = argv[++i];
        uint64_t number;
        if (arg == "--script") scriptPath = value;
        else if (arg == "--report") reportPath = value;
        else if (arg == "--snap-dir") options.SnapDir = value;
        else if (arg == "--expected-size") {
            if (!ParseNumber(value, UINT32_MAX, &number)) return Usage("--expected-size takes a byte count");
            options.ExpectedSize = static_cast<uint32_t>(number);
        } else if (arg == "--fail-file-op") {
            std::size_t colon = value.find(':');
            if (colon == std::string::npos || !ParseNumber(value.substr(0, colon), UINT32_MAX, &number) || number == 0)
                return Usage("--fail-file-op takes N:ERRNO, N from 1");
            options.FailOperation = static_cast<uint32_t>(number);
            options.FailErrno = SimErrnoByName(value.substr(colon + 1));
            if (options.FailErrno < 0) return Usage("unknown error name");
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }

    if (!scriptPath.empty()) {
        std::ifstream in(scriptPath, std::ios::binary);
        if (!in || !ReadAll(in, &options.Script)) return Usage(("cannot read " + scriptPath).c_str());
    } else {
        // Standard input is the script only when it is a pipe or a file, never a terminal.
        struct stat info;
        if (fstat(STDIN_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode)) && !ReadAll(std::cin, &options.Script))
            return Usage("cannot read the script from standard input");
    }

    SimResult result;
    std::string error;
    if (!SimRun(options, &result, &error)) {
        std::fprintf(stderr, "pelvan37-sim: %s\n", error.c_str());
        return SimOwnFailure;
    }
    std::fflush(stdout);
    if (!result.FailureReason.empty()) std::fprintf(stderr, "pelvan37-sim: %s\n", result.FailureReason.c_str());
    if (!reportPath.empty()) {
        std::ofstream out(reportPath, std::ios::binary);
        out << result.Report;
        if (!out) {
            std::fprintf(stderr, "pelvan37-sim: cannot write %s\n", reportPath.c_str());
            return SimOwnFailure;
        }
    }
    return result.ExitCode;
}
