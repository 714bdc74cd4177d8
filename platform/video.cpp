// Video BIOS services and the VGA's retrace status on the emulated PC.
#include "video.h"

#include <cstring>

#include "console.h"
#include "host.h"
#include "sleep.h"
#include "machine.h"
#include "pc_tables.h"

void BiosSetVideoMode(uint8_t mode)
{
    PollForget();
    bool keepMemory = (mode & 0x80) != 0;  // bit 7 set: the BIOS leaves video memory alone
    mode &= 0x7F;
    if (mode != VideoModeText && mode != VideoModeGraphics) return;  // the only modes this PC's programs use
    Machine.VideoMode = mode;
    std::memcpy(Machine.Palette, DefaultPalette, sizeof Machine.Palette);
    if (!keepMemory) {
        if (mode == VideoModeGraphics) std::memset(FrameBuffer, 0, sizeof FrameBuffer);
        for (auto& row : Machine.Text)
            for (auto& cell : row) cell = {0x20, 0x07};
    }
    Machine.CursorCol = 0;
    Machine.CursorRow = 0;
    Machine.CursorStart = 0x06;
    Machine.CursorEnd = 0x07;
    ++Machine.TextChanges;
}

void BiosSetCursorShape(uint8_t start, uint8_t end)
{
    PollForget();
    Machine.CursorStart = start;
    Machine.CursorEnd = end;
    ++Machine.TextChanges;
}

void HideCursor() { BiosSetCursorShape(0x20, 0x00); }
void ShowCursor() { BiosSetCursorShape(0x06, 0x07); }

const uint8_t* BiosGraphicsFont8x8()
{
    PollForget();
    return Font8x8;
}

namespace {
bool InRetraceAt(int64_t now, int64_t index)
{
    return index >= 0 && now < RetraceStartNs(index) + RetraceLengthNs;
}
}  // namespace

bool InVerticalRetrace()
{
    KeyboardPump();
    int64_t now = HostNow();
    int64_t index = RetraceIndexAt(now);
    bool answer = InRetraceAt(now, index);
    if (PollRepeats(PollKind::Retrace, answer)) {
        // The program is waiting for the status to change: sleep until its next edge.
        if (answer) {
            PlatformSleepUntil(RetraceStartNs(index) + RetraceLengthNs);
            now = HostNow();
            answer = InRetraceAt(now, RetraceIndexAt(now));
        } else {
            int64_t next = RetraceStartNs(index + 1);
            PlatformSleepUntil(next);
            // A retrace lasts 63.6 us; a late wake-up must not make the program miss it.
            answer = HostNow() >= next;
        }
    }
    PollRecord(PollKind::Retrace, answer);
    return answer;
}
