// Places found from pelvan37's own file: the installed data folder and the window module sit at
// fixed paths from the executable's real folder, so an install works under any prefix, moved.
#pragma once
#include <string>

// The real path of the running executable (links resolved); empty when the system cannot say.
std::string ExecutablePath();
// Its folder; empty when the system cannot say.
std::string ExecutableFolder();

// `relative` taken from the executable's real folder, with each "name/.." folded away; empty
// when the folder is unknown.
std::string FromExecutableFolder(const char* relative);
