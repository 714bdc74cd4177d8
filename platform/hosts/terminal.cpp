// The terminal host: the emulated PC on the controlling terminal, raw and on the alternate
// screen while it runs, and given back as it was on every way out.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>

#include "../screen_copy.h"
#include "desktop.h"
#include "terminal.h"

namespace {

int Tty = -1;
int WakePipe[2] = {-1, -1};  // signal handlers write a byte here to end a sleep
volatile sig_atomic_t Active = 0;  // the terminal is in this host's modes
termios Saved, Raw;
TerminalCaps Caps;
std::string RestoreBytes;  // the leave sequence, made at start for the crash path
timespec Start;
bool SuspendKey = false;   // byte 26 suspends, as the shell's own Ctrl+Z would

volatile sig_atomic_t GotWinch = 0, GotCont = 0, GotTstp = 0, GotInt = 0, GotEnd = 0;
bool SuspendAsked = false;

// Drawing: what the terminal shows, the frame in flight, the machine state last composed.
TerminalView View;
TerminalPicture Picture;
std::string Out;
std::size_t OutSent = 0;
bool FrameSkipped = false;
bool BellDue = false;
ScreenCopy Last;  // the machine as the last frame composed it

// Input: bytes of an unfinished sequence, decoded keys, a break.
std::string Pending;
int64_t PendingAt = 0;
std::deque<HostEvent> Input;
bool BreakWaiting = false;
uint64_t InputSerial = 0;  // counts every decoded event

std::string HeldStdout;
const char* StatsPath = nullptr;  // PELVAN37_TERMINAL_STATS: frames and bytes, for measuring
uint64_t StatFrames = 0, StatBytes = 0;

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int FlagSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction Previous[std::size(FlagSignals) + std::size(CrashSignals)];  // given back by Stop
bool HandlersSet = false;

int64_t NowNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (t.tv_sec - Start.tv_sec) * 1000000000LL + (t.tv_nsec - Start.tv_nsec);
}

void OnSignal(int sig)
{
    int savedErrno = errno;
    switch (sig) {
    case SIGWINCH: GotWinch = 1; break;
    case SIGCONT: GotCont = 1; break;
    case SIGTSTP: GotTstp = 1; break;
    case SIGINT: GotInt = 1; break;
    default: GotEnd = sig; break;
    }
    char byte = 0;
    ssize_t ignored = write(WakePipe[1], &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

// Async-signal-safe: poll, write and tcsetattr only, on bytes made at start.
void OnCrash(int sig)
{
    if (Active) {
        ssize_t cancel = write(Tty, "\x18", 1);  // CAN: ends a sequence the crash cut short
        (void)cancel;
        const char* p = RestoreBytes.data();
        std::size_t left = RestoreBytes.size();
        for (int tries = 0; left > 0 && tries < 20; ++tries) {
            ssize_t n = write(Tty, p, left);
            if (n > 0) {
                p += n;
                left -= static_cast<std::size_t>(n);
            } else {
                pollfd fd = {Tty, POLLOUT, 0};
                poll(&fd, 1, 50);
            }
        }
        tcsetattr(Tty, TCSANOW, &Saved);
        Active = 0;
    }
    signal(sig, SIG_DFL);
    raise(sig);  // delivered when the handler returns, with the default action
}

void Handle(int sig, void (*handler)(int), int flags, struct sigaction* previous = nullptr)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, previous);
}

// Writes everything, waiting for the terminal at most timeoutMs in all.
bool WriteAll(int fd, const char* p, std::size_t n, int timeoutMs)
{
    int64_t giveUp = NowNs() + int64_t(timeoutMs) * 1000000;
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        int64_t left = giveUp - NowNs();
        if (left <= 0) return false;
        pollfd fd1 = {fd, POLLOUT, 0};
        poll(&fd1, 1, static_cast<int>(left / 1000000 + 1));
    }
    return true;
}

void WriteStats()
{
    if (!StatsPath) return;
    if (FILE* f = std::fopen(StatsPath, "a")) {
        std::fprintf(f, "frames %llu bytes %llu\n", (unsigned long long)StatFrames, (unsigned long long)StatBytes);
        std::fclose(f);
    }
    StatsPath = nullptr;
}

// Everything back as it was: the frame in flight finished if it can be, then the leave
// sequence and the saved modes.
void Leave()
{
    if (!Active) return;
    bool whole = WriteAll(Tty, Out.data() + OutSent, Out.size() - OutSent, 300);
    Out.clear();
    OutSent = 0;
    // CAN ends an escape sequence cut short, so the leave sequence is read as it should be.
    if (!whole) WriteAll(Tty, "\x18", 1, 100);
    WriteAll(Tty, RestoreBytes.data(), RestoreBytes.size(), 1000);
    tcsetattr(Tty, TCSANOW, &Saved);
    Active = 0;
}

void WriteHeldStdout()
{
    WriteAll(STDOUT_FILENO, HeldStdout.data(), HeldStdout.size(), 5000);
    HeldStdout.clear();
}

