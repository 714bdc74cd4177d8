// The emulated PC's state and its power-on reset; the retrace clock's arithmetic.
#include "machine.h"

#include <cstring>

#include "console.h"
#include "host.h"
#include "sleep.h"
#include "video.h"

PcMachine Machine;
uint8_t FrameBuffer[FrameBufferSize];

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

int64_t RetraceStartNs(int64_t index)
{
    // 10^12 / 70086 ns a frame, kept exact by multiplying before dividing.
    return FirstRetraceNs + index * 1000000000000LL / RetraceRateMilliHz;
}

int64_t RetraceIndexAt(int64_t ns)
{
    if (ns < FirstRetraceNs) return -1;
    int64_t index = (ns - FirstRetraceNs) * RetraceRateMilliHz / 1000000000000LL;
    // Integer division may land one off at the very edge; settle it against the exact starts.
    while (RetraceStartNs(index + 1) <= ns) ++index;
    while (index >= 0 && RetraceStartNs(index) > ns) --index;
    return index;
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
    KeyboardPump();
}
