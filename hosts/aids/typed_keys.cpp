// The queue of keys typed by an aid, ahead of the user's later keys, and the drawing hold.
#include "typed_keys.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "../../platform/machine.h"
#include "../../platform/pc_keys.h"
#include "overlay.h"

namespace {

std::deque<HostEvent> Typed;          // typed, not yet taken by the PC
// The user's keys from an aid's key that came while keys were still unread (the page drawn, the
// key that ended the title not read yet) on: they wait, in order, until the PC has read those.
std::deque<HostEvent> Behind;
constexpr std::size_t BehindMost = 64;  // more input stays with the host
std::vector<HostEvent> AfterNextKey;  // to be typed after the user's next key
bool Holding = false;
int64_t ClockAhead = 0;  // the time sleeps skipped while the drawing was held

bool PcKeyboardEmpty() { return PcKeysWaiting() == 0; }
bool KeysUnread() { return Holding || !Typed.empty() || !PcKeyboardEmpty(); }

// Ends the hold once the program has read every typed key and waits for more, or has left the
// text screen (the farewell after an Esc), and shows what it drew.
bool ReleaseHold(const HostFunctions& host, bool waitsForInput)
{
    if (!Holding || !Typed.empty() || !PcKeyboardEmpty()) return false;
    if (!waitsForInput && Machine.VideoMode == VideoModeText) return false;
    Holding = false;
    host.Present();
    return true;
}

}  // namespace

void AidTypeKeys(const HostEvent* keys, int count)
{
    if (count <= 0) return;
    Typed.insert(Typed.end(), keys, keys + count);
    Holding = true;
}

void AidTypeAfterNextKey(const HostEvent* keys, int count)
{
    AfterNextKey.assign(keys, keys + std::max(count, 0));
}

void AidPresent(const HostFunctions& host)
{
    if (Holding && !ReleaseHold(host, false)) return;
    host.Present();
}

bool AidPollInput(const HostFunctions& host, HostEvent* event)
{
    for (;;) {
        if (!Typed.empty()) {
            *event = Typed.front();
            Typed.pop_front();
            return true;
        }
        if (!Behind.empty() && !KeysUnread()) {
            *event = Behind.front();
            Behind.pop_front();
        } else {
            if (Behind.size() >= BehindMost || !host.PollInput(event)) return false;
            if (!AfterNextKey.empty()) {
                bool ends = event->Kind == HostEventKind::Break || event->Char == PcKeys::Esc.Char;
                if (!ends) AidTypeKeys(AfterNextKey.data(), static_cast<int>(AfterNextKey.size()));
                AfterNextKey.clear();
            }
            // A break goes ahead of every key, and the PC throws the waiting ones away.
            if (event->Kind == HostEventKind::Break) Behind.clear();
            else if (!Behind.empty() || (KeysUnread() && AidOverlayWants(*event))) {
                Behind.push_back(*event);
                continue;
            }
        }
        // A key an aid takes never reaches the PC; the keys a find types come before the next.
        if (!AidOverlayTakes(host, *event, KeysUnread())) return true;
    }
}

int64_t AidNow(const HostFunctions& host) { return host.Now() + ClockAhead; }

void AidSleepUntil(const HostFunctions& host, int64_t deadlineNs)
{
    bool forever = deadlineNs == HostForever;
    if (Holding && !ReleaseHold(host, forever)) {
        // Nothing is shown while the typed keys run: a wait for the next retrace passes at once.
        if (!forever) {
            ClockAhead += std::max<int64_t>(0, deadlineNs - AidNow(host));
            return;
        }
        Holding = false;  // waiting for ever with keys unread cannot happen; never hang on it
        host.Present();
    }
    if (!Behind.empty() && !KeysUnread()) return;  // the keys behind are the PC's next input
    int64_t until = forever ? deadlineNs : deadlineNs - ClockAhead;
    // A note on the picture goes at its time: the sleep ends then, and the caller sleeps again.
    if (int64_t due = AidOverlayDueAt(); due < until) {
        host.SleepUntil(due);
        AidOverlayTick(host, host.Now());
        return;
    }
    host.SleepUntil(until);
}

bool AidHoldsDrawing() { return Holding; }

bool AidKeysUnread() { return KeysUnread() || !Behind.empty(); }

namespace {
const HostFunctions* Inner = nullptr;
HostFunctions Around{};
}  // namespace

void AidBind(const HostFunctions& host)
{
    if (&host == &Around) return;  // bound already: the aids stand between once
    Inner = &host;
    Around = host;
    Around.Present = [] { AidPresent(*Inner); };
    Around.PollInput = [](HostEvent* event) { return AidPollInput(*Inner, event); };
    Around.Now = [] { return AidNow(*Inner); };
    // Ctrl-Break throws away every waiting key, the typed ones too.
    Around.InterruptPending = [] {
        bool pending = Inner->InterruptPending();
        if (pending) {
            Typed.clear();
            Behind.clear();
        }
        return pending;
    };
    Around.SleepUntil = [](int64_t deadlineNs) { AidSleepUntil(*Inner, deadlineNs); };
    HostBind(Around);
}

void AidReset()
{
    AidOverlayReset();
    Typed.clear();
    Behind.clear();
    AfterNextKey.clear();
    Holding = false;
    ClockAhead = 0;
}
