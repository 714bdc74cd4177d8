// How pelvan37 takes its host: the one that starts here is bound (HostBind) for the run.
#pragma once

// Starts a host and binds it; false, the reason on stderr in one line or two, when none starts.
bool ProgramHostStart();
