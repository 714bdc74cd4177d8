// pelvan37's reading aids on the command line: --contents and --text answer without starting
// the PC; --line N and --article K go to a place in the issue once the title has ended.
#pragma once

// Exit status after answering --contents or --text; -1 when neither was asked for.
int AnswerReadingAidRequest(int argc, char** argv);
// Arms the go-to that --line or --article asks for (the last one given counts); a value that
// is ignored or changed is told in one line on standard error.
void ArmGoToFromArguments(int argc, char** argv);
