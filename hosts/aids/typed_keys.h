// Keys a reading aid types into the PC's keyboard as a person would, and the hold on the host's
// drawing while the program still reads them, so that only the page they lead to is shown.
#pragma once
#include <cstdint>

#include "../../platform/host.h"

// What a binding of the Host functions hands the aid: the chosen host's own calls.
struct AidHostCalls {
    void (*Present)();
    bool (*PollInput)(HostEvent* event);
    int64_t (*Now)();
    void (*SleepUntil)(int64_t deadlineNs);
};

// Queues keys to be read before any key the user types from now on, and holds the drawing.
void AidTypeKeys(const HostEvent* keys, int count);
// The same, once the user's next key has been read from the host: the key that ends the title
// (a go-to asked for on the command line). Nothing is typed when that key is Esc or a break,
// which end the reading.
void AidTypeAfterNextKey(const HostEvent* keys, int count);

// The binding's Host functions call these instead of the host's own. Without an aid they pass
// straight through. While the drawing is held, presents are skipped and a sleep with a
// deadline returns at once, the clock moving on as if it had slept; the hold ends when every
// typed key has been read and the program waits for input (or shows a banner again), and the
// page is presented then.
void AidPresent(const AidHostCalls& host);
bool AidPollInput(const AidHostCalls& host, HostEvent* event);
int64_t AidNow(const AidHostCalls& host);
void AidSleepUntil(const AidHostCalls& host, int64_t deadlineNs);

// Binds `host` (HostBind) with the aids standing between it and the program: its Present,
// PollInput, Now and SleepUntil go through the calls above, the rest straight to it.
void AidBind(const HostFunctions& host);

bool AidHoldsDrawing();
void AidReset();  // no keys, no hold, the clock the host's own
