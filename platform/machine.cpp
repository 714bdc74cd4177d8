// The emulated PC's state and its power-on reset; the retrace clock's arithmetic.
#include "machine.h"

#include <cstdlib>

#include <cstring>

#include "console.h"
#include "host.h"
#include "retrace_steps.h"
#include "sleep.h"
#include "video.h"

PcMachine Machine;
uint8_t FrameBuffer[FrameBufferSize];
const HostFunctions* BoundHost = nullptr;
RetraceSteps PcRetraceSteps;

void HostBind(const HostFunctions& host) { BoundHost = &host; }

const HostFunctions HostNone = {
    [] { return false; }, [] {}, [](HostEvent*) { return false; }, [] { return int64_t(0); }, [] { return false; },
    [](int64_t) {},       [] {}, [](uint8_t) {},                     [](int exitCode, EndKind) { std::exit(exitCode); },
    nullptr, nullptr, nullptr,
};

namespace {
PollKind LastPollKind = PollKind::None;
bool LastPollAnswer = false;
}  // namespace

void MachineReset()
{
    std::memset(&Machine, 0, sizeof Machine);
    std::memset(FrameBuffer, 0, sizeof FrameBuffer);
    std::memcpy(Machine.Palette, DefaultPalette, sizeof Machine.Palette);
    BiosSetVideoMode(VideoModeText);
    ConsoleReset();
    PollForget();
    PcRetraceSteps.Clear();
}

CursorLines CursorShape(uint8_t start, uint8_t end)
{
    int first = start & 0x1F, last = end & 0x1F;
    bool visible = !(start & 0x20) && first <= last;
    if (last < 8) {
        first = first * 2 + (first > 0 ? 1 : 0);
        last = last * 2;
    }
    if (first > last) first = last;  // a one-line shape such as 07h-07h keeps its line
    if (last > 15) last = 15;
    return {visible, first, last};
}

int64_t RetracesSoFar() { return RetraceIndexAt(HostNow()) + 1; }

bool PollRepeats(PollKind kind, bool answer) { return LastPollKind == kind && LastPollAnswer == answer; }

void PollRecord(PollKind kind, bool answer)
{
    LastPollKind = kind;
    LastPollAnswer = answer;
}

void PollForget() { LastPollKind = PollKind::None; }

void PlatformSleepUntil(int64_t deadlineNs)
{
    HostPresent();
    HostSleepUntil(deadlineNs);
    int64_t now = HostNow();
    if (now >= deadlineNs) PcRetraceSteps.SleepEnded(Machine.VideoMode == VideoModeGraphics, deadlineNs, now);
    KeyboardPump();
}
