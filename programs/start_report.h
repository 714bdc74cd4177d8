// Why a start-up check showed the failure banner, told in words once the run is over.
#pragma once
#include <string>

// The reason, naming the file and folders the checks looked at (without the program's name);
// "" when no check failed.
std::string StartFailureReason();
