// pelvan37-sim: the whole program on the headless host, in virtual time, with a JSON report.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

struct SimOptions {
    std::string Script;
    std::FILE* ScriptStream = nullptr;     // when set, the script is read from it as the run goes
    std::string ScriptName;                // what the script's faults name it, if anything
    std::optional<uint32_t> ExpectedSize;  // replaces ExpectedDataSize for this run
    uint32_t FailOperation = 0;            // the Nth file operation fails (0: none)
    int FailErrno = 0;
    std::string SnapDir;                   // where NAME.png and NAME.fb go; empty for none
    std::string DataFolder;                // the second folder DOS looks in; empty for none
    bool PictureDigests = false;           // each snapshot's picture SHA-256 in the report (the command's always)
};

struct SimResult {
    int ExitCode;
    std::string End;     // "exit", "runtime_error", "break" or "stalled"
    std::string Report;  // the JSON object
    std::string FailureReason;  // why a start-up check failed; "" when none did
    std::string RuntimeErrorReason;  // the file call behind a run-time error; "" when none
};

// The whole machine and program as at power-on: the headless host, DOS, the PC, the program's
// objects. Every run starts here; tests that drive parts of the program call it too.
void SimPowerOn();

// Runs the program once from power-on. False when the script does not parse or cannot be read
// (why in error), for a streamed script also when the run had got there.
bool SimRun(const SimOptions& options, SimResult* result, std::string* error);

// The operating system's error number for a name such as EIO, or a decimal number; -1 if unknown.
int SimErrnoByName(const std::string& name);
