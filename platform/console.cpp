// The text console, keyboard buffer and delay of the emulated PC.
#include "console.h"

#include <cstring>
#include <initializer_list>

#include "dos.h"
#include "host.h"
#include "sleep.h"
#include "machine.h"
#include "video.h"

uint8_t CurrentAttribute = 0x07;

namespace {

void LineFeed()
{
    if (Machine.CursorRow < TextRows - 1) {
        ++Machine.CursorRow;
        return;
    }
    // From row 25 the whole window scrolls up; the new row 25 is blank in CurrentAttribute.
    std::memmove(&Machine.Text[0][0], &Machine.Text[1][0], sizeof(TextCell) * TextColumns * (TextRows - 1));
    for (auto& cell : Machine.Text[TextRows - 1]) cell = {0x20, CurrentAttribute};
}

void PutChar(uint8_t c)
{
    switch (c) {
    case 7:
        ++Machine.BellCount;
        HostBell();
        return;
    case 8:
        if (Machine.CursorCol > 0) --Machine.CursorCol;
        return;
    case 10:
        LineFeed();
        return;
    case 13:
        Machine.CursorCol = 0;
        return;
    default:
        Machine.Text[Machine.CursorRow][Machine.CursorCol] = {c, CurrentAttribute};
        if (++Machine.CursorCol == TextColumns) {
            Machine.CursorCol = 0;
            LineFeed();
        }
    }
}

// Ctrl-Break: waiting keys are discarded, "^C" and a line end are written, the program ends.
void ActOnBreak()
{
    if (!Machine.BreakPending) return;
    Machine.BreakPending = false;
    Machine.KeyCount = 0;
    Machine.HeldCount = 0;
    Machine.ScanPending = false;
    for (uint8_t c : {uint8_t('^'), uint8_t('C'), uint8_t(13), uint8_t(10)}) PutChar(c);
    ++Machine.TextChanges;
    EndProgram(255, EndKind::Break);
}

void CheckBreak()
{
    KeyboardPump();
    ActOnBreak();
}

}  // namespace

void ConsoleCheckBreak() { CheckBreak(); }

void KeyboardPump()
{
    // Keys go to the BIOS buffer in order; while it is full they wait in the hold behind it,
    // and only when that is full too does input stay with the host. No key is ever lost, and a
    // Ctrl-Break is seen even behind a full buffer.
    auto toBuffer = [](KeyStroke key) {
        Machine.Keys[(Machine.KeyHead + Machine.KeyCount) % KeyBufferSize] = key;
        ++Machine.KeyCount;
    };
    while (Machine.KeyCount < KeyBufferSize && Machine.HeldCount > 0) {
        toBuffer(Machine.Held[Machine.HeldHead]);
        Machine.HeldHead = static_cast<uint8_t>((Machine.HeldHead + 1) % KeyHoldSize);
        --Machine.HeldCount;
    }
    HostEvent event;
    while (Machine.HeldCount < KeyHoldSize && HostPollInput(&event)) {
        if (event.Kind == HostEventKind::Break) {
            Machine.BreakPending = true;
        } else if (Machine.KeyCount < KeyBufferSize) {
            toBuffer({event.Char, event.Scan});
        } else {
            Machine.Held[(Machine.HeldHead + Machine.HeldCount) % KeyHoldSize] = {event.Char, event.Scan};
            ++Machine.HeldCount;
        }
    }
}

void ConsoleReset() { CurrentAttribute = 0x07; }

void ConsoleStart()
{
    PollForget();
    if (Machine.VideoMode != VideoModeText) BiosSetVideoMode(VideoModeText);
    CurrentAttribute = Machine.Text[Machine.CursorRow][Machine.CursorCol].Attr & 0x7F;
}

void ConsoleClose()
{
    PollForget();
    CheckBreak();
    HostPresent();
}

void ClearScreen()
{
    PollForget();
    for (auto& row : Machine.Text)
        for (auto& cell : row) cell = {0x20, CurrentAttribute};
    Machine.CursorCol = 0;
    Machine.CursorRow = 0;
    ++Machine.TextChanges;
}

void ClearToLineEnd()
{
    PollForget();
    for (int col = Machine.CursorCol; col < TextColumns; ++col) Machine.Text[Machine.CursorRow][col] = {0x20, CurrentAttribute};
    ++Machine.TextChanges;
}

void MoveCursor(uint8_t column, uint8_t row)
{
    PollForget();
    if (column < 1 || column > TextColumns || row < 1 || row > TextRows) return;
    Machine.CursorCol = static_cast<uint8_t>(column - 1);
    Machine.CursorRow = static_cast<uint8_t>(row - 1);
    ++Machine.TextChanges;
}

void SetForeground(uint8_t colour)
{
    CurrentAttribute = static_cast<uint8_t>((CurrentAttribute & 0x70) | (colour & 0x0F) | (colour > 15 ? 0x80 : 0));
}

void SetBackground(uint8_t colour)
{
    CurrentAttribute = static_cast<uint8_t>((CurrentAttribute & 0x8F) | ((colour & 0x07) << 4));
}

void WriteText(const uint8_t* text, std::size_t length)
{
    PollForget();
    CheckBreak();
    for (std::size_t i = 0; i < length; ++i) PutChar(text[i]);
    ++Machine.TextChanges;
}

void NewLine()
{
    static const uint8_t crlf[2] = {13, 10};
    WriteText(crlf, 2);
}

bool KeyWaiting()
{
    KeyboardPump();
    bool answer = Machine.BreakPending || Machine.ScanPending || Machine.KeyCount > 0;
    if (!answer && PollRepeats(PollKind::Key, false)) {
        PlatformSleepUntil(HostForever);
        answer = Machine.BreakPending || Machine.ScanPending || Machine.KeyCount > 0;
    }
    PollRecord(PollKind::Key, answer);
    return answer;
}

uint8_t NextKey()
{
    PollForget();
    CheckBreak();
    if (Machine.ScanPending) {
        Machine.ScanPending = false;
        return Machine.PendingScan;
    }
    while (Machine.KeyCount == 0 && !Machine.BreakPending) PlatformSleepUntil(HostForever);
    ActOnBreak();
    KeyStroke key = Machine.Keys[Machine.KeyHead];
    Machine.KeyHead = static_cast<uint8_t>((Machine.KeyHead + 1) % KeyBufferSize);
    --Machine.KeyCount;
    if (key.Char == 0) {
        Machine.ScanPending = true;
        Machine.PendingScan = key.Scan;
    }
    return key.Char;
}

void WaitMilliseconds(uint16_t count)
{
    PollForget();
    if (count == 0) return;
    int64_t deadline = HostNow() + int64_t(count) * 1000000;
    while (HostNow() < deadline) PlatformSleepUntil(deadline);
}
