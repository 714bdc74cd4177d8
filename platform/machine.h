// The one machine state of the emulated PC: text memory, VGA, keyboard queue and clock.
// Written only by platform/; hosts read it to show the screen.
#pragma once
#include <cstdint>

constexpr int TextColumns = 80;
constexpr int TextRows = 25;
constexpr int GraphicsWidth = 320;
constexpr int GraphicsHeight = 200;
constexpr int FrameBufferSize = GraphicsWidth * GraphicsHeight;
constexpr uint8_t VideoModeText = 0x03;      // 80x25 text, 16 colours, 9x16 cells
constexpr uint8_t VideoModeGraphics = 0x13;  // 320x200, 256 colours
constexpr int KeyBufferSize = 15;  // the BIOS keyboard buffer holds 15 keys
constexpr int KeyHoldSize = 64;    // keys taken from the host while the BIOS buffer is full

// A retrace starts every 1/70.086 s: start k lies at FirstRetraceNs + k * 10^12 / 70086 ns.
constexpr int64_t RetraceRateMilliHz = 70086;
constexpr int64_t FirstRetraceNs = 13090000;  // line 412 of the first frame
constexpr int64_t RetraceLengthNs = 63600;    // scan lines 412-414, 2 lines

struct TextCell {
    uint8_t Char;
    uint8_t Attr;
};

struct KeyStroke {
    uint8_t Char;  // 0 for a key without a character
    uint8_t Scan;
};

struct PcMachine {
    uint8_t VideoMode;                      // VideoModeText or VideoModeGraphics
    TextCell Text[TextRows][TextColumns];   // text memory at B800h
    uint8_t CursorCol, CursorRow;           // 0-based
    uint8_t CursorStart, CursorEnd;         // shape; bit 5 of the start line hides it
    uint8_t Palette[256][3];                // DAC, 6-bit values
    KeyStroke Keys[KeyBufferSize];          // ring buffer
    uint8_t KeyHead, KeyCount;
    KeyStroke Held[KeyHoldSize];            // ring buffer behind the BIOS one, so that a
    uint8_t HeldHead, HeldCount;            // Ctrl-Break behind a full buffer is still seen
    bool ScanPending;                       // a 0 was read; its scan code comes next
    uint8_t PendingScan;
    bool BreakPending;
    uint32_t TextChanges;                   // bumped on every change of text memory or cursor
    uint32_t BellCount;                     // BELs written so far
};
static_assert(sizeof(PcMachine::Text) == 4000, "80x25 cells of two bytes");

extern PcMachine Machine;

// The keys the PC still holds for the program: the BIOS buffer, the hold behind it, and the scan
// code of a key without a character whose 0 has been read. Inline, so that the window module
// reckons it from the machine it is shown.
constexpr int PcKeysWaiting(const PcMachine& machine)
{
    return machine.KeyCount + machine.HeldCount + (machine.ScanPending ? 1 : 0);
}
inline int PcKeysWaiting() { return PcKeysWaiting(Machine); }
// The mode-13h frame buffer at A000h: pixel (x, y) is byte 320*y + x, a palette index.
extern uint8_t FrameBuffer[FrameBufferSize];

// Puts the machine into its power-on state: text mode 03h, blank in 07h, cursor 1,1,
// default palette, empty keyboard, the clock's retrace count starting again.
void MachineReset();

// The scan lines of the 16-line text cell the cursor covers, as the BIOS sets them from a
// shape (start, end): bit 5 of the start line hides it, and an end line below 8 is an
// 8-line shape, scaled to the cell (06h-07h covers lines 13-14). First > Last covers none.
struct CursorLines {
    bool Visible;
    int First, Last;
};
CursorLines CursorShape(uint8_t start, uint8_t end);

// How waiting becomes sleeping. A program waits by polling: KeyWaiting and
// InVerticalRetrace record each answer, and a poll that gives the same answer as the poll just
// before it, of the same kind, means the program is doing nothing but spin on it, so the poll
// sleeps until the answer can change. The rule that keeps that safe: every other device
// operation (each BIOS video and keyboard call, each console write or cursor move, each DOS
// call, a wait) calls PollForget first, so that a poll after real work never sleeps through it.
// Setting the text attribute is not a device operation: it only sets the program's variable.
enum class PollKind : uint8_t { None, Retrace, Key };
bool PollRepeats(PollKind kind, bool answer);
void PollRecord(PollKind kind, bool answer);
void PollForget();  // ends the streak

// Retrace arithmetic on the host's clock (nanoseconds since the host started); pure, so that
// every host, the window module included, reckons retraces the same way.
constexpr int64_t RetraceStartNs(int64_t index)
{
    // 10^12 / 70086 ns a frame, kept exact by multiplying before dividing.
    return FirstRetraceNs + index * 1000000000000LL / RetraceRateMilliHz;
}
// The latest retrace started at or before ns; -1 if none.
constexpr int64_t RetraceIndexAt(int64_t ns)
{
    if (ns < FirstRetraceNs) return -1;
    int64_t index = (ns - FirstRetraceNs) * RetraceRateMilliHz / 1000000000000LL;
    // Integer division may land one off at the very edge; settle it against the exact starts.
    while (RetraceStartNs(index + 1) <= ns) ++index;
    while (index >= 0 && RetraceStartNs(index) > ns) --index;
    return index;
}
int64_t RetracesSoFar();  // retrace starts up to the host's now
