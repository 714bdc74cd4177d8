// Why a start-up check showed the failure banner, or why a run-time error ended the run, and
// what to do about it, told in words once the run is over.
#pragma once
#include <string>

// The reason, naming the file and folders the checks looked at (without the program's name);
// "" when no check failed.
std::string StartFailureReason();

// The file call behind the run-time error the program is ending on: the operation, the file and
// the system's reason with the DOS error number; "" when there is none.
std::string RuntimeErrorReason();

// What to do about the failed check or the run-time error, in a sentence or two: the issue
// that ships in the data folder, a reinstall, or a rebuild; "" when there is nothing to tell.
std::string StartFailureAdvice();
std::string RuntimeErrorAdvice();
