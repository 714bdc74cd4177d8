// The terminal host: the emulated PC on the controlling terminal, raw and on the alternate
// screen while it runs, and given back as it was on every way out.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terminal_host.h"
#include "terminal_os.h"
#include "../core/clock.h"
#include "../core/held_stdout.h"
#include "../core/wake.h"
#include "../../platform/machine.h"
#include "../../platform/retrace_steps.h"
#include "terminal_tty.h"

TerminalTty Tty;

namespace {
int OpenFile(const char* path, int flags) { return open(path, flags); }
int WindowSizeOf(int fd, winsize* size) { return ioctl(fd, TIOCGWINSZ, size); }
}  // namespace

extern const TerminalOs TerminalSystemOs = {OpenFile, isatty,       read,      write,     poll,
                                            ppoll,    WindowSizeOf, tcgetattr, tcsetattr, tcgetpgrp};
TerminalOs TerminalCalls = TerminalSystemOs;

namespace {

constexpr int64_t AwayCheckNs = 100000000;  // how often the background looks for the foreground
bool Unfit = false;  // the last start refused the terminal's type
std::string Missing;  // why the last start found no terminal; empty when it found one

bool Foreground()
{
    pid_t group = TerminalCalls.ForegroundGroup(Tty.Fd);
    return group < 0 || group == getpgrp();  // a terminal that cannot say is taken as ours
}

}  // namespace

// Writes everything, waiting for the terminal at most timeoutMs in all. Async-signal-safe.
bool TtyWriteAll(int fd, const char* p, std::size_t n, int timeoutMs)
{
    int64_t giveUp = HostClockNow() + int64_t(timeoutMs) * 1000000;
    while (n > 0) {
        ssize_t w = TerminalCalls.Write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR && !TtyStopWaiting()) continue;
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        int64_t left = giveUp - HostClockNow();
        if (left <= 0) return false;
        pollfd fd1 = {fd, POLLOUT, 0};
        TerminalCalls.Poll(&fd1, 1, static_cast<int>(left / 1000000 + 1));
    }
    return true;
}

void TtyWriteStats()
{
    Tty.Stats.Write("terminal", "frames " + std::to_string(Tty.StatFrames) + " bytes " + std::to_string(Tty.StatBytes), PcRetraceSteps);
}

