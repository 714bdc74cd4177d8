// The terminal host in process, on a terminal of its own making: each system call it makes on
// the terminal fails as a real one can (EAGAIN, EINTR, EIO, short transfers, a hang-up), and
// the host's clock is a fake one, so that when a key's redraw goes out is exact.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "../hosts/core/clock.h"
#include "../hosts/core/wake.h"
#include "../hosts/terminal/terminal_host.h"
#include "../hosts/terminal/terminal_os.h"
#include "../hosts/terminal/terminal_tty.h"
#include "../platform/machine.h"
#include "../platform/pc_keys.h"

namespace {

constexpr int FakeFd = 1000;
constexpr int64_t Ms = 1000000;

// One call's answer: fail with Errno, or succeed moving at most Most bytes (0: as many as asked).
struct Outcome {
    int Errno;
    std::size_t Most;
};

// The terminal: what was written to it, what it will be read from, and the answers scripted for
// the next calls of each kind (after them, every call succeeds).
struct FakeTerminal {
    std::string Written, ToRead;
    std::deque<Outcome> Writes, Reads, Polls, Sleeps, Sizes, Modes;
    bool HungUp = false;
    int64_t ClockNs = 5000 * Ms;
    int64_t InputAtNs = -1;  // ToRead arrives then, or is there already
    std::vector<std::string> Log;  // "write" and "sleep", in order
};
FakeTerminal Fake;

struct Blocked {};  // a sleep without end on a terminal that will never answer

bool Fails(std::deque<Outcome>& script, std::size_t* most)
{
    *most = 0;
    if (script.empty()) return false;
    Outcome next = script.front();
    script.pop_front();
    errno = next.Errno;
    *most = next.Most;
    return next.Errno != 0;
}

std::size_t Allowed(std::size_t asked, std::size_t most) { return most && most < asked ? most : asked; }

bool InputThere() { return !Fake.ToRead.empty() && (Fake.InputAtNs < 0 || Fake.ClockNs >= Fake.InputAtNs); }

int Open(const char*, int) { return FakeFd; }
int IsTerminal(int fd) { return fd == FakeFd; }

ssize_t Read(int, void* buffer, std::size_t n)
{
    std::size_t most;
    if (Fails(Fake.Reads, &most)) return -1;
    if (Fake.HungUp) return 0;
    if (!InputThere()) {
        errno = EAGAIN;
        return -1;
    }
    std::size_t count = Allowed(std::min(n, Fake.ToRead.size()), most);
    std::memcpy(buffer, Fake.ToRead.data(), count);
    Fake.ToRead.erase(0, count);
    return static_cast<ssize_t>(count);
}

ssize_t Write(int, const void* bytes, std::size_t n)
{
    std::size_t most;
    if (Fails(Fake.Writes, &most)) return -1;
    std::size_t count = Allowed(n, most);
    Fake.Written.append(static_cast<const char*>(bytes), count);
    Fake.Log.push_back("write");
    return static_cast<ssize_t>(count);
}

int Ready(pollfd* fds, nfds_t count)
{
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = 0;
        if (fds[i].fd != FakeFd) continue;
        if ((fds[i].events & POLLIN) && InputThere()) fds[i].revents |= POLLIN;
        if (fds[i].events & POLLOUT) fds[i].revents |= POLLOUT;
        if (Fake.HungUp) fds[i].revents |= POLLHUP;
        ready += fds[i].revents != 0;
    }
    return ready;
}

int Poll(pollfd* fds, nfds_t count, int)
{
    std::size_t most;
    if (Fails(Fake.Polls, &most)) return -1;
    return Ready(fds, count);
}

