// The terminal host's signals: the handlers, which only set flags and wake the wait loop (or,
// for a crash, give the terminal back at once), and acting on those flags: ending, the break
// key, suspending and being continued, a new size.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "terminal_tty.h"

namespace {

volatile sig_atomic_t GotWinch = 0, GotCont = 0, GotTstp = 0, GotInt = 0, GotEnd = 0;

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int FlagSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction Previous[std::size(FlagSignals) + std::size(CrashSignals)];  // given back by Stop
bool HandlersSet = false;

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
    ssize_t ignored = write(Tty.WakePipe[1], &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

// The terminal back at once, then the default action: the program cannot go on from here.
void OnCrash(int sig)
{
    TtyLeave(true);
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

void Suspend()
{
    TtyLeave(false);
    Handle(SIGTSTP, SIG_DFL, 0);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stopped here until SIGCONT
    Handle(SIGTSTP, OnSignal, SA_RESTART);
    GotCont = 0;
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
    return jobControl;
}

void TtySignalsStop()
{
    if (!HandlersSet) return;
    HandlersSet = false;
    const struct sigaction* previous = Previous;
    for (int sig : CrashSignals) sigaction(sig, previous++, nullptr);
    for (int sig : FlagSignals) sigaction(sig, previous++, nullptr);
}

void TtyDrainWakePipe()
{
    char drain[64];
    while (read(Tty.WakePipe[0], drain, sizeof drain) > 0) {}
}

[[noreturn]] void TtyEndBySignal(int sig)
{
    TtyLeave(false);
    TtyWriteHeldStdout();
    TtyWriteStats();
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

[[noreturn]] void TtyHangUp() { TtyEndBySignal(SIGHUP); }

void TtyServiceSignals()
{
    if (!(GotWinch | GotCont | GotTstp | GotInt | GotEnd) && !Tty.SuspendAsked) return;
    TtyDrainWakePipe();
    if (GotEnd) TtyEndBySignal(GotEnd);
    if (GotInt) {
        GotInt = 0;
        TtyDeliver({HostEventKind::Break, 0, 0});
    }
    if (GotTstp || Tty.SuspendAsked) {
        GotTstp = 0;
        Tty.SuspendAsked = false;
        Suspend();
    }
    if (GotCont) {
        // Stopped and continued from outside: the shell may have had the terminal since.
        GotCont = 0;
        TtyEnter(true);
    }
    if (GotWinch) {
        GotWinch = 0;
        TtyMeasure();
    }
    if (!Tty.View.Valid && !Tty.View.Notice) TtyPresentNow();  // a new size or a cleared screen: redraw now
}
