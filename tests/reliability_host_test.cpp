// The whole program on a host of this test's own, which can act between the data check and the
// pager's open and look at the process while the pager runs: the data file swapped for what is
// not a file, and the descriptors the program holds.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "../driver/driver.h"
#include "../pager/pager.h"
#include "../pager/text_reader.h"
#include "../platform/dos.h"
#include "../platform/host.h"
#include "../platform/machine.h"
#include "../platform/pc_keys.h"
#include "../runtime/failure.h"
#include "test_support.h"

namespace {

struct Ended {
    int Code;
    EndKind Kind;
    bool Stalled;
};

struct TimedKey {
    int64_t At;
    HostEvent Event;
};

int64_t Clock = 0;
std::deque<TimedKey> Keys;
std::string Stdout;
void (*OnTitleKey)() = nullptr;  // once, as the key that ends the title is taken: the checks are done
void (*WhilePaging)() = nullptr;  // at every sleep while the data file is open

constexpr int64_t Ms = 1000000;
constexpr int64_t StallNs = 60000 * Ms;

bool Start() { return true; }
void Present() {}
int64_t Now() { return Clock; }
bool InterruptPending() { return false; }
void Bell() {}
void WriteStdout(uint8_t character) { Stdout.push_back(static_cast<char>(character)); }
[[noreturn]] void Exit(int exitCode, EndKind kind) { throw Ended{exitCode, kind, false}; }

bool PollInput(HostEvent* event)
{
    if (Keys.empty() || Keys.front().At > Clock) return false;
    if (OnTitleKey) {
        void (*act)() = OnTitleKey;
        OnTitleKey = nullptr;
        act();
    }
    *event = Keys.front().Event;
    Keys.pop_front();
    return true;
}

void SleepUntil(int64_t deadlineNs)
{
    if (WhilePaging && DataFile.OpenMode == ReaderMode::Input) WhilePaging();
    int64_t target = deadlineNs;
    if (!Keys.empty()) target = std::min(target, Keys.front().At);
    if (target > StallNs) throw Ended{124, EndKind::Exit, true};
    Clock = std::max(Clock, target);
}

constexpr HostFunctions ScriptedHost = {Start, Present, PollInput, Now, InterruptPending, SleepUntil, Bell, WriteStdout, Exit, nullptr, nullptr, nullptr};
const bool Bound = (HostBind(ScriptedHost), true);

constexpr char DataName[] = "Pelvan37.Dat";
const std::string Doc = "A short issue\r\nof three lines\r\nand its end\r\n";

// The title ended by Enter, ESC in the pager, Enter to end the farewell.
Ended RunProgram()
{
    Clock = 0;
    Stdout.clear();
    Keys.clear();
    Keys.push_back({100 * Ms, {HostEventKind::Key, PcKeys::Enter.Char, PcKeys::Enter.Scan}});
    Keys.push_back({300 * Ms, {HostEventKind::Key, PcKeys::Esc.Char, PcKeys::Esc.Scan}});
    Keys.push_back({600 * Ms, {HostEventKind::Key, PcKeys::Enter.Char, PcKeys::Enter.Scan}});
    DosReset();
    MachineReset();
    RuntimeReset();
    PagerReset();
    DriverReset();
    ExpectedDataSize = static_cast<uint32_t>(Doc.size());
    alarm(30);  // a run that hangs in a system call ends the test process
    Ended end{-1, EndKind::Exit, false};
    try {
        ProgramMain();
    } catch (const Ended& e) {
        end = e;
    }
    alarm(0);
    return end;
}

std::string RuntimeError(int code)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03d", code);
    return std::string("Runtime error ") + text + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n";
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(DataName, Doc); }
    void TearDown() override
    {
        OnTitleKey = nullptr;
        WhilePaging = nullptr;
    }
    ScratchDir dir;
};

// A symbolic link the case needs; a link that cannot be made fails the case, not later.
void Link(const char* target, const char* name)
{
    if (symlink(target, name) != 0) ADD_FAILURE() << "symlink " << name << " -> " << target << ": " << std::strerror(errno);
}

TEST_F(HostTest, TheDataFileSwappedBetweenTheCheckAndTheOpen)
{
    struct Case {
        const char* Name;
        void (*Swap)();
        int Code;
    };
    const Case cases[] = {
        {"removed", [] { unlink(DataName); }, 2},
        {"a directory", [] { unlink(DataName); mkdir(DataName, 0755); }, 5},
        {"a FIFO", [] { unlink(DataName); mkfifo(DataName, 0644); }, 5},
        {"a dangling link", [] { unlink(DataName); Link("nowhere", DataName); }, 2},
        {"a link to itself", [] { unlink(DataName); Link(DataName, DataName); }, 3},
        {"a link loop", [] { unlink(DataName); Link("other", DataName); Link(DataName, "other"); }, 3},
        {"a link to a directory", [] { unlink(DataName); mkdir("sub", 0755); Link("sub", DataName); }, 5},
        {"a link to a FIFO", [] { unlink(DataName); mkfifo("pipe", 0644); Link("pipe", DataName); }, 5},
        {"a link to a device", [] { unlink(DataName); Link("/dev/zero", DataName); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(DataName);
        std::filesystem::remove_all("sub");
        std::filesystem::remove_all("pipe");
        std::filesystem::remove_all("other");
        WriteFile(DataName, Doc);
        OnTitleKey = c.Swap;
        Ended end = RunProgram();
        EXPECT_EQ(OnTitleKey, nullptr) << "the title never ended";
        EXPECT_FALSE(end.Stalled);
        EXPECT_EQ(end.Kind, EndKind::RuntimeError);
        EXPECT_EQ(end.Code, c.Code);
        EXPECT_TRUE(std::regex_match(Stdout, std::regex(RuntimeError(c.Code)))) << Stdout;
    }
}

std::set<int> OpenDescriptors()
{
    std::set<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return fds;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') fds.insert(std::atoi(entry->d_name));
    int own = dirfd(dir);
    closedir(dir);
    fds.erase(own);
    return fds;
}

std::set<int> Before;
int Seen = 0, Inheritable = 0, Writable = 0;

TEST_F(HostTest, EveryDescriptorTheProgramHoldsIsClosedOnExecAndTheDataFileReadOnly)
{
    Before = OpenDescriptors();
    Seen = Inheritable = Writable = 0;
    WhilePaging = [] {
        for (int fd : OpenDescriptors()) {
            if (Before.count(fd)) continue;
            ++Seen;
            int flags = fcntl(fd, F_GETFD);
            if (flags < 0 || !(flags & FD_CLOEXEC)) ++Inheritable;
            if ((fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY) ++Writable;
        }
    };
    Ended end = RunProgram();
    EXPECT_EQ(end.Kind, EndKind::Exit);
    EXPECT_EQ(end.Code, 0);
    EXPECT_GT(Seen, 0) << "the data file was open while the pager ran";
    EXPECT_EQ(Inheritable, 0) << "a descriptor that a child would inherit";
    EXPECT_EQ(Writable, 0) << "a descriptor open for writing";
    EXPECT_EQ(OpenDescriptors(), Before) << "a descriptor left open after the run";
}

}  // namespace
