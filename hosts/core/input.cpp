// The hosts' input queue and the wheel's keys.
#include "input.h"

#include <algorithm>

#include "../../platform/machine.h"
#include "../../platform/pc_keys.h"

bool HostLookDue(int64_t* lookedAt, int64_t now)
{
    if (now - *lookedAt < HostLookIntervalNs) return false;
    *lookedAt = now;
    return true;
}

void HostInputQueue::Deliver(HostEvent event)
{
    if (event.Kind == HostEventKind::Break) Events.clear();
    Events.push_back(event);
    ++ArrivalCount;
}

bool HostInputQueue::Poll(HostEvent* event)
{
    if (Events.empty()) return false;
    *event = Events.front();
    Events.pop_front();
    return true;
}

int HostInputQueue::DeliverWheel(int notches, int inPc)
{
    HostEvent keys[KeyBufferSize + KeyHoldSize];
    int count = HostWheelKeys(notches, inPc + static_cast<int>(Events.size()), keys, static_cast<int>(std::size(keys)));
    for (int i = 0; i < count; ++i) Deliver(keys[i]);
    return count;
}

int HostWheelKeys(int notches, int waiting, HostEvent* keys, int capacity)
{
    // Up away from the user, Down towards; none beyond what the PC can hold.
    int room = std::min(KeyBufferSize + KeyHoldSize - waiting, capacity);
    int count = std::max(0, std::min(notches < 0 ? -notches : notches, room));
    for (int i = 0; i < count; ++i) keys[i] = {HostEventKind::Key, 0, notches > 0 ? ScanUp : ScanDown};
    return count;
}
