// pelvan37's reading aids on the command line: --contents and --text answer without starting
// the PC; --line N, --article K, --find TEXT and --resume go to a place in the issue once the
// title has ended; any other argument is ignored, with one line after the run.
#pragma once
#include <string>

#include "../platform/host.h"


// Set when standard output was closed when the program started (it is then /dev/null).
extern bool StandardOutputWasClosed;

// 0 or 1 (output failed) after answering --help, -h or --version (the usage names `dataFolder`
// as the installed issue's folder); -1 to run the reader.
int AnswerInformationRequest(int argc, char** argv, const std::string& dataFolder);
// Exit status after answering --contents or --text; -1 when neither was asked for.
int AnswerReadingAidRequest(int argc, char** argv);
// Reads the issue for the aids (before the program runs, apart from the PC's DOS), then arms the
// go-to that --line, --article, --find or --resume asks for (the last one given counts); a value
// that is ignored or changed is told in one line on standard error, and the lines that can only
// be said once the run is over (an argument ignored, a find without a match) follow it. With
// --resume, the page the run ends on is stored at exit.
void ArmGoToFromArguments(int argc, char** argv);
// Before each present: where the pager is, for --resume to store at exit.
void NoteProgramPlace(const ProgramView& view);
