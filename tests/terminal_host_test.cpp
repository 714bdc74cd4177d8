// The terminal host itself, in a child process on a pseudo-terminal whose other end feeds a
// real terminal (libvterm): drawing, keys, the ESC timeout, sleeping, pacing on a terminal
// that does not keep up, resizing, and the terminal given back after every way out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "../hosts/terminal/terminal_host.h"
#include "../hosts/terminal/terminal.h"
#include "../platform/machine.h"
#include "terminal_vterm.h"

// The platform's host calls go to the terminal host, as pelvan37's binding sends them.
const bool Bound = (HostBind(TerminalHost), true);

namespace {

using Clock = std::chrono::steady_clock;
const TerminalCaps ChildCaps{true, true, true, true};  // TERM=xterm-256color COLORTERM=truecolor

// A known text screen: every code, a few attributes, blink, the cursor hidden.
void KnownScreen(uint8_t salt)
{
    MachineReset();
    for (int r = 0; r < TextRows; ++r)
        for (int c = 0; c < TextColumns; ++c)
            Machine.Text[r][c] = {static_cast<uint8_t>(r * 80 + c + salt), static_cast<uint8_t>((r * 13 + c + salt) % 256)};
    Machine.CursorStart = 0x20;
}

struct Child {
    pid_t Pid = -1;
    int Master = -1, Slave = -1;
    int Report = -1;  // what the child tells the test
    int Go = -1;      // the test's go-ahead
    int Stdout = -1;  // the child's standard output
    termios Before{};
    std::string Output;  // everything read from the child's standard output
    int Status = 0;
    bool Ended = false;
};

// Runs body in a child whose controlling terminal is a new pty of the given size.
Child Spawn(int cols, int rows, const std::function<void(int report, int go)>& body)
{
    Child child;
    winsize size = {static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    EXPECT_EQ(openpty(&child.Master, &child.Slave, nullptr, nullptr, &size), 0);
    tcgetattr(child.Slave, &child.Before);
    int report[2], go[2], out[2];
    EXPECT_EQ(pipe(report), 0);
    EXPECT_EQ(pipe(go), 0);
    EXPECT_EQ(pipe(out), 0);
    std::fflush(nullptr);
    child.Pid = fork();
    if (child.Pid == 0) {
        setsid();
        ioctl(child.Slave, TIOCSCTTY, 0);
        dup2(child.Slave, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(child.Master);
        close(report[0]);
        close(go[1]);
        close(out[0]);
        rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        unsetenv("PELVAN37_BLOCKS");
        unsetenv("PELVAN37_STATS");
        body(report[1], go[0]);
        _exit(0);
    }
    close(report[1]);
    close(go[0]);
    close(out[1]);
    child.Report = report[0];
    child.Go = go[1];
    child.Stdout = out[0];
    fcntl(child.Master, F_SETFL, O_NONBLOCK);
    return child;
}

void Tell(int fd, char what) { ASSERT_EQ(write(fd, &what, 1), 1); }
char Await(int fd)
{
    char what = 0;
    return read(fd, &what, 1) == 1 ? what : 0;
}

// Feeds the terminal what the child draws, for `ms`, or until the child ends or, with
// stopOnReport, reports (returning its report). With `reading` false the terminal takes
// nothing: a stalled link.
char Pump(Child& child, VtScreen& vt, int ms, bool stopOnReport = true, bool reading = true)
{
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        pollfd fds[3] = {{child.Master, static_cast<short>(reading ? POLLIN : 0), 0},
                         {stopOnReport ? child.Report : -1, POLLIN, 0}, {child.Stdout, POLLIN, 0}};
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        poll(fds, 3, left > 0 ? left : 0);
        char buffer[65536];
        if (fds[0].revents & POLLIN) {
            ssize_t n = read(child.Master, buffer, sizeof buffer);
            if (n > 0) vt.Feed(std::string(buffer, static_cast<std::size_t>(n)));
        }
        if (fds[2].revents & POLLIN) {
            ssize_t n = read(child.Stdout, buffer, sizeof buffer);
            if (n > 0) child.Output.append(buffer, static_cast<std::size_t>(n));
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            if (char what = Await(child.Report)) return what;
        }
        if (!child.Ended && waitpid(child.Pid, &child.Status, WNOHANG) == child.Pid) child.Ended = true;
        if (child.Ended && !(fds[0].revents & POLLIN) && !(fds[2].revents & POLLIN)) return 0;
    }
    return 0;
}

// Waits for the child's end, still feeding the terminal; kills it after the guard.
void Finish(Child& child, VtScreen& vt)
{
    auto guard = Clock::now() + std::chrono::seconds(10);
    while (!child.Ended && Clock::now() < guard) Pump(child, vt, 50, false);
    if (!child.Ended) {
        kill(child.Pid, SIGKILL);
        waitpid(child.Pid, &child.Status, 0);
        ADD_FAILURE() << "the child did not end";
    }
    Pump(child, vt, 30, false);  // what it wrote last
}

void Close(Child& child)
{
    for (int fd : {child.Master, child.Slave, child.Report, child.Go, child.Stdout}) close(fd);
}

void ExpectTermiosRestored(const Child& child)
{
    termios after;
    ASSERT_EQ(tcgetattr(child.Slave, &after), 0);
    EXPECT_EQ(after.c_iflag, child.Before.c_iflag);
    EXPECT_EQ(after.c_oflag, child.Before.c_oflag);
    EXPECT_EQ(after.c_cflag, child.Before.c_cflag);
    EXPECT_EQ(after.c_lflag, child.Before.c_lflag);
    EXPECT_EQ(std::memcmp(after.c_cc, child.Before.c_cc, sizeof after.c_cc), 0);
}

void ExpectGivenBack(const VtScreen& vt)
{
    EXPECT_FALSE(vt.AltScreen) << "still on the alternate screen";
    EXPECT_TRUE(vt.CursorVisible) << "cursor left hidden";
    EXPECT_EQ(vt.RowText(0, 0, 8), "prompt$ ") << "the shell's screen is back";
    EXPECT_EQ(vt.CursorRow(), 0) << "the shell's cursor is back";
    EXPECT_EQ(vt.CursorCol(), 8) << "the shell's cursor is back";
}

// The first cell where the terminal does not show `want` (placed at the origin), and how; empty
// when it shows it all.
std::string FirstDifference(const VtScreen& vt, const TerminalPicture& want, int originRow, int originCol)
{
    for (int r = 0; r < TextRows; ++r)
        for (int c = 0; c < TextColumns; ++c) {
            VtCell got = vt.Cell(originRow + r, originCol + c);
            const TerminalCell& cell = want.Cells[r][c];
            const char* what = got.Glyph != cell.Glyph ? "glyph"
                               : got.Bg != cell.Bg     ? "background"
                               : got.Blink != cell.Blink ? "blink"
                               : cell.Fg != TerminalAnyFg && got.Fg != cell.Fg ? "foreground"
                                                                                : nullptr;
            if (what) return "row " + std::to_string(r) + " col " + std::to_string(c) + ": another " + what;
        }
    return "";
}

void ExpectShows(const VtScreen& vt, const TerminalPicture& want, int originRow, int originCol)
{
    EXPECT_EQ(FirstDifference(vt, want, originRow, originCol), "");
}

TerminalPicture PictureOf(uint8_t salt)
{
    KnownScreen(salt);
    TerminalPicture picture;
    TerminalCompose(Machine, FrameBuffer, ChildCaps, &picture);
    return picture;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void ShellPrompt() { (void)!write(STDIN_FILENO, "prompt$ ", 8); }

TEST(TerminalHost, DrawsThenGivesEverythingBackWithTheHeldMessage)
{
    Child child = Spawn(80, 25, [](int report, int) {
        ShellPrompt();
        KnownScreen(5);
        if (!HostTerminalStart()) _exit(90);
        HostTerminalBell();
        HostTerminalPresent();
        Tell(report, 'p');
        HostTerminalSleepUntil(HostForever);  // the go-ahead is a key
        for (const char* p = "Runtime error 002 at 0000:1F2A.\r\n"; *p; ++p) HostTerminalWriteStdout(static_cast<uint8_t>(*p));
        HostTerminalExit(2, EndKind::RuntimeError);
    });
    VtScreen vt(25, 80);
    ASSERT_EQ(Pump(child, vt, 5000), 'p');
    Pump(child, vt, 100, false);
    EXPECT_TRUE(vt.AltScreen);
    EXPECT_FALSE(vt.CursorVisible);
    EXPECT_EQ(vt.Bells, 1);
    ExpectShows(vt, PictureOf(5), 0, 0);
    EXPECT_EQ(child.Output, "") << "the message waits until the terminal is given back";
    ASSERT_EQ(write(child.Master, "g", 1), 1);
    Finish(child, vt);
    ASSERT_TRUE(WIFEXITED(child.Status));
    EXPECT_EQ(WEXITSTATUS(child.Status), 2);
    EXPECT_EQ(child.Output, "Runtime error 002 at 0000:1F2A.\r\n");
    ExpectGivenBack(vt);
    ExpectTermiosRestored(child);
    Close(child);
}

// The message of a run-time error, for a terminal that has stopped taking output: the run
// still ends, with its code, instead of waiting for the terminal for ever.
TEST(TerminalHost, ARunTimeErrorOnAStalledTerminalStillEnds)
{
    Child child = Spawn(80, 25, [](int report, int go) {
        setenv("PELVAN37_TEST_LAST_WORDS_MS", "300", 1);  // the bound shortened, as a test may
        ShellPrompt();
        KnownScreen(2);
        if (!HostTerminalStart()) _exit(90);
        HostTerminalPresent();
        Tell(report, 'p');
        Await(go);
        dup2(STDIN_FILENO, STDOUT_FILENO);  // the message goes to the terminal, as in a shell
        int tty = open("/dev/tty", O_WRONLY | O_NONBLOCK);
        static const char junk[4096] = {};
        while (write(tty, junk, sizeof junk) > 0) {}  // the terminal's buffer full
        for (const char* p = "Runtime error 002 at 0000:1F2A.\r\n"; *p; ++p) HostTerminalWriteStdout(static_cast<uint8_t>(*p));
        HostTerminalExit(2, EndKind::RuntimeError);
    });
    VtScreen vt(25, 80);
    ASSERT_EQ(Pump(child, vt, 5000), 'p');
    Tell(child.Go, 'g');
    // The terminal reads nothing from here: at most the host's own bounds, far below the guard.
    auto guard = Clock::now() + std::chrono::seconds(8);
    while (!child.Ended && Clock::now() < guard) Pump(child, vt, 50, false, false);
    EXPECT_TRUE(child.Ended) << "still waiting for the stalled terminal";
    if (!child.Ended) {
        kill(child.Pid, SIGKILL);
        waitpid(child.Pid, &child.Status, 0);
    }
    EXPECT_TRUE(WIFEXITED(child.Status) && WEXITSTATUS(child.Status) == 2) << "status " << child.Status;
    Close(child);
}

// The stats file at exit: appended to when it is a regular file; anything else (a FIFO nobody
// reads, a folder) is skipped with one line on standard error, and the run still ends at once.
TEST(TerminalHost, TheStatsFileIsWrittenOnlyWhenItIsARegularFile)
{
    char folder[] = "/tmp/pelvan37-stats-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string dir = folder, file = dir + "/stats", fifo = dir + "/fifo", err = dir + "/stderr";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string Path;
        const char* Reason;  // null: written
    } cases[] = {{file, nullptr}, {fifo, "not a regular file"}, {dir, "not a regular file"}, {dir + "/no-such/stats", "No such file or directory"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        Child child = Spawn(80, 25, [&](int, int) {
            int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(errFd, STDERR_FILENO);
            setenv("PELVAN37_STATS", c.Path.c_str(), 1);
            KnownScreen(1);
            if (!HostTerminalStart()) _exit(90);
            HostTerminalPresent();
            HostTerminalExit(0, EndKind::Exit);
        });
        VtScreen vt(25, 80);
        Finish(child, vt);
        EXPECT_TRUE(WIFEXITED(child.Status) && WEXITSTATUS(child.Status) == 0) << "status " << child.Status;
        Close(child);
        std::string said = ReadWhole(err);
        if (!c.Reason) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(ReadWhole(file).rfind("terminal: frames ", 0), 0u) << ReadWhole(file);
        } else {
            EXPECT_EQ(said, "pelvan37: the stats file " + c.Path + " is skipped: " + c.Reason + "\n");
        }
    }
    for (const std::string& path : {file, fifo, err}) unlink(path.c_str());
    rmdir(folder);
}

// Ended from outside or by a crash, in the middle of a run: the terminal is still given back,
// and the process ends by that signal.
TEST(TerminalHost, EverySignalThatEndsTheProgramGivesTheTerminalBack)
{
    struct Case {
        const char* What;
        int Signal;
        int How;  // 0 sent by the test, 1 raised, 2 a bad write, 3 a stack overflow, 4 sent
                  // twice to a program busy without host calls
    };
    const Case cases[] = {{"SIGTERM", SIGTERM, 0}, {"SIGHUP", SIGHUP, 0},   {"SIGQUIT", SIGQUIT, 0},
                          {"SIGUSR1", SIGUSR1, 0}, {"SIGALRM", SIGALRM, 0}, {"SIGPIPE from outside", SIGPIPE, 0},
                          {"SIGXCPU", SIGXCPU, 0}, {"SIGRTMIN", SIGRTMIN, 0},
                          {"SIGABRT", SIGABRT, 1}, {"SIGFPE", SIGFPE, 1},   {"SIGBUS", SIGBUS, 1},
                          {"SIGILL", SIGILL, 1},   {"a forbidden page", SIGSEGV, 2}, {"stack overflow", SIGSEGV, 3},
                          {"SIGTERM twice, busy", SIGTERM, 4}};
    for (const Case& c : cases) {
        Child child = Spawn(80, 25, [&c](int report, int go) {
            ShellPrompt();
            KnownScreen(1);
            if (!HostTerminalStart()) _exit(90);
            HostTerminalPresent();
            Tell(report, 'p');
            if (c.How == 0) {
                for (;;) HostTerminalSleepUntil(HostForever);
            }
            Await(go);
            if (c.How == 1) raise(c.Signal);
            if (c.How == 2) {
                // A page the process may not touch: a real fault, not one a sanitizer catches first.
                void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                *static_cast<volatile int*>(page) = 1;
            }
            if (c.How == 3) {
                std::function<int(int)> deep = [&](int n) { volatile char pad[4096]; pad[0] = char(n); return deep(n + 1) + pad[0]; };
                deep(0);
            }
            if (c.How == 4) {
                volatile uint64_t spin = 0;
                for (;;) spin = spin + 1;
            }
            _exit(91);
        });
        VtScreen vt(25, 80);
        ASSERT_EQ(Pump(child, vt, 5000), 'p') << c.What;
        Pump(child, vt, 50, false);
        EXPECT_TRUE(vt.AltScreen) << c.What;
        if (c.How == 0) kill(child.Pid, c.Signal);
        else Tell(child.Go, 'g');
        if (c.How == 4) {
            Pump(child, vt, 100, false);
            kill(child.Pid, c.Signal);  // seen by no host call
            Pump(child, vt, 200, false);
            kill(child.Pid, c.Signal);  // the second one acts at once
        }
        Finish(child, vt);
        EXPECT_TRUE(WIFSIGNALED(child.Status)) << c.What << " status " << child.Status;
        if (WIFSIGNALED(child.Status)) {
            EXPECT_EQ(WTERMSIG(child.Status), c.Signal) << c.What;
        }
        ExpectGivenBack(vt);
        ExpectTermiosRestored(child);
        Close(child);
    }
}

// Keys as the child's platform would take them, reported back as three bytes each.
void ReportKeys(int report)
{
    if (!HostTerminalStart()) _exit(90);
    HostTerminalPresent();
    Tell(report, 'p');
    for (;;) {
        HostTerminalSleepUntil(HostForever);
        HostEvent e;
        while (HostTerminalPollInput(&e)) {
            char bytes[4] = {'k', e.Kind == HostEventKind::Break ? 'B' : 'K', static_cast<char>(e.Char), static_cast<char>(e.Scan)};
            (void)!write(report, bytes, 4);
            if (e.Kind == HostEventKind::Key && e.Char == 'q') HostTerminalExit(0, EndKind::Exit);
        }
    }
}

std::string NextKey(Child& child, VtScreen& vt, int ms = 2000)
{
    if (Pump(child, vt, ms) != 'k') return "none";
    char rest[3];
    if (read(child.Report, rest, 3) != 3) return "short";
    if (rest[0] == 'B') return "break";
    return std::to_string(static_cast<uint8_t>(rest[1])) + "," + std::to_string(static_cast<uint8_t>(rest[2]));
}

TEST(TerminalHost, KeysBreakAndTheEscapeTimeout)
{
    Child child = Spawn(80, 25, [](int report, int) {
        ShellPrompt();
        KnownScreen(0);
        ReportKeys(report);
    });
    VtScreen vt(25, 80);
    ASSERT_EQ(Pump(child, vt, 5000), 'p');
    auto send = [&](const std::string& bytes) { ASSERT_EQ(write(child.Master, bytes.data(), bytes.size()), ssize_t(bytes.size())); };

    send("\x1b[A");
    EXPECT_EQ(NextKey(child, vt), "0,72");
    send("\x1bOB");
    EXPECT_EQ(NextKey(child, vt), "0,80");
    send("\xc3\xa9");
    EXPECT_EQ(NextKey(child, vt), "130,0");
    send("\x03");
    EXPECT_EQ(NextKey(child, vt), "break");
    kill(child.Pid, SIGINT);
    EXPECT_EQ(NextKey(child, vt), "break") << "SIGINT is the break key too";

    auto sent = Clock::now();
    send("\x1b");
    EXPECT_EQ(NextKey(child, vt), "27,1");
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
    EXPECT_GE(waited, 24) << "ESC alone is known only after the timeout";
    EXPECT_LT(waited, 500);

    send("q");
    EXPECT_EQ(NextKey(child, vt), "113,0");
    Finish(child, vt);
    EXPECT_TRUE(WIFEXITED(child.Status) && WEXITSTATUS(child.Status) == 0);
    ExpectGivenBack(vt);
    ExpectTermiosRestored(child);
    Close(child);
}

// A sleep ends at its deadline, or early for a key; a resize or a key still unread does not
// end it early.
TEST(TerminalHost, SleepEndsEarlyOnlyForNewInput)
{
    Child child = Spawn(80, 25, [](int report, int) {
        ShellPrompt();
        KnownScreen(0);
        if (!HostTerminalStart()) _exit(90);
        HostTerminalPresent();
        auto sleepMs = [](int64_t ms) {
            int64_t from = HostTerminalNow();
            HostTerminalSleepUntil(from + ms * 1000000);
            return (HostTerminalNow() - from) / 1000000;
        };
        Tell(report, 'p');
        int64_t quiet = sleepMs(300);             // nothing happens
        Tell(report, 'r');
        int64_t resized = sleepMs(400);           // resized after 100 ms
        Tell(report, 'k');
        int64_t keyed = sleepMs(3000);            // a key after 100 ms
        int64_t unread = sleepMs(200);            // the key is still waiting, unread
        int32_t times[4] = {int32_t(quiet), int32_t(resized), int32_t(keyed), int32_t(unread)};
        (void)!write(report, times, sizeof times);
        HostTerminalExit(0, EndKind::Exit);
    });
    VtScreen vt(25, 80);
    ASSERT_EQ(Pump(child, vt, 5000), 'p');
    ASSERT_EQ(Pump(child, vt, 5000), 'r');
    Pump(child, vt, 100, false);
    winsize bigger = {30, 100, 0, 0};
    ioctl(child.Master, TIOCSWINSZ, &bigger);
    vt.Resize(30, 100);
    ASSERT_EQ(Pump(child, vt, 5000), 'k');
    Pump(child, vt, 100, false);
    ExpectShows(vt, PictureOf(0), 2, 10);  // redrawn, centred, while it slept
    ASSERT_EQ(write(child.Master, "x", 1), 1);
    int32_t times[4] = {};
    auto guard = Clock::now() + std::chrono::seconds(10);
    std::size_t got = 0;
    while (got < sizeof times && Clock::now() < guard) {
        Pump(child, vt, 20, false);
        pollfd fd = {child.Report, POLLIN, 0};
        if (poll(&fd, 1, 20) > 0) {
            ssize_t n = read(child.Report, reinterpret_cast<char*>(times) + got, sizeof times - got);
            if (n > 0) got += static_cast<std::size_t>(n);
        }
    }
    ASSERT_EQ(got, sizeof times);
    EXPECT_GE(times[0], 300);
    EXPECT_LT(times[0], 600);
    EXPECT_GE(times[1], 400) << "a resize is no input";
    EXPECT_LT(times[2], 1000) << "a key ends the sleep";
    EXPECT_GE(times[3], 200) << "a key already waiting does not end the next sleep";
    Finish(child, vt);
    EXPECT_TRUE(WIFEXITED(child.Status) && WEXITSTATUS(child.Status) == 0);
    Close(child);
}

// A terminal that takes nothing for a second: the program keeps real time, frames are
// skipped rather than queued, and once the terminal reads again it shows the latest screen.
TEST(TerminalHost, ASlowTerminalSkipsFramesAndNeverFallsBehind)
{
    Child child = Spawn(80, 25, [](int report, int go) {
        ShellPrompt();
        MachineReset();
        if (!HostTerminalStart()) _exit(90);
        Machine.VideoMode = 0x13;
        uint32_t seed = 1;
        int64_t start = HostTerminalNow(), steps = 0;
        while (HostTerminalNow() - start < 1500000000LL) {
            for (int i = 0; i < 4000; ++i) {
                seed = seed * 1103515245 + 12345;
                FrameBuffer[(seed >> 8) % FrameBufferSize] = static_cast<uint8_t>(seed >> 24);
            }
            HostTerminalPresent();
            HostTerminalSleepUntil(RetraceStartNs(RetraceIndexAt(HostTerminalNow()) + 1));
            ++steps;
        }
        int32_t count = int32_t(steps);
        (void)!write(report, &count, sizeof count);
        KnownScreen(9);
        HostTerminalPresent();
        // The host goes on sending as the terminal reads, until the test has seen the screen.
        for (pollfd fd = {go, POLLIN, 0}; poll(&fd, 1, 0) == 0;) HostTerminalSleepUntil(HostTerminalNow() + 50000000LL);
        HostTerminalExit(0, EndKind::Exit);
    });
    VtScreen vt(25, 80);
    Pump(child, vt, 1000, false, false);  // a stalled link: nothing read
    int32_t steps = 0;
    auto guard = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < guard) {
        Pump(child, vt, 20, false);
        pollfd fd = {child.Report, POLLIN, 0};
        if (poll(&fd, 1, 0) > 0 && read(child.Report, &steps, sizeof steps) == sizeof steps) break;
    }
    EXPECT_GE(steps, 95) << "1.5 s at 70 frames a second, whatever the terminal does";
    EXPECT_LE(steps, 110);
    // Within the 0.7 s it was always given, now as soon as it shows.
    const TerminalPicture latest = PictureOf(9);
    for (auto until = Clock::now() + std::chrono::milliseconds(700); Clock::now() < until && FirstDifference(vt, latest, 0, 0) != "";)
        Pump(child, vt, 20, false);
    ExpectShows(vt, latest, 0, 0);
    Tell(child.Go, 'g');
    Finish(child, vt);
    EXPECT_TRUE(WIFEXITED(child.Status) && WEXITSTATUS(child.Status) == 0);
    ExpectTermiosRestored(child);
    Close(child);
}

// Stopped and continued from outside (SIGSTOP cannot be caught): the shell had the terminal
// meanwhile, so raw mode comes back and the screen is drawn again in full.
TEST(TerminalHost, ContinuedFromOutsideTakesTheTerminalAgainAndRedraws)
{
    Child child = Spawn(80, 25, [](int report, int) {
        ShellPrompt();
        KnownScreen(4);
        ReportKeys(report);
    });
    VtScreen vt(25, 80);
    ASSERT_EQ(Pump(child, vt, 5000), 'p');
    Pump(child, vt, 50, false);
    kill(child.Pid, SIGSTOP);
    Pump(child, vt, 50, false);
    tcsetattr(child.Slave, TCSANOW, &child.Before);  // the shell's own settings
    vt.Feed("\x1b[H\x1b[2Jshell was here");
    kill(child.Pid, SIGCONT);
    Pump(child, vt, 300, false);
    ExpectShows(vt, PictureOf(4), 0, 0);
    termios now;
    ASSERT_EQ(tcgetattr(child.Slave, &now), 0);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw again";
    ASSERT_EQ(write(child.Master, "q", 1), 1);
    EXPECT_EQ(NextKey(child, vt), "113,0");
    Finish(child, vt);
    ExpectGivenBack(vt);
    ExpectTermiosRestored(child);
    Close(child);
}

TEST(TerminalHost, TooSmallThenResizedKeepsRunning)
{
    Child child = Spawn(60, 20, [](int report, int) {
        ShellPrompt();
        KnownScreen(3);
        ReportKeys(report);
    });
    VtScreen vt(20, 60);
    ASSERT_EQ(Pump(child, vt, 5000), 'p');
    Pump(child, vt, 100, false);
    std::string notice;
    for (int row = 0; row < 20; ++row) notice += vt.RowText(row, 0, 60);
    EXPECT_NE(notice.find("at least 80x24"), std::string::npos) << notice;
    EXPECT_NE(notice.find("60x20"), std::string::npos) << notice;
    EXPECT_NE(notice.find("Ctrl+C to leave"), std::string::npos) << notice;
    // Keys typed under the notice would act unseen: dropped, each with a bell.
    ASSERT_EQ(write(child.Master, "\x1b[B\r", 4), 4);
    EXPECT_EQ(NextKey(child, vt, 300), "none");
    ASSERT_EQ(write(child.Master, "\x1b", 1), 1);
    EXPECT_EQ(NextKey(child, vt, 300), "none") << "ESC alone, after its timeout";
    EXPECT_EQ(vt.Bells, 3);
    ASSERT_EQ(write(child.Master, "\x03", 1), 1);
    EXPECT_EQ(NextKey(child, vt), "break") << "Ctrl+C still breaks";
    winsize size = {25, 80, 0, 0};
    ioctl(child.Master, TIOCSWINSZ, &size);
    vt.Resize(25, 80);
    Pump(child, vt, 300, false);
    ExpectShows(vt, PictureOf(3), 0, 0);
    ASSERT_EQ(write(child.Master, "q", 1), 1);
    EXPECT_EQ(NextKey(child, vt), "113,0");
    Finish(child, vt);
    ExpectGivenBack(vt);
    ExpectTermiosRestored(child);
    Close(child);
}

}  // namespace
