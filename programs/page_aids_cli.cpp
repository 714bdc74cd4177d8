// The reading aids' command line on the page: a page is given no arguments (its place comes by
// its address), so nothing is answered or armed; the issue is read for the aids, as the command
// line's version reads it first, and none of the command line's printing is in the module.
#include "aids_cli.h"

#include "../aids/issue_text.h"
#include "../platform/host.h"

bool StandardOutputWasClosed = false;

int AnswerInformationRequest(int, char**, const std::string&) { return -1; }
int AnswerReadingAidRequest(int, char**) { return -1; }

void ArmGoToFromArguments(int, char**)
{
    HostBind(HostNone);  // read aside from the PC's DOS, with no host to draw on yet
    LoadIssue();
}

void NoteProgramPlace(const ProgramView&) {}
