// How pelvan37 takes its host: the one that starts here is bound (HostBind) for the run.
#pragma once
#include <string>

// Starts a host and binds it; false, the reason on stderr in one line or two, when none starts.
bool ProgramHostStart();

// With no controlling terminal (a start from the desktop's menu), shows `text` in a box of the
// window host's own after the run, and returns once it is closed; nothing from a terminal.
void ProgramTellWithoutTerminal(const std::string& text);
