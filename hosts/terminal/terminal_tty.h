// The terminal host's state, one object for its wait loop (terminal.cpp) and its signal and
// suspend handling (terminal_signals.cpp), and what each of the two gives the other.
#pragma once
#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "../../platform/screen_copy.h"
#include "../core/held_stdout.h"
#include "../core/input.h"
#include "../core/stats.h"
#include "terminal.h"

struct TerminalTty {
    int Fd = -1;
    volatile sig_atomic_t Active = 0;  // the terminal is in this host's modes
    termios Saved = {}, Raw = {};
    TerminalCaps Caps = {};
    std::string RestoreBytes;  // the leave sequence, made at start for the crash path
    bool JobControl = false;   // the shell stops and continues its jobs
    bool SuspendKey = false;   // byte 26 suspends, as the shell's own Ctrl+Z would
    bool SuspendAsked = false;
    bool Away = false;         // in the background: the terminal is left alone until foreground
    int64_t AwayCheckAt = 0;
    int64_t LookedAt = -1000000000;  // when the terminal's input was last looked at (before start: never)

    // Drawing: what the terminal shows, the frame in flight, the machine state last composed.
    TerminalView View = {};
    TerminalPicture Picture = {};
    std::string Out;
    std::size_t OutSent = 0;
    bool FrameSkipped = false;
    bool BellDue = false;
    ScreenCopy Last = {};
    ProgramView Program = {ProgramPhase::Starting, -1};  // what the program last said it shows
    // The reading aids' overlay, as last handed over, and how many times it was; the picture
    // was composed with the overlay of OverlayComposed.
    HostOverlay Overlay = {};
    bool OverlayOn = false;
    uint32_t OverlayChanges = 0, OverlayComposed = 0;

    // Input: bytes of an unfinished sequence, decoded keys and the break.
    std::string Pending;
    int64_t PendingAt = 0;
    HostInputQueue Input;
    bool KeyTaken = false;  // a key went to the PC since the last sleep
    int64_t AheadNs = 0;    // how far the PC's clock runs ahead of the real one

    HostHeldStdout HeldStdout;
    HostStats Stats;  // frames and bytes, for measuring
    uint64_t StatFrames = 0, StatBytes = 0;
};

extern TerminalTty Tty;

// terminal.cpp
bool TtyWriteAll(int fd, const char* p, std::size_t n, int timeoutMs);
// Raw mode and this host's screen modes. `continued`: the terminal still shows this host's
// screen (stopped and continued from outside), so only the modes are sent again. In the
// background it leaves the terminal alone and marks the host Away instead. False when the
// terminal is gone.
bool TtyEnter(bool continued);
void TtyComeBack();  // Away: takes the terminal again once in the foreground
// Everything back as it was. `fromHandler`: called in a signal handler, so only
// async-signal-safe calls and no frame in flight finished.
void TtyLeave(bool fromHandler);
void TtyMeasure();
void TtyPresentNow();
void TtyDeliver(const HostEvent& event);
void TtyWriteHeldStdout();
void TtyWriteStats();

// terminal_signals.cpp
bool TtySignalsStart();  // installs the handlers; true when the shell does job control
void TtySignalsStop();
void TtyServiceSignals();
// A SIGWINCH came that the wait loop has not acted on yet: the size may have changed.
bool TtyResizePending();
bool TtyStopWaiting();  // SIGTSTP, SIGTTIN or SIGTTOU came: a call it cut short is not retried
[[noreturn]] void TtyEndBySignal(int sig);
[[noreturn]] void TtyHangUp();
