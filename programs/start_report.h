// Why a start-up check showed the failure banner, or why a run-time error ended the run, told
// in words once the run is over.
#pragma once
#include <string>

// The reason, naming the file and folders the checks looked at (without the program's name);
// "" when no check failed.
std::string StartFailureReason();

// The file call behind the run-time error the program is ending on: the operation, the file and
// the system's reason with the DOS error number; "" when there is none.
std::string RuntimeErrorReason();
