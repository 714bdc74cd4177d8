// The reading aids' command line on the page: a page is given no arguments (its place comes by
// its address), so nothing is answered or armed; the issue is read for the aids, as the command
// line's version reads it first, and none of the command line's printing is in the module.
#include "aids_cli.h"

#include <cstdlib>

#include "../aids/issue_text.h"
#include "../platform/host.h"

bool StandardOutputWasClosed = false;

int AnswerInformationRequest(int, char**, const std::string&) { return -1; }
int AnswerReadingAidRequest(int, char**) { return -1; }

void ArmGoToFromArguments(int, char**)
{
    // Read aside from the PC's DOS, with no host to draw on yet.
    static const HostFunctions noHost = {
        [] { return false; }, [] {}, [](HostEvent*) { return false; }, [] { return int64_t(0); }, [] { return false; },
        [](int64_t) {},       [] {}, [](uint8_t) {},                     [](int exitCode, EndKind) { std::exit(exitCode); },
        nullptr, nullptr, nullptr,
    };
    HostBind(noHost);
    LoadIssue();
}

void NoteProgramPlace() {}
