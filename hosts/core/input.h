// The keys a host has taken from the real world and the keyboard buffer has not: one queue
// for every host, with the count of arrivals that ends a sleep, and the wheel's keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "../../platform/host.h"

// How often a host looks at its real keyboard between sleeps, for a program that polls the
// keyboard or reads files without sleeping.
constexpr int64_t HostLookIntervalNs = 10000000;
// True, and the look noted, when the last look at *lookedAt is HostLookIntervalNs ago.
bool HostLookDue(int64_t* lookedAt, int64_t now);

class HostInputQueue {
public:
    // Ctrl-Break throws away every waiting key, so it goes ahead of the backlog.
    void Deliver(HostEvent event);
    bool Poll(HostEvent* event);
    bool BreakWaiting() const { return !Events.empty() && Events.front().Kind == HostEventKind::Break; }
    bool Empty() const { return Events.empty(); }
    std::size_t Size() const { return Events.size(); }
    std::size_t Keys() const;  // the waiting events that are keys
    void Clear() { Events.clear(); }
    // Every event delivered so far: a sleep ends when this moves.
    uint64_t Arrivals() const { return ArrivalCount; }
    // Up or Down for each notch of a mouse wheel (`notches` > 0 away from the user), as many as
    // the BIOS buffer and the hold behind it still take with the `inPc` keys already there
    // and the keys waiting here. Returns how many were delivered.
    int DeliverWheel(int notches, int inPc);

private:
    std::deque<HostEvent> Events;
    uint64_t ArrivalCount = 0;
};

// The wheel's keys for `notches` when `waiting` keys are already on their way to the PC: at
// most what the PC can still hold, and at most capacity. Returns the count.
int HostWheelKeys(int notches, int waiting, HostEvent* keys, int capacity);