[[noreturn]] void EndBySignal(int sig)
{
    Leave();
    WriteHeldStdout();
    WriteStats();
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void MeasureTerminal()
{
    winsize size = {};
    int cols = TextColumns, rows = TextRows;  // a terminal that does not say is taken as 80x25
    if (ioctl(Tty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) cols = size.ws_col, rows = size.ws_row;
    TerminalViewReset(&View, cols, rows);
}

bool Enter()
{
    if (tcgetattr(Tty, &Saved) != 0) return false;
    Raw = Saved;
    cfmakeraw(&Raw);  // ISIG off too: Ctrl+C comes as byte 3 and is the break key
    Raw.c_cc[VMIN] = 1;
    Raw.c_cc[VTIME] = 0;
    if (tcsetattr(Tty, TCSANOW, &Raw) != 0) return false;
    Active = 1;
    std::string enter = TerminalEnterSequence(Caps);
    WriteAll(Tty, enter.data(), enter.size(), 1000);
    MeasureTerminal();
    return true;
}

[[noreturn]] void HangUp() { EndBySignal(SIGHUP); }

// Sends what the terminal takes without waiting; true when the frame in flight is all sent.
bool Flush()
{
    while (OutSent < Out.size()) {
        ssize_t n = write(Tty, Out.data() + OutSent, Out.size() - OutSent);
        if (n > 0) {
            OutSent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        HangUp();  // the terminal is gone
    }
    Out.clear();
    OutSent = 0;
    return true;
}

bool MachineChanged()
{
    if (ScreenCopyMatches(Last)) return false;
    ScreenCopyTake(Last);
    return true;
}

// One frame of the machine as it is now; skipped while the last one is still on its way, so
// a slow terminal gets fewer frames, never a queue of old ones.
void PresentNow()
{
    if (!Active) return;
    if (!Flush()) {
        FrameSkipped = true;
        return;
    }
    FrameSkipped = false;
    bool changed = MachineChanged();
    if (changed) TerminalCompose(Machine, FrameBuffer, Caps, &Picture);
    if (changed || !View.Valid) TerminalEncodeFrame(Picture, Caps, &View, &Out);
    if (BellDue) Out.push_back('\a');
    BellDue = false;
    if (Out.empty()) return;
    ++StatFrames;
    StatBytes += Out.size();
    Flush();
}

void Deliver(const HostEvent& event)
{
    if (event.Kind == HostEventKind::Key && event.Char == 26 && event.Scan == 0 && SuspendKey) {
        SuspendAsked = true;
        return;
    }
    // Under the "too small" notice nothing may act unseen: keys are dropped with a bell, the
    // break key still ends the run. The size asked now: a resize may not be serviced yet.
    winsize size = {};
    bool sized = ioctl(Tty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
    if (event.Kind == HostEventKind::Key && !(sized ? TerminalFits(size.ws_col, size.ws_row) : TerminalFits(View.Cols, View.Rows))) {
        Out.push_back('\a');
        Flush();
        return;
    }
    ++InputSerial;
    if (event.Kind == HostEventKind::Break) BreakWaiting = true;
    else Input.push_back(event);
}

void Decode(bool final)
{
    HostEvent events[256];
    std::size_t used = 0;
    for (;;) {
        std::size_t count = 0;
        std::size_t n = TerminalDecodeKeys(reinterpret_cast<const uint8_t*>(Pending.data()) + used, Pending.size() - used,
                                           final, events, sizeof events / sizeof events[0], &count);
        for (std::size_t i = 0; i < count; ++i) Deliver(events[i]);
        used += n;
        if (n == 0 || used == Pending.size()) break;
    }
    Pending.erase(0, used);
}

void ReadInput()
{
    char buffer[4096];
    for (;;) {
        ssize_t n = read(Tty, buffer, sizeof buffer);
        if (n > 0) {
            Pending.append(buffer, static_cast<std::size_t>(n));
            PendingAt = NowNs();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        HangUp();  // end of file or an error: the terminal is gone
    }
    Decode(false);
}

void Suspend()
{
    Leave();
    Handle(SIGTSTP, SIG_DFL, 0);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stopped here until SIGCONT
    Handle(SIGTSTP, OnSignal, SA_RESTART);
    GotCont = 0;
    if (!Enter()) HangUp();
}

void DrainWakePipe()
{
    char drain[64];
    while (read(WakePipe[0], drain, sizeof drain) > 0) {}
}

void ServiceSignals()
{
    if (!(GotWinch | GotCont | GotTstp | GotInt | GotEnd) && !SuspendAsked) return;
    DrainWakePipe();
    if (GotEnd) EndBySignal(GotEnd);
    if (GotInt) {
        GotInt = 0;
        Deliver({HostEventKind::Break, 0, 0});
    }
    if (GotTstp || SuspendAsked) {
        GotTstp = 0;
        SuspendAsked = false;
        Suspend();
    }
    if (GotCont) {
        // Stopped and continued from outside: the shell may have had the terminal since. Still
        // on the alternate screen: entering it again would save the cursor over the shell's.
        GotCont = 0;
        tcsetattr(Tty, TCSANOW, &Raw);
        std::string modes = TerminalModesSequence();
        WriteAll(Tty, modes.data(), modes.size(), 1000);
        MeasureTerminal();
    }
    if (GotWinch) {
        GotWinch = 0;
        MeasureTerminal();
    }
    if (!View.Valid && !View.Notice) PresentNow();  // a new size or a cleared screen: redraw now
}

void LeaveAtExit() { Leave(); }

}  // namespace

bool HostTerminalStart()
{
    const char* term = std::getenv("TERM");
    if (term && std::strcmp(term, "dumb") == 0) {
        std::fprintf(stderr, "pelvan37: this terminal (TERM=dumb) cannot place the cursor\n");
        return false;
    }
    Tty = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Tty < 0 || !isatty(Tty)) {
        std::fprintf(stderr, "pelvan37: no terminal to draw on (%s)\n", std::strerror(errno));
        return false;
    }
    if (pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    Caps = TerminalCapsFrom(term, std::getenv("COLORTERM"), std::getenv("PELVAN37_BLOCKS"));
    RestoreBytes = TerminalLeaveSequence(Caps);
    StatsPath = std::getenv("PELVAN37_TERMINAL_STATS");
    clock_gettime(CLOCK_MONOTONIC, &Start);

    // Stack overflow is one of the crashes the terminal must survive: handle it on its own stack.
    static char alternateStack[64 * 1024];
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction tstp;
    sigaction(SIGTSTP, nullptr, &tstp);
    bool jobControl = tstp.sa_handler != SIG_IGN;  // a shell without job control ignores it
    struct sigaction* previous = Previous;
    for (int sig : CrashSignals) Handle(sig, OnCrash, SA_ONSTACK | SA_RESETHAND, previous++);
    for (int sig : FlagSignals) {
        if (sig != SIGTSTP || jobControl) Handle(sig, OnSignal, SA_RESTART, previous);
        else sigaction(sig, nullptr, previous);
        ++previous;
    }
    HandlersSet = true;
    if (!Enter()) {
        std::fprintf(stderr, "pelvan37: cannot set up the terminal (%s)\n", std::strerror(errno));
        return false;
    }
    SuspendKey = jobControl && (Saved.c_lflag & ISIG) && Saved.c_cc[VSUSP] == 26;
    std::atexit(LeaveAtExit);
    return true;
}

void HostTerminalStop()
{
    Leave();
    if (!HandlersSet) return;
    HandlersSet = false;
    const struct sigaction* previous = Previous;
    for (int sig : CrashSignals) sigaction(sig, previous++, nullptr);
    for (int sig : FlagSignals) sigaction(sig, previous++, nullptr);
}

void HostTerminalPresent()
{
    ServiceSignals();
    PresentNow();
}

bool HostTerminalPollInput(HostEvent* event)
{
    if (Active) ReadInput();
    if (!Pending.empty() && NowNs() - PendingAt >= TerminalEscapeTimeoutNs) Decode(true);
    ServiceSignals();
    if (BreakWaiting) {
        // The break key goes ahead of waiting keys: the PC acts on it at once.
        BreakWaiting = false;
        *event = {HostEventKind::Break, 0, 0};
        return true;
    }
    if (Input.empty()) return false;
    *event = Input.front();
    Input.pop_front();
    return true;
}

int64_t HostTerminalNow() { return NowNs(); }

void HostTerminalSleepUntil(int64_t deadlineNs)
{
    uint64_t before = InputSerial;
    for (;;) {
        ServiceSignals();
        if (InputSerial != before) return;
        int64_t now = NowNs();
        int64_t wake = deadlineNs;
        int64_t escapeAt = Pending.empty() ? HostForever : PendingAt + TerminalEscapeTimeoutNs;
        if (escapeAt < wake) wake = escapeAt;
        if (now >= wake) {
            if (now < escapeAt) return;  // the deadline
            Decode(true);
            if (InputSerial == before && now >= deadlineNs) return;
            continue;
        }
        short events = POLLIN;
        if (OutSent < Out.size()) events |= POLLOUT;
        pollfd fds[2] = {{Tty, events, 0}, {WakePipe[0], POLLIN, 0}};
        timespec timeout, *limit = nullptr;
        if (wake != HostForever) {
            int64_t ns = wake - now;
            timeout = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
            limit = &timeout;
        }
        if (ppoll(fds, 2, limit, nullptr) < 0) continue;  // a signal: its flag is looked at above
        // A wake-up byte whose signal was seen already must not wake the next poll too.
        if (fds[1].revents & POLLIN) DrainWakePipe();
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) HangUp();
        if (fds[0].revents & POLLIN) ReadInput();
        if ((fds[0].revents & POLLOUT) && Flush() && FrameSkipped) PresentNow();
    }
}

void HostTerminalBell() { BellDue = true; }

void HostTerminalWriteStdout(uint8_t character) { HeldStdout.push_back(static_cast<char>(character)); }

void HostTerminalExit(int exitCode, EndKind)
{
    PresentNow();
    Leave();
    WriteHeldStdout();
    WriteStats();
    std::exit(exitCode);
}
