// The end a signal would have brought without the host's handler, once the host has given the
// screen back: the default action taken, so the shell sees the status it would have seen.
#pragma once
#include <signal.h>
#include <unistd.h>

[[noreturn]] inline void HostEndByDefaultAction(int sig)
{
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);  // a signal whose default action is not to end
}