// Sleeps on the fake clock: to the timeout, or to the input's arrival when that comes first.
int PollUntil(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t*)
{
    std::size_t most;
    if (Fails(Fake.Sleeps, &most)) return -1;
    if (int ready = Ready(fds, count)) return ready;
    int64_t until = timeout ? Fake.ClockNs + timeout->tv_sec * 1000000000LL + timeout->tv_nsec : INT64_MAX;
    if (!Fake.ToRead.empty() && Fake.InputAtNs >= 0 && Fake.InputAtNs < until) until = Fake.InputAtNs;
    if (until == INT64_MAX) throw Blocked{};
    Fake.Log.push_back("sleep");
    Fake.ClockNs = until;
    return Ready(fds, count);
}

int WindowSize(int, winsize* size)
{
    std::size_t most;
    if (Fails(Fake.Sizes, &most)) return -1;
    *size = {25, 80, 0, 0};
    return 0;
}

int GetModes(int, termios* modes)
{
    *modes = {};
    modes->c_lflag = ISIG;
    modes->c_cc[VSUSP] = 26;
    return 0;
}

int SetModes(int, int, const termios*)
{
    std::size_t most;
    return Fails(Fake.Modes, &most) ? -1 : 0;
}

pid_t ForegroundGroup(int) { return getpgrp(); }

int64_t FakeClock() { return Fake.ClockNs; }

void ChangeScreenForDeath()
{
    for (int c = 0; c < TextColumns; ++c) Machine.Text[12][c] = {'#', 0x2F};
}

constexpr TerminalOs FakeOs = {Open, IsTerminal, Read, Write, Poll, PollUntil, WindowSize, GetModes, SetModes, ForegroundGroup};

class TerminalCalls : public testing::Test {
protected:
    void SetUp() override
    {
        Fake = FakeTerminal{};
        ::TerminalCalls = FakeOs;
        HostClockReplace(FakeClock);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        MachineReset();
        for (int c = 0; c < TextColumns; ++c) Machine.Text[3][c] = {static_cast<uint8_t>('A' + c % 26), 0x1E};
        Machine.CursorStart = 0x20;
    }
    void TearDown() override
    {
        TtyLeave(false);
        TtySignalsStop();
        HostWakeClose();
        Tty = TerminalTty{};
        ::TerminalCalls = TerminalSystemOs;
        HostClockReplace(nullptr);
    }

    void Start()
    {
        ASSERT_TRUE(HostTerminalStart());
        HostTerminalPresent();  // the first frame
    }
    // A change of the screen, drawn by the next present.
    static void ChangeScreen(uint8_t salt)
    {
        for (int c = 0; c < TextColumns; ++c) Machine.Text[10][c] = {static_cast<uint8_t>('a' + (c + salt) % 26), 0x4F};
    }
    // Input `bytes`, looked at by the program's polls as the clock moves; the events it gave.
    static std::vector<HostEvent> Type(const std::string& bytes, int looks = 6)
    {
        Fake.ToRead += bytes;
        std::vector<HostEvent> events;
        for (int i = 0; i < looks; ++i) {
            Fake.ClockNs += HostLookIntervalNs;
            HostEvent e;
            while (HostTerminalPollInput(&e)) events.push_back(e);
        }
        return events;
    }
    // Everything the terminal got for a run of Start, a change and a present, with `faults`
    // scripted after the first frame; a sleep lets a frame in flight go out.
    std::string BytesOfAChange(std::deque<Outcome> faults)
    {
        Start();
        Fake.Writes = faults;
        ChangeScreen(1);
        HostTerminalPresent();
        HostTerminalSleepUntil(HostTerminalNow() + 5 * Ms);
        HostTerminalSleepUntil(HostTerminalNow() + 5 * Ms);
        return Fake.Written;
    }
};

