// The wake pipe and the signal flags a host's handlers set: a handler notes what came and
// writes a byte that ends the host's sleep; the host acts on the flags in its wait loop.
#pragma once
#include <signal.h>

bool HostWakeOpen();   // the pipe, non-blocking and closed on exec; true when it is open
void HostWakeClose();  // the host gave its signals back
int HostWakeFd();      // the end a sleep watches; -1 before HostWakeOpen
void HostWake();       // async-signal-safe
void HostWakeDrain();  // a wake-up seen already must not end the next sleep too

// Set by handlers only, cleared by the host once acted on.
extern volatile sig_atomic_t HostGotBreak;  // SIGINT: the break key
extern volatile sig_atomic_t HostGotEnd;    // the first ending signal that came, or 0
// A handler's note of an ending signal or SIGINT, then the wake-up. Async-signal-safe.
void HostNoteSignal(int sig);
