// The headless host: virtual time, scripted input and snapshots, for the simulator and tests.
#include "headless.h"

#include "../../platform/vga_render.h"
#include "../core/input.h"
#include "../core/stats.h"
#include "../../platform/retrace_steps.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace {

constexpr int64_t StallGuardNs = 60LL * 1000000000;  // 60 virtual seconds after the last event

enum class EventKind { Key, Break, Snap };

struct ScriptEvent {
    int64_t AtNs;
    EventKind Kind;
    uint8_t Char, Scan;
    std::string Name;
};

int64_t Now = 0;
std::deque<ScriptEvent> Events;   // in time order
int64_t LastEventNs = 0;
HostInputQueue Input;             // delivered, not yet taken by the keyboard
std::vector<HeadlessSnapshot> Snapshots;
std::string Stdout;
uint32_t Bells = 0;
HostStats Stats;

// The figures at the run's end, in virtual time.
void WriteStats()
{
    if (Stats.Wanted()) Stats.Write("headless", std::to_string(RetracesSoFar()) + " retraces", PcRetraceSteps);
}

void Queue(ScriptEvent event)
{
    auto at = std::upper_bound(Events.begin(), Events.end(), event.AtNs,
                               [](int64_t t, const ScriptEvent& e) { return t < e.AtNs; });
    LastEventNs = std::max(LastEventNs, event.AtNs);
    Events.insert(at, std::move(event));
}

// Reads the streamed script on until an event lies past `ns` or the script has ended: its
// times never go back, so every event up to `ns` is then queued.
void ReadScriptTo(int64_t ns)
{
    while ((Events.empty() || Events.back().AtNs <= ns) && HeadlessStreamNext()) {}
}

void FireDueEvents()
{
    ReadScriptTo(Now);
    while (!Events.empty() && Events.front().AtNs <= Now) {
        ScriptEvent event = std::move(Events.front());
        Events.pop_front();
        switch (event.Kind) {
        case EventKind::Key: Input.Deliver({HostEventKind::Key, event.Char, event.Scan}); break;
        case EventKind::Break: Input.Deliver({HostEventKind::Break, 0, 0}); break;
        case EventKind::Snap: Snapshots.push_back(HeadlessTakeSnapshot(event.Name)); break;
        }
    }
}

}  // namespace

void HeadlessReset()
{
    HostBind(HeadlessHost);
    Now = 0;
    HeadlessStreamScript(nullptr);
    Events.clear();
    LastEventNs = 0;
    Input.Clear();
    Snapshots.clear();
    Stdout.clear();
    Bells = 0;
}

void HeadlessAddKey(int64_t atNs, uint8_t character, uint8_t scan) { Queue({atNs, EventKind::Key, character, scan, {}}); }
void HeadlessAddBreak(int64_t atNs) { Queue({atNs, EventKind::Break, 0, 0, {}}); }
void HeadlessAddSnap(int64_t atNs, const std::string& name) { Queue({atNs, EventKind::Snap, 0, 0, name}); }

const std::vector<HeadlessSnapshot>& HeadlessSnapshots() { return Snapshots; }
const std::string& HeadlessStdout() { return Stdout; }
uint32_t HeadlessBells() { return Bells; }

int HeadlessKeysLeft()
{
    return PcKeysWaiting() + static_cast<int>(Input.Keys());
}

HeadlessSnapshot HeadlessTakeSnapshot(const std::string& name)
{
    HeadlessSnapshot s;
    s.Name = name;
    s.Retraces = RetracesSoFar();
    s.ShownFrame = VgaFrameAt(Now);
    s.Mode = Machine.VideoMode;
    s.CursorCol = static_cast<uint8_t>(Machine.CursorCol + 1);
    s.CursorRow = static_cast<uint8_t>(Machine.CursorRow + 1);
    s.CursorStart = Machine.CursorStart;
    s.CursorEnd = Machine.CursorEnd;
    std::memcpy(s.Text, Machine.Text, sizeof s.Text);
    std::memcpy(s.Frame, FrameBuffer, sizeof s.Frame);
    std::memcpy(s.Palette, Machine.Palette, sizeof s.Palette);
    return s;
}

namespace {

bool Start()
{
    Stats.Start();
    return true;
}
void Present() {}
int64_t NowNs() { return Now; }
// Nothing comes from outside: a scripted break reaches the program as keys do.
bool InterruptPending() { return false; }
void Bell() { ++Bells; }

bool PollInput(HostEvent* event)
{
    FireDueEvents();
    return Input.Poll(event);
}

void SleepUntil(int64_t deadlineNs)
{
    FireDueEvents();
    ReadScriptTo(deadlineNs);
    int64_t stallAt = LastEventNs + StallGuardNs;
    int64_t target = deadlineNs;
    if (!Events.empty()) target = std::min(target, Events.front().AtNs);
    if (Events.empty() && target > stallAt) {
        Now = std::max(Now, stallAt);
        WriteStats();
        throw ProgramEnded{124, EndKind::Exit, true};
    }
    Now = std::max(Now, target);
    FireDueEvents();
}

void WriteStdout(uint8_t character)
{
    Stdout.push_back(static_cast<char>(character));
    ssize_t ignored = write(STDOUT_FILENO, &character, 1);
    (void)ignored;
}

void Exit(int exitCode, EndKind kind)
{
    FireDueEvents();
    WriteStats();
    throw ProgramEnded{exitCode, kind, false};
}

}  // namespace

extern const HostFunctions HeadlessHost = {Start, Present, PollInput, NowNs, InterruptPending, SleepUntil, Bell, WriteStdout, Exit, nullptr, nullptr, nullptr};