TEST_F(TerminalCalls, WritesCutShortOrInterruptedStillDeliverTheFrameWhole)
{
    std::string clean = BytesOfAChange({});
    TearDown();
    SetUp();
    ASSERT_NE(clean.find("abcdefghij"), std::string::npos);
    struct Case {
        const char* What;
        std::deque<Outcome> Faults;
    };
    const Case cases[] = {
        {"short writes", {{0, 7}, {0, 1}, {0, 100}, {0, 3}}},
        {"EINTR", {{EINTR, 0}, {EINTR, 0}}},
        {"EAGAIN, then the terminal takes it", {{0, 50}, {EAGAIN, 0}}},
        {"EWOULDBLOCK mid-frame", {{0, 9}, {EWOULDBLOCK, 0}, {0, 2}, {EAGAIN, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(BytesOfAChange(c.Faults), clean);
        TearDown();
        SetUp();
    }
}

TEST_F(TerminalCalls, AWriteThatWouldBlockLeavesTheRestForWhenTheTerminalTakesIt)
{
    Start();
    std::size_t before = Fake.Written.size();
    Fake.Writes = {{0, 10}, {EAGAIN, 0}};
    ChangeScreen(2);
    HostTerminalPresent();
    EXPECT_EQ(Fake.Written.size(), before + 10) << "the present does not wait for the terminal";
    EXPECT_TRUE(Tty.OutSent < Tty.Out.size());
    HostTerminalSleepUntil(HostTerminalNow() + 2 * Ms);
    EXPECT_EQ(Tty.Out.size(), 0u) << "sent while the program slept";
}

void WriteFailingWith(int error)
{
    Fake.Writes = {{error, 0}};
    ChangeScreenForDeath();
    HostTerminalPresent();
    std::exit(0);
}

TEST_F(TerminalCalls, AFailedWriteIsAHangUp)
{
    Start();
    for (int error : {EIO, EPIPE}) EXPECT_EXIT(WriteFailingWith(error), testing::KilledBySignal(SIGHUP), "") << std::strerror(error);
}

TEST_F(TerminalCalls, ReadsCutShortOrInterruptedGiveTheKeysTyped)
{
    struct Case {
        const char* What;
        std::deque<Outcome> Faults;
    };
    const Case cases[] = {
        {"whole", {}},
        {"one byte a read", {{0, 1}, {0, 1}, {0, 1}, {0, 1}}},
        {"EINTR", {{EINTR, 0}, {0, 2}}},
        {"EAGAIN first", {{EAGAIN, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Start();
        Fake.Reads = c.Faults;
        std::vector<HostEvent> events = Type("\x1b[Bq");
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].Scan, ScanDown);
        EXPECT_EQ(events[1].Char, 'q');
        TearDown();
        SetUp();
    }
}

void ReadEnding(bool hungUp)
{
    if (hungUp) Fake.HungUp = true;
    else Fake.Reads = {{EIO, 0}};
    Fake.ToRead = "x";
    for (int i = 0; i < 3; ++i) {
        Fake.ClockNs += HostLookIntervalNs;
        HostEvent e;
        HostTerminalPollInput(&e);
    }
    std::exit(0);
}

TEST_F(TerminalCalls, AFailedReadOrTheEndOfInputIsAHangUp)
{
    Start();
    EXPECT_EXIT(ReadEnding(false), testing::KilledBySignal(SIGHUP), "") << "EIO";
    EXPECT_EXIT(ReadEnding(true), testing::KilledBySignal(SIGHUP), "") << "end of input";
}

TEST_F(TerminalCalls, AnInterruptedLookAtTheKeyboardTriesAgainAtTheNextLook)
{
    Start();
    Fake.Polls = {{EINTR, 0}};
    EXPECT_EQ(Type("z", 1).size(), 0u);
    std::vector<HostEvent> later = Type("", 1);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].Char, 'z');
}

TEST_F(TerminalCalls, AnInterruptedSleepSleepsOnToItsDeadline)
{
    Start();
    Fake.Sleeps = {{EINTR, 0}, {EINTR, 0}};
    int64_t deadline = HostTerminalNow() + 30 * Ms;
    HostTerminalSleepUntil(deadline);
    EXPECT_EQ(HostTerminalNow(), deadline);
}

TEST_F(TerminalCalls, ATerminalThatCannotSayItsSizeIsTakenAsEightyByTwentyFive)
{
    Fake.Sizes = {{EIO, 0}, {EINVAL, 0}};
    Start();
    EXPECT_EQ(Tty.View.Cols, 80);
    EXPECT_EQ(Tty.View.Rows, 25);
    EXPECT_NE(Fake.Written.find("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << "drawn";
    std::vector<HostEvent> keys = Type("k");  // the size asked again for the key fails too
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].Char, 'k');
}

TEST_F(TerminalCalls, ModesThatCannotBeSetRefuseTheStart)
{
    Fake.Modes = {{EIO, 0}};
    EXPECT_FALSE(HostTerminalStart());
    EXPECT_EQ(Fake.Written, "");
}

// The redraw after a key: the program waits for the next retrace before it draws, and a
// terminal has none, so that wait takes no real time and the new page is written before the
// host sleeps again.
TEST_F(TerminalCalls, AKeysRedrawIsWrittenBeforeTheHostSleepsAgain)
{
    Start();
    std::vector<HostEvent> keys = Type("\x1b[B");
    ASSERT_EQ(keys.size(), 1u);
    int64_t realBefore = Fake.ClockNs;
    int64_t retrace = RetraceStartNs(RetraceIndexAt(HostTerminalNow()) + 1);
    HostTerminalPresent();  // the platform presents before every sleep: nothing new yet
    Fake.Log.clear();
    HostTerminalSleepUntil(retrace);
    EXPECT_EQ(HostTerminalNow(), retrace) << "the PC saw its retrace come";
    EXPECT_EQ(Fake.ClockNs, realBefore) << "no real time passed";
    ChangeScreen(4);
    HostTerminalPresent();
    HostTerminalSleepUntil(HostTerminalNow() + 1 * Ms);  // the program's pause after drawing
    ASSERT_GE(Fake.Log.size(), 2u);
    EXPECT_EQ(Fake.Log[0], "write") << "the redraw went out first";
    EXPECT_EQ(Fake.Log[1], "sleep");

    // Waiting for the next key, the PC's clock stands still until the real one catches up.
    int64_t pcBefore = HostTerminalNow();
    Fake.ToRead = "q";
    Fake.InputAtNs = Fake.ClockNs + 200 * Ms;
    HostTerminalSleepUntil(HostForever);
    EXPECT_GE(HostTerminalNow(), pcBefore);
    EXPECT_EQ(HostTerminalNow(), HostClockNow()) << "ahead no longer";
}

TEST_F(TerminalCalls, OnlyTheFirstRetraceWaitAfterAKeyInTextModeIsSkipped)
{
    Start();
    struct Case {
        const char* What;
        bool Key;
        uint8_t Mode;
    };
    for (Case c : {Case{"no key", false, VideoModeText}, Case{"a banner's step", true, VideoModeGraphics}}) {
        SCOPED_TRACE(c.What);
        if (c.Key) Type("j");
        Machine.VideoMode = c.Mode;
        int64_t retrace = RetraceStartNs(RetraceIndexAt(HostTerminalNow()) + 1);
        int64_t realBefore = Fake.ClockNs;
        HostTerminalSleepUntil(retrace);
        EXPECT_EQ(HostTerminalNow(), retrace);
        EXPECT_GT(Fake.ClockNs, realBefore) << "slept for it";
    }
    Machine.VideoMode = VideoModeText;
    Type("j");
    HostTerminalSleepUntil(HostTerminalNow() + 3 * Ms);  // not a retrace: a real sleep, and the key is used up
    int64_t retrace = RetraceStartNs(RetraceIndexAt(HostTerminalNow()) + 1);
    int64_t realBefore = Fake.ClockNs;
    HostTerminalSleepUntil(retrace);
    EXPECT_GT(Fake.ClockNs, realBefore);
}

}  // namespace
