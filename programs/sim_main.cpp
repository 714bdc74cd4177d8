// pelvan37-sim [--script FILE] [--report FILE] [--snap-dir DIR] [--expected-size N]
//              [--fail-file-op N:ERRNO] [--help]
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "sim.h"

namespace {

// The simulator's own failures (bad arguments, a script that does not parse) end with 125,
// apart from every exit code the program itself can give.
constexpr int SimOwnFailure = 125;

constexpr char Synopsis[] =
    "usage: pelvan37-sim [--script FILE] [--report FILE] [--snap-dir DIR] [--expected-size N]\n"
    "                    [--fail-file-op N:ERRNO] [--help]\n";

constexpr char Help[] =
    "\n"
    "Runs pelvan37 headless, in virtual time, on Pelvan37.Dat in the current directory,\n"
    "fed by a script of timed keys (standard input when it is a pipe or a file).\n"
    "\n"
    "Script lines ('#' starts a comment):\n"
    "  frames N    let N retraces pass (70 a second)\n"
    "  ms N        let N milliseconds pass\n"
    "  key NAME    press a key: Esc Enter Tab Backspace Up Down Left Right PgUp PgDn\n"
    "              Home End Ins Del ShiftTab F1..F12, 'c' for a character, or 0-255\n"
    "  break       Ctrl-Break\n"
    "  snap NAME   record the screen in the report, with the SHA-256 of its\n"
    "              picture's RGB pixels (and NAME.png in --snap-dir)\n"
    "\n"
    "Options (--name=value works too):\n"
    "  --script FILE         read the script from FILE\n"
    "  --report FILE         write the JSON report with the snapshots to FILE\n"
    "  --snap-dir DIR        write each snapshot's picture into DIR, which must exist\n"
    "  --expected-size N     the data file's size to check for, instead of the built-in\n"
    "  --fail-file-op N:ERR  make the Nth file operation fail with ERR (EIO, EACCES...)\n"
    "\n"
    "Exit status: the program's own; 124 when the run stalled (60 virtual seconds\n"
    "after the last event); 125 for the simulator's own errors.\n";

int Usage(const char* why)
{
    std::fprintf(stderr, "pelvan37-sim: %s\n%s", why, Synopsis);
    return SimOwnFailure;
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
    options.PictureDigests = true;
    std::string scriptPath, reportPath;
    enum : int { Script = 1, Report, SnapDir, ExpectedSize, FailFileOp, AskHelp };
    static const option Long[] = {
        {"help", no_argument, nullptr, AskHelp},
        {"script", required_argument, nullptr, Script},
        {"report", required_argument, nullptr, Report},
        {"snap-dir", required_argument, nullptr, SnapDir},
        {"expected-size", required_argument, nullptr, ExpectedSize},
        {"fail-file-op", required_argument, nullptr, FailFileOp},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the simulator words its own complaints, and ends them with its own status
    for (;;) {
        int previous = optind;
        int which = getopt_long(argc, argv, ":", Long, nullptr);
        if (which == -1) break;
        std::string value = optarg ? optarg : "";
        uint64_t number;
        switch (which) {
        case AskHelp:
            std::printf("%s%s", Synopsis, Help);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : SimOwnFailure;
        case Script: scriptPath = value; break;
        case Report: reportPath = value; break;
        case SnapDir: options.SnapDir = value; break;
        case ExpectedSize:
            if (!ParseNumber(value, UINT32_MAX, &number)) return Usage("--expected-size takes a byte count");
            options.ExpectedSize = static_cast<uint32_t>(number);
            break;
        case FailFileOp: {
            std::size_t colon = value.find(':');
            if (colon == std::string::npos || !ParseNumber(value.substr(0, colon), UINT32_MAX, &number) || number == 0)
                return Usage("--fail-file-op takes N:ERRNO, N from 1");
            options.FailOperation = static_cast<uint32_t>(number);
            options.FailErrno = SimErrnoByName(value.substr(colon + 1));
            if (options.FailErrno < 0) return Usage("unknown error name");
            break;
        }
        case ':': return Usage((std::string("missing value for ") + argv[previous]).c_str());
        default: return Usage((std::string("unknown option ") + argv[previous]).c_str());
        }
    }
    if (optind < argc) return Usage((std::string("unexpected argument ") + argv[optind]).c_str());
    // Refused before the run, not after a minute of it, when its first snapshot has nowhere to go.
    struct stat folder;
    if (!options.SnapDir.empty() && (stat(options.SnapDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))) {
        std::fprintf(stderr, "pelvan37-sim: --snap-dir %s is not a folder that exists\n", options.SnapDir.c_str());
        return SimOwnFailure;
    }

    // The script is read as the run goes, a line at a time. Standard input is the script only
    // when it is a pipe or a file, never a terminal.
    options.ScriptName = scriptPath;
    if (!scriptPath.empty()) {
        options.ScriptStream = std::fopen(scriptPath.c_str(), "rb");
        if (!options.ScriptStream) {
            std::fprintf(stderr, "pelvan37-sim: cannot read %s: %s\n", scriptPath.c_str(), std::strerror(errno));
            return SimOwnFailure;
        }
    } else {
        struct stat info;
        if (fstat(STDIN_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode))) options.ScriptStream = stdin;
        options.ScriptName = "standard input";
    }

    SimResult result;
    std::string error;
    if (!SimRun(options, &result, &error)) {
        std::fprintf(stderr, "pelvan37-sim: %s\n", error.c_str());
        return SimOwnFailure;
    }
    std::fflush(stdout);
    for (const std::string& why : {result.FailureReason, result.RuntimeErrorReason})
        if (!why.empty()) std::fprintf(stderr, "pelvan37-sim: %s\n", why.c_str());
    // A stall is the usual end of a script without the keys that end the run: say so, not only 124.
    if (result.End == "stalled")
        std::fputs(options.ScriptStream ? "pelvan37-sim: the run stalled: the program had not ended when the script ran out "
                                          "(a key ends each banner, Esc the pager)\n"
                                        : "pelvan37-sim: the run stalled: there was no script (standard input is no pipe or file; "
                                          "give --script FILE or pipe one in)\n",
                   stderr);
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
