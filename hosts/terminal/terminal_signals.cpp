// The terminal host's signals: the handlers, which set flags and wake the wait loop (or, for a
// signal nothing here expects, give the terminal back at once and end), and acting on the
// flags: ending, the break key, stopping and being continued, a new size.
#include <signal.h>
#include <unistd.h>

#include <iterator>

#include "../core/end_by_signal.h"
#include "../core/held_stdout.h"
#include "../core/wake.h"
#include "terminal_tty.h"

namespace {

volatile sig_atomic_t GotWinch = 0, GotCont = 0, GotStop = 0;  // SIGINT and ending ones: wake.h

// Signals that end the process by default and that nothing here acts on in the wait loop: the
// terminal is given back in the handler, then the default action ends the process (a core
// dump included) so the shell sees the status it would have seen.
constexpr int ImmediateSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGTRAP, SIGSYS,
                                    SIGPIPE, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                    SIGXFSZ, SIGIO,   SIGPWR,    SIGSTKFLT};
// Acted on in the wait loop: the usual ways to end a run, the break key, job control, a resize.
constexpr int FlagSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH};
constexpr int RealTimeCount = 32;  // SIGRTMIN..SIGRTMAX, at most
constexpr int SignalSlots = std::size(ImmediateSignals) + std::size(FlagSignals) + RealTimeCount;
int Handled[SignalSlots];
struct sigaction Previous[SignalSlots];  // given back by Stop
int HandledCount = 0;

// The terminal back at once, then the default action: the program cannot go on from here.
void OnImmediate(int sig)
{
    TtyLeave(true);
    signal(sig, SIG_DFL);
    raise(sig);  // delivered when the handler returns, with the default action
}

void OnSignal(int sig)
{
    switch (sig) {
    case SIGWINCH: GotWinch = 1; break;
    case SIGCONT: GotCont = 1; break;
    case SIGTSTP: case SIGTTIN: case SIGTTOU: GotStop = sig; break;
    default:
        // A second ending signal while the first waits: the wait loop is not getting there.
        if (sig != SIGINT && HostGotEnd) OnImmediate(sig);
        HostNoteSignal(sig);
        return;
    }
    HostWake();
}

void Handle(int sig, void (*handler)(int), int flags)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    if (handler == OnSignal) {
        // One flag handler at a time, so a second ending signal sees the first one's flag.
        for (int other : FlagSignals) sigaddset(&action.sa_mask, other);
    }
    sigaction(sig, &action, nullptr);
}

// Takes over `sig`, unless the process was started with it ignored (nohup, a shell without job
// control): then its default is not to end, and it stays ignored.
void TakeOver(int sig, void (*handler)(int), int flags)
{
    struct sigaction before;
    if (sigaction(sig, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return;
    Handled[HandledCount] = sig;
    Previous[HandledCount++] = before;
    Handle(sig, handler, flags);
}

bool IsHandled(int sig)
{
    for (int i = 0; i < HandledCount; ++i)
        if (Handled[i] == sig) return true;
    return false;
}

// Stops the process as `sig` would by default, the terminal given back first; on SIGCONT, back
// to the terminal if the process is in its foreground, else it waits for that.
void Stop(int sig)
{
    TtyLeave(false);
    Handle(sig, SIG_DFL, 0);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);  // stopped here until SIGCONT
    Handle(sig, OnSignal, sig == SIGTSTP ? SA_RESTART : 0);
    GotCont = 0;
    GotStop = 0;
    // `kill %1`: the shell sends SIGTERM, then SIGCONT to let it be seen. End now, from the
    // background, with nothing of ours left on the terminal.
    if (HostGotEnd) TtyEndBySignal(HostGotEnd);
    if (!TtyEnter(false)) TtyHangUp();
}

}  // namespace

bool TtySignalsStart()
{
    // Stack overflow is one of the crashes the terminal must survive: handle it on its own stack.
    static char alternateStack[64 * 1024];
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    HandledCount = 0;
    for (int sig : ImmediateSignals) TakeOver(sig, OnImmediate, SA_ONSTACK | SA_RESETHAND);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < SIGRTMIN + RealTimeCount; ++sig)
        TakeOver(sig, OnImmediate, SA_ONSTACK | SA_RESETHAND);
    // SIGTTIN and SIGTTOU without restarting: the kernel sends them for a read or a mode change
    // from the background, and the call must come back to us, not loop.
    for (int sig : FlagSignals) TakeOver(sig, OnSignal, sig == SIGTTIN || sig == SIGTTOU ? 0 : SA_RESTART);
    return IsHandled(SIGTSTP);  // a shell without job control ignores SIGTSTP
}

void TtySignalsStop()
{
    for (int i = 0; i < HandledCount; ++i) sigaction(Handled[i], &Previous[i], nullptr);
    HandledCount = 0;
}

bool TtyStopWaiting() { return GotStop != 0 || HostGotEnd != 0; }

bool TtyResizePending() { return GotWinch != 0; }

[[noreturn]] void TtyEndBySignal(int sig)
{
    LastWordsStart();
    TtyLeave(false);
    TtyWriteHeldStdout();
    TtyWriteStats();
    HostEndByDefaultAction(sig);
}

[[noreturn]] void TtyHangUp() { TtyEndBySignal(SIGHUP); }

void TtyServiceSignals()
{
    if (Tty.Away) TtyComeBack();
    if (!(GotWinch | GotCont | GotStop | HostGotBreak | HostGotEnd) && !Tty.SuspendAsked) return;
    HostWakeDrain();
    if (HostGotEnd) TtyEndBySignal(HostGotEnd);
    if (HostGotBreak) {
        HostGotBreak = 0;
        TtyDeliver({HostEventKind::Break, 0, 0});
    }
    if (GotStop || Tty.SuspendAsked) {
        int sig = GotStop ? GotStop : SIGTSTP;
        GotStop = 0;
        Tty.SuspendAsked = false;
        Stop(sig);
    }
    if (GotCont) {
        // Stopped and continued from outside (SIGSTOP): the shell may have had the terminal since.
        GotCont = 0;
        if (Tty.Active && !TtyEnter(true)) TtyHangUp();
    }
    if (GotWinch) {
        GotWinch = 0;
        if (Tty.Active) TtyMeasure();
    }
    if (Tty.Active && !Tty.View.Valid && !Tty.View.Notice) TtyPresentNow();  // a new size or a cleared screen: redraw now
}