void TtyLeave(bool fromHandler)
{
    if (!Tty.Active) return;
    // SIGTTOU and SIGTTIN held back: giving the terminal back never stops the process, from the
    // background neither.
    sigset_t jobStops, before;
    sigemptyset(&jobStops);
    sigaddset(&jobStops, SIGTTOU);
    sigaddset(&jobStops, SIGTTIN);
    sigprocmask(SIG_BLOCK, &jobStops, &before);
    bool whole = false;
    // A handler must not touch the frame in flight; past this, only write, poll and terminal
    // calls on bytes made at start, all async-signal-safe.
    if (!fromHandler) {
        whole = TtyWriteAll(Tty.Fd, Tty.Out.data() + Tty.OutSent, Tty.Out.size() - Tty.OutSent, 300);
        Tty.Out.clear();
        Tty.OutSent = 0;
    }
    // CAN ends an escape sequence cut short, so the leave sequence is read as it should be.
    if (!whole) TtyWriteAll(Tty.Fd, "\x18", 1, 100);
    TtyWriteAll(Tty.Fd, Tty.RestoreBytes.data(), Tty.RestoreBytes.size(), 1000);
    // From the background the modes are the foreground job's now: the shell set its own.
    if (Foreground()) TerminalCalls.SetModes(Tty.Fd, TCSANOW, &Tty.Saved);
    Tty.Active = 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void TtyWriteHeldStdout()
{
    TtySignalsStop();  // the terminal is given back: a stop or an end now takes its default course
    Tty.HeldStdout.Write();
}

void TtyMeasure()
{
    winsize size = {};
    int cols = TextColumns, rows = TextRows;  // a terminal that does not say is taken as 80x25
    if (TerminalCalls.WindowSize(Tty.Fd, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) cols = size.ws_col, rows = size.ws_row;
    TerminalViewReset(&Tty.View, cols, rows);
}

bool TtyEnter(bool continued)
{
    if (!Foreground()) {
        // Continued in the background (`bg`): the terminal is the shell's; no fight for it.
        TtyLeave(false);
        Tty.Away = true;
        Tty.AwayCheckAt = HostClockNow() + AwayCheckNs;
        return true;
    }
    Tty.Away = false;
    if (!continued) {
        if (TerminalCalls.GetModes(Tty.Fd, &Tty.Saved) != 0) return false;
        Tty.Raw = Tty.Saved;
        cfmakeraw(&Tty.Raw);  // ISIG off too: Ctrl+C comes as byte 3 and is the break key
        Tty.Raw.c_cc[VMIN] = 1;
        Tty.Raw.c_cc[VTIME] = 0;
        Tty.SuspendKey = Tty.JobControl && (Tty.Saved.c_lflag & ISIG) && Tty.Saved.c_cc[VSUSP] == 26;
    }
    if (TerminalCalls.SetModes(Tty.Fd, TCSANOW, &Tty.Raw) != 0) {
        if (errno != EINTR) return false;
        // Sent to the background in between: SIGTTOU came, and the wait loop acts on it.
        Tty.Away = true;
        Tty.AwayCheckAt = HostClockNow() + AwayCheckNs;
        return true;
    }
    Tty.Active = 1;
    // Continued, the terminal is still on the alternate screen: entering it again would save
    // the cursor over the shell's.
    std::string enter = continued ? TerminalModesSequence() : TerminalEnterSequence(Tty.Caps);
    TtyWriteAll(Tty.Fd, enter.data(), enter.size(), 1000);
    TtyMeasure();
    Tty.View.CursorShown = 0;  // both sequences hide it
    // Entered afresh, the terminal shows its own title; continued, whatever the shell left.
    if (continued) Tty.View.Title.assign(1, '?');
    else Tty.View.Title.clear();
    return true;
}

void TtyComeBack()
{
    int64_t now = HostClockNow();
    if (now < Tty.AwayCheckAt) return;
    Tty.AwayCheckAt = now + AwayCheckNs;
    if (!Foreground()) return;
    if (!TtyEnter(false)) TtyHangUp();
    TtyPresentNow();
}

namespace {

// Sends what the terminal takes without waiting; true when the frame in flight is all sent.
bool Flush()
{
    while (Tty.OutSent < Tty.Out.size()) {
        ssize_t n = TerminalCalls.Write(Tty.Fd, Tty.Out.data() + Tty.OutSent, Tty.Out.size() - Tty.OutSent);
        if (n > 0) {
            Tty.OutSent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR && !TtyStopWaiting()) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
        TtyHangUp();  // the terminal is gone
    }
    Tty.Out.clear();
    Tty.OutSent = 0;
    return true;
}

// Composes the picture again when the machine shows something new; false when it does not.
bool ComposeChanged()
{
    // The picture was composed from the copy: in mode 13h in the same palette, only the cells
    // whose pixels moved need composing again. The composer compares the frame's bands with the
    // copy itself, so the frame is compared once, and only the bands that moved are copied.
    bool cellsOnly = Tty.Last.Valid && Tty.Last.Mode == VideoModeGraphics && Machine.VideoMode == VideoModeGraphics &&
                     std::memcmp(Tty.Last.Palette, Machine.Palette, sizeof Tty.Last.Palette) == 0;
    if (cellsOnly) {
        Tty.OverlayComposed = Tty.OverlayChanges;  // the overlay is not shown over mode 13h
        TerminalCompose(Machine, FrameBuffer, Tty.Caps, &Tty.Picture, Tty.Last.Frame);
        if (Tty.Picture.ChangedRows == 0) return false;
        constexpr int BandBytes = FrameBufferSize / TextRows;
        for (int row = 0; row < TextRows; ++row)
            if (Tty.Picture.ChangedRows >> row & 1)
                std::memcpy(Tty.Last.Frame + row * BandBytes, FrameBuffer + row * BandBytes, BandBytes);
    } else {
        // The aids' overlay goes over the text screen alone; while it is up every frame is
        // composed with it (the view's rows may have changed where the prompt goes).
        bool overlaid = Tty.OverlayOn && Machine.VideoMode == VideoModeText;
        if (ScreenCopyMatches(Tty.Last) && !overlaid && Tty.OverlayComposed == Tty.OverlayChanges) return false;
        Tty.OverlayComposed = Tty.OverlayChanges;
        if (overlaid) TerminalComposeOverlaid(Machine, Tty.Overlay, Tty.View.ViewRows, Tty.Caps, &Tty.Picture);
        else TerminalCompose(Machine, FrameBuffer, Tty.Caps, &Tty.Picture, nullptr);
        ScreenCopyTake(Tty.Last);
    }
    Tty.Picture.StatusLine = Tty.Program.Phase == ProgramPhase::Pager ? Tty.Program.StatusLine : -1;
    return true;
}

void Decode(bool final)
{
    HostEvent events[256];
    std::size_t used = 0;
    for (;;) {
        std::size_t count = 0;
        std::size_t n = TerminalDecodeKeys(reinterpret_cast<const uint8_t*>(Tty.Pending.data()) + used,
                                           Tty.Pending.size() - used, final, events, sizeof events / sizeof events[0], &count);
        for (std::size_t i = 0; i < count; ++i) TtyDeliver(events[i]);
        used += n;
        if (n == 0 || used == Tty.Pending.size()) break;
    }
    Tty.Pending.erase(0, used);
}

// Called when poll said there is input: a read that does not fill the buffer took all of it.
void ReadInput()
{
    char buffer[4096];
    for (;;) {
        ssize_t n = TerminalCalls.Read(Tty.Fd, buffer, sizeof buffer);
        if (n > 0) {
            Tty.Pending.append(buffer, static_cast<std::size_t>(n));
            Tty.PendingAt = HostClockNow();
            if (static_cast<std::size_t>(n) < sizeof buffer) break;
            continue;
        }
        if (n < 0 && errno == EINTR && !TtyStopWaiting()) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
        TtyHangUp();  // end of file or an error: the terminal is gone
    }
    Decode(false);
}

// Input between sleeps, for a program that polls the keyboard or reads files without sleeping:
// at most every HostLookIntervalNs, one poll, and a read only when it says there is input.
void LookAtTerminal()
{
    if (!Tty.Active || !HostLookDue(&Tty.LookedAt, HostClockNow())) return;
    pollfd fd = {Tty.Fd, POLLIN, 0};
    if (TerminalCalls.Poll(&fd, 1, 0) <= 0) return;
    if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) TtyHangUp();
    if (fd.revents & POLLIN) ReadInput();
}

void LeaveAtExit() { TtyLeave(false); }

}  // namespace

// One frame of the machine as it is now; skipped while the last one is still on its way, so
// a slow terminal gets fewer frames, never a queue of old ones.
void TtyPresentNow()
{
    if (!Tty.Active) return;
    if (!Flush()) {
        Tty.FrameSkipped = true;
        return;
    }
    Tty.FrameSkipped = false;
    bool changed = ComposeChanged();
    if (changed || !Tty.View.Valid) TerminalEncodeFrame(Tty.Picture, Tty.Caps, &Tty.View, &Tty.Out);
    if (Tty.BellDue) Tty.Out.push_back('\a');
    Tty.BellDue = false;
    if (Tty.Out.empty()) return;
    ++Tty.StatFrames;
    Tty.StatBytes += Tty.Out.size();
    Flush();
}

void TtyDeliver(const HostEvent& event)
{
    if (event.Kind == HostEventKind::Key && event.Char == 26 && event.Scan == 0 && Tty.SuspendKey) {
        Tty.SuspendAsked = true;
        return;
    }
    // Under the "too small" notice nothing may act unseen: keys are dropped with a bell, the
    // break key still ends the run. The size asked now when a resize is not serviced yet (every
    // resize sends SIGWINCH, seen before this runs); otherwise it is the view's.
    winsize size = {};
    bool sized = TtyResizePending() && TerminalCalls.WindowSize(Tty.Fd, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
    if (event.Kind == HostEventKind::Key && !(sized ? TerminalFits(size.ws_col, size.ws_row) : TerminalFits(Tty.View.Cols, Tty.View.Rows))) {
        Tty.Out.push_back('\a');
        Flush();
        return;
    }
    Tty.Input.Deliver(event);
}

bool HostTerminalUnfit() { return Unfit; }

const char* HostTerminalMissing() { return Missing.empty() ? nullptr : Missing.c_str(); }

// In the title, when the terminal has one: printable ASCII only (a path may hold any byte), so
// nothing in it can end the title's sequence.
void HostTerminalNote(const char* text)
{
    std::string note;
    for (const char* p = text; *p && note.size() < 200; ++p) note.push_back(*p >= 0x20 && *p < 0x7f ? *p : '?');
    Tty.View.Note = note;  // drawn with the next frame: the banner's first step
}

// Drawn with the next frame, over the text screen only.
void HostTerminalOverlay(const HostOverlay* overlay)
{
    Tty.OverlayOn = overlay != nullptr;
    if (overlay) Tty.Overlay = *overlay;
    ++Tty.OverlayChanges;
}

void HostTerminalShows(ProgramView view) { Tty.Program = view; }

bool HostTerminalStart()
{
    Unfit = false;
    Missing.clear();
    const char* term = std::getenv("TERM");
    if (term && std::strcmp(term, "dumb") == 0) {
        Unfit = true;
        std::fprintf(stderr, "pelvan37: this terminal (TERM=dumb) cannot show the reader: run it in a terminal that "
                             "places the cursor, such as xterm\n");
        return false;
    }
    Tty.Fd = TerminalCalls.Open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Tty.Fd < 0 || !TerminalCalls.IsTerminal(Tty.Fd)) {
        Missing = std::string("/dev/tty: ") + std::strerror(errno);
        return false;
    }
    if (!HostWakeOpen()) return false;
    Tty.Caps = TerminalCapsFrom(term, std::getenv("COLORTERM"), std::getenv("PELVAN37_BLOCKS"));
    Tty.RestoreBytes = TerminalLeaveSequence(Tty.Caps);
    Tty.Stats.Start();
    HostClockStart();
    Tty.JobControl = TtySignalsStart();
    if (!TtyEnter(false)) {
        std::fprintf(stderr, "pelvan37: cannot set up the terminal (%s)\n", std::strerror(errno));
        return false;
    }
    std::atexit(LeaveAtExit);
    return true;
}

void HostTerminalPresent()
{
    TtyServiceSignals();
    TtyPresentNow();
}

bool HostTerminalPollInput(HostEvent* event)
{
    LookAtTerminal();
    if (!Tty.Pending.empty() && HostClockNow() - Tty.PendingAt >= TerminalEscapeTimeoutNs) Decode(true);
    TtyServiceSignals();
    if (!Tty.Input.Poll(event)) return false;
    if (event->Kind == HostEventKind::Key) Tty.KeyTaken = true;
    return true;
}

// The PC's clock: the real one, ahead by the retrace waits skipped since the last wait for a key.
int64_t HostTerminalNow() { return HostClockNow() + Tty.AheadNs; }

bool HostTerminalInterruptPending()
{
    LookAtTerminal();  // a Ctrl+C typed while the program reads a file is only seen here
    TtyServiceSignals();
    return Tty.Input.BreakWaiting();
}

namespace {

// A terminal has no retrace. The one wait a redraw after a key begins with, for the next
// retrace of the text screen, costs no real time: the PC's clock moves on to it at once, so the
// new page goes out as soon as it is written. A banner's steps are left to the real clock.
bool SkipRetraceAfterKey(int64_t deadlineNs)
{
    bool afterKey = Tty.KeyTaken;
    Tty.KeyTaken = false;
    if (!afterKey || Machine.VideoMode != VideoModeText) return false;
    int64_t now = HostTerminalNow();
    if (deadlineNs <= now || deadlineNs - now > RetraceStartNs(1) - RetraceStartNs(0)) return false;
    int64_t index = RetraceIndexAt(deadlineNs);
    if (index < 0 || RetraceStartNs(index) != deadlineNs) return false;
    Tty.AheadNs += deadlineNs - now;
    return true;
}

// Sleeps until realDeadlineNs on the real clock, or until new input.
void SleepOnTerminal(int64_t realDeadlineNs)
{
    uint64_t before = Tty.Input.Arrivals();
    for (;;) {
        TtyServiceSignals();
        if (Tty.Input.Arrivals() != before) return;
        int64_t now = HostClockNow();
        int64_t escapeAt = Tty.Pending.empty() ? HostForever : Tty.PendingAt + TerminalEscapeTimeoutNs;
        if (now >= escapeAt) {
            Decode(true);
            continue;
        }
        if (now >= realDeadlineNs) return;
        int64_t wake = realDeadlineNs < escapeAt ? realDeadlineNs : escapeAt;
        if (Tty.Away && Tty.AwayCheckAt < wake) wake = Tty.AwayCheckAt;
        short events = POLLIN;
        if (Tty.OutSent < Tty.Out.size()) events |= POLLOUT;
        // Away, the terminal is not read: that would stop the process (SIGTTIN).
        pollfd fds[2] = {{Tty.Active ? Tty.Fd : -1, events, 0}, {HostWakeFd(), POLLIN, 0}};
        timespec timeout, *limit = nullptr;
        if (wake != HostForever) {
            int64_t ns = wake > now ? wake - now : 0;
            timeout = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
            limit = &timeout;
        }
        int ready = TerminalCalls.PollUntil(fds, 2, limit, nullptr);
        Tty.LookedAt = HostClockNow();
        if (ready < 0) continue;  // a signal: its flag is looked at above
        // A wake-up byte whose signal was seen already must not wake the next poll too.
        if (fds[1].revents & POLLIN) HostWakeDrain();
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) TtyHangUp();
        if (fds[0].revents & POLLIN) ReadInput();
        if ((fds[0].revents & POLLOUT) && Flush() && Tty.FrameSkipped) TtyPresentNow();
    }
}

}  // namespace

