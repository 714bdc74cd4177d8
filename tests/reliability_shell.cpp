// A small job-control shell for the signal tests: runs one command in its own process group in
// the terminal's foreground, as a shell runs a job, and records in DIR what a test looks at.
// DIR/before, DIR/after: `stty -g` before the job and after it ended; DIR/pid: the job's pid;
// DIR/status: its exit status (128 + the signal that ended it). When the job stops, the shell
// takes the terminal back, writes `stty -g` to DIR/stopped, and waits for DIR/resume before it
// gives the terminal back and continues the job, as `fg` does. At the end it waits to be killed.
// usage: reliability_shell DIR COMMAND [ARG...]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Dir;

std::string In(const char* name) { return Dir + "/" + name; }

// Written whole under a temporary name, then renamed, so a reader never sees half of it.
void Record(const char* name, const std::string& text)
{
    std::string temporary = In(name) + ".new";
    FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) return;
    std::fputs(text.c_str(), f);
    std::fclose(f);
    std::rename(temporary.c_str(), In(name).c_str());
}

void RecordStty(const char* name)
{
    std::string command = "stty -g > '" + In(name) + ".new' && mv '" + In(name) + ".new' '" + In(name) + "'";
    if (std::system(command.c_str()) != 0) Record(name, "stty failed\n");
}

bool WaitForFile(const char* name, int seconds)
{
    struct stat info;
    for (int i = 0; i < seconds * 100; ++i) {
        if (stat(In(name).c_str(), &info) == 0) {
            unlink(In(name).c_str());
            return true;
        }
        usleep(10000);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: reliability_shell DIR COMMAND [ARG...]\n");
        return 2;
    }
    Dir = argv[1];
    signal(SIGTTOU, SIG_IGN);  // the shell hands the terminal to and fro
    signal(SIGTTIN, SIG_IGN);
    signal(SIGTSTP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    RecordStty("before");
    std::printf("shell before\n");
    std::fflush(stdout);

    pid_t job = fork();
    if (job < 0) return 2;
    if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        for (int sig : {SIGTTOU, SIGTTIN, SIGTSTP, SIGINT, SIGQUIT}) signal(sig, SIG_DFL);
        rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);  // SIGQUIT leaves no core behind
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    Record("pid", std::to_string(job) + "\n");

    int stops = 0;
    for (;;) {
        int status;
        if (waitpid(job, &status, WUNTRACED) < 0) return 2;
        if (WIFSTOPPED(status)) {
            tcsetpgrp(STDIN_FILENO, getpgrp());
            RecordStty("stopped");
            Record("stops", std::to_string(++stops) + "\n");
            if (!WaitForFile("resume", 60)) kill(-job, SIGKILL);
            unlink(In("stopped").c_str());
            tcsetpgrp(STDIN_FILENO, job);
            kill(-job, SIGCONT);
            continue;
        }
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        RecordStty("after");
        Record("status", std::to_string(code) + "\n");
        break;
    }
    for (;;) pause();
}
