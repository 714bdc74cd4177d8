// The headless host: a virtual clock that moves only while the program waits, scripted
// input, and snapshots of the machine. The simulator and the tests run the program on it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../../platform/host.h"
#include "../../platform/machine.h"

struct HeadlessSnapshot {
    std::string Name;
    int64_t Retraces;
    int64_t ShownFrame;  // the frame the VGA scans out as it was taken
    uint8_t Mode;
    uint8_t CursorCol, CursorRow, CursorStart, CursorEnd;  // 1-based position
    TextCell Text[TextRows][TextColumns];
    uint8_t Frame[FrameBufferSize];
    uint8_t Palette[256][3];
};

// Thrown by HostExit on this host: the program has ended. Also thrown by HostSleepUntil, with
// Stalled and exit code 124, when the program still waits 60 virtual seconds after the last
// event of the script.
struct ProgramEnded {
    int ExitCode;
    EndKind Kind;
    bool Stalled;
};

// The headless host's table of functions.
extern const HostFunctions HeadlessHost;
// Binds the headless host and clears its clock, script, input and snapshots.
void HeadlessReset();
// Parses a script (one event a line, '#' starts a comment; `key NAME` takes Esc Enter Tab
// Backspace Up Down Left Right PgUp PgDn Home End Ins Del ShiftTab F1..F12, 'c' for any
// character code page 437 shows, or a code 0-255) and queues its events after any already
// queued. On a fault returns false and says why, naming the line.
bool HeadlessLoadScript(const std::string& script, std::string* error);
// Reads the script from `in` as the run goes instead: the next line only when the virtual
// clock needs it, so a script of any length, or one still being written, is never held whole.
// A line that does not parse, one longer than 4,096 bytes, or a read that fails ends the run
// there with ScriptFault. Null stops reading; HeadlessReset forgets the stream (never closing it).
struct ScriptFault {
    std::string Why;
};
void HeadlessStreamScript(std::FILE* in);
// The streamed script's next line, parsed and its event queued; false once the script has ended.
bool HeadlessStreamNext();
// Programmatic events, at an absolute virtual time in nanoseconds.
void HeadlessAddKey(int64_t atNs, uint8_t character, uint8_t scan);
void HeadlessAddBreak(int64_t atNs);
void HeadlessAddSnap(int64_t atNs, const std::string& name);

const std::vector<HeadlessSnapshot>& HeadlessSnapshots();
HeadlessSnapshot HeadlessTakeSnapshot(const std::string& name);
const std::string& HeadlessStdout();
int HeadlessKeysLeft();
uint32_t HeadlessBells();