void HostTerminalSleepUntil(int64_t deadlineNs)
{
    if (SkipRetraceAfterKey(deadlineNs)) return;
    if (deadlineNs != HostForever) {
        SleepOnTerminal(deadlineNs - Tty.AheadNs);
        return;
    }
    // Waiting for a key, the PC's clock gives back the time it ran ahead: it stands still
    // while the real one catches up, and never goes back.
    int64_t from = HostClockNow();
    SleepOnTerminal(HostForever);
    int64_t slept = HostClockNow() - from;
    Tty.AheadNs = Tty.AheadNs > slept ? Tty.AheadNs - slept : 0;
}

void HostTerminalBell() { Tty.BellDue = true; }

void HostTerminalWriteStdout(uint8_t character) { Tty.HeldStdout.Hold(character); }

void HostTerminalExit(int exitCode, EndKind)
{
    LastWordsStart();  // the terminal's own last bytes count against the bound too
    TtyPresentNow();
    TtyLeave(false);
    TtyWriteHeldStdout();
    TtyWriteStats();
    std::exit(exitCode);
}

extern const HostFunctions TerminalHost = {HostTerminalStart,      HostTerminalPresent,         HostTerminalPollInput,
                                           HostTerminalNow,        HostTerminalInterruptPending, HostTerminalSleepUntil,
                                           HostTerminalBell,       HostTerminalWriteStdout,      HostTerminalExit,
                                           HostTerminalNote,       HostTerminalShows,            HostTerminalOverlay};
