// The queue of keys typed by an aid, ahead of the user's later keys, and the drawing hold.
#include "typed_keys.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "../../platform/machine.h"

namespace {

std::deque<HostEvent> Typed;          // typed, not yet taken by the PC
std::vector<HostEvent> AfterNextKey;  // to be typed after the user's next key
bool Holding = false;
int64_t ClockAhead = 0;  // the time sleeps skipped while the drawing was held

bool PcKeyboardEmpty() { return Machine.KeyCount == 0 && Machine.HeldCount == 0 && !Machine.ScanPending; }

// Ends the hold once the program has read every typed key and waits for more, or has left the
// text screen (the farewell after an Esc), and shows what it drew.
bool ReleaseHold(const AidHostCalls& host, bool waitsForInput)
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

void AidPresent(const AidHostCalls& host)
{
    if (Holding && !ReleaseHold(host, false)) return;
    host.Present();
}

bool AidPollInput(const AidHostCalls& host, HostEvent* event)
{
    if (!Typed.empty()) {
        *event = Typed.front();
        Typed.pop_front();
        return true;
    }
    if (!host.PollInput(event)) return false;
    if (!AfterNextKey.empty()) {
        bool ends = event->Kind == HostEventKind::Break || event->Char == 27;
        if (!ends) AidTypeKeys(AfterNextKey.data(), static_cast<int>(AfterNextKey.size()));
        AfterNextKey.clear();
    }
    return true;
}

int64_t AidNow(const AidHostCalls& host) { return host.Now() + ClockAhead; }

void AidSleepUntil(const AidHostCalls& host, int64_t deadlineNs)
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
    host.SleepUntil(forever ? deadlineNs : deadlineNs - ClockAhead);
}

namespace {
const HostFunctions* Bound = nullptr;  // the host AidBind was given
AidHostCalls BoundCalls{};

void BoundPresent() { AidPresent(BoundCalls); }
bool BoundPollInput(HostEvent* event) { return AidPollInput(BoundCalls, event); }
int64_t BoundNow() { return AidNow(BoundCalls); }
void BoundSleepUntil(int64_t deadlineNs) { AidSleepUntil(BoundCalls, deadlineNs); }
bool BoundStart() { return Bound->Start(); }
bool BoundInterruptPending() { return Bound->InterruptPending(); }
void BoundBell() { Bound->Bell(); }
void BoundWriteStdout(uint8_t character) { Bound->WriteStdout(character); }
void BoundExit(int exitCode, EndKind kind) { Bound->Exit(exitCode, kind); }

constexpr HostFunctions WithAids = {BoundStart,   BoundPresent, BoundPollInput,   BoundNow, BoundInterruptPending,
                                    BoundSleepUntil, BoundBell, BoundWriteStdout, BoundExit};
}  // namespace

void AidBind(const HostFunctions& host)
{
    Bound = &host;
    BoundCalls = {host.Present, host.PollInput, host.Now, host.SleepUntil};
    HostBind(WithAids);
}

bool AidHoldsDrawing() { return Holding; }

void AidReset()
{
    Typed.clear();
    AfterNextKey.clear();
    Holding = false;
    ClockAhead = 0;
}
