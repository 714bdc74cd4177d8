// Keys a reading aid types into the PC's keyboard as a person would, and the hold on the host's
// drawing while the program still reads them, so that only the page they lead to is shown.
#pragma once
#include <cstdint>

#include "../../platform/host.h"

// Queues keys to be read before any key the user types from now on, and holds the drawing.
// Called while the program sleeps (a page's go-to field), the caller then wakes the host's
// sleep as new input of its own would.
void AidTypeKeys(const HostEvent* keys, int count);
// The same, once the user's next key has been read from the host: the key that ends the title
// (a go-to asked for on the command line). Nothing is typed when that key is Esc or a break,
// which end the reading.
void AidTypeAfterNextKey(const HostEvent* keys, int count);

// Binds a table that passes every call to the started host `host`, the aids between: typed
// keys come before the host's own, and while the drawing is held, presents are skipped and a
// sleep with a deadline returns at once, the clock moving on as if it had slept. The hold ends
// when every typed key has been read and the program waits for input (or shows a banner
// again), and the page is presented then. An aid's key that comes while the pager waits with
// keys unread waits for them, the user's later keys behind it (a break goes ahead of them all).
// Without an aid every call passes straight through.
// Given the table it bound, it changes nothing.
void AidBind(const HostFunctions& host);

// The calls of that table, on `host` (the tests drive them on a host of their own).
void AidPresent(const HostFunctions& host);
bool AidPollInput(const HostFunctions& host, HostEvent* event);
int64_t AidNow(const HostFunctions& host);
void AidSleepUntil(const HostFunctions& host, int64_t deadlineNs);

bool AidHoldsDrawing();
// True while the program has keys still to read: typed by an aid (the drawing held until the
// page they lead to is shown), in the PC's keyboard, or the user's waiting behind an aid's.
bool AidKeysUnread();
void AidReset();  // no keys, no hold, the clock the host's own
