// The host core: the clock, the input queue and the wheel's keys, what changed in mode 13h, the
// shown picture, the figures for measuring, the wake pipe and the signal flags, done once for
// every host.
#include "clock.h"
#include "input.h"
#include "graphics_change.h"
#include "held_stdout.h"
#include "shown_picture.h"
#include "stats.h"
#include "wake.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../../platform/machine.h"
#include "../../platform/pc_keys.h"
#include "../../platform/vga_render.h"

namespace {
HostClockSource Source = HostSystemClockNs;
int64_t StartNs = 0;
}  // namespace

int64_t HostSystemClockNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void HostClockReplace(HostClockSource source) { Source = source ? source : HostSystemClockNs; }
int64_t HostMonotonicNs() { return Source(); }
void HostClockStart() { StartNs = Source(); }
int64_t HostClockNow() { return Source() - StartNs; }

bool HostLookDue(int64_t* lookedAt, int64_t now)
{
    if (now - *lookedAt < HostLookIntervalNs) return false;
    *lookedAt = now;
    return true;
}

void HostInputQueue::Deliver(HostEvent event)
{
    if (event.Kind == HostEventKind::Break) Events.clear();
    Events.push_back(event);
    ++ArrivalCount;
}

bool HostInputQueue::Poll(HostEvent* event)
{
    if (Events.empty()) return false;
    *event = Events.front();
    Events.pop_front();
    return true;
}

std::size_t HostInputQueue::Keys() const
{
    return static_cast<std::size_t>(std::count_if(Events.begin(), Events.end(), [](const HostEvent& e) { return e.Kind == HostEventKind::Key; }));
}

int HostInputQueue::DeliverWheel(int notches, int inPc)
{
    HostEvent keys[KeyBufferSize + KeyHoldSize];
    int count = HostWheelKeys(notches, inPc + static_cast<int>(Events.size()), keys, static_cast<int>(std::size(keys)));
    for (int i = 0; i < count; ++i) Deliver(keys[i]);
    return count;
}

int HostWheelKeys(int notches, int waiting, HostEvent* keys, int capacity)
{
    // Up away from the user, Down towards; none beyond what the PC can hold.
    int room = std::min(KeyBufferSize + KeyHoldSize - waiting, capacity);
    int count = std::max(0, std::min(notches < 0 ? -notches : notches, room));
    for (int i = 0; i < count; ++i) keys[i] = {HostEventKind::Key, 0, notches > 0 ? ScanUp : ScanDown};
    return count;
}

void HostGraphicsCompare(const uint8_t* now, const uint8_t* before, HostGraphicsChange* change)
{
    change->Left = GraphicsWidth;
    change->Top = GraphicsHeight;
    change->Right = change->Bottom = -1;
    for (int y = 0; y < GraphicsHeight; ++y) {
        const uint8_t* a = now + y * GraphicsWidth;
        const uint8_t* b = before + y * GraphicsWidth;
        uint8_t* flags = change->Block[y];
        change->Row[y] = std::memcmp(a, b, GraphicsWidth) != 0;
        if (!change->Row[y]) {
            std::memset(flags, 0, HostChangeBlocks);
            continue;
        }
        int first = -1, last = -1;
        for (int k = 0; k < HostChangeBlocks; ++k) {
            uint32_t x, z;  // the block's four pixels at once
            std::memcpy(&x, a + k * HostChangeBlockPixels, sizeof x);
            std::memcpy(&z, b + k * HostChangeBlockPixels, sizeof z);
            flags[k] = x != z;
            if (flags[k]) {
                if (first < 0) first = k;
                last = k;
            }
        }
        change->Left = std::min(change->Left, first * HostChangeBlockPixels);
        change->Right = std::max(change->Right, (last + 1) * HostChangeBlockPixels - 1);
        change->Top = std::min(change->Top, y);
        change->Bottom = y;
    }
}

bool HostGraphicsChange::Within(int top, int rows, int first, int count) const
{
    for (int y = top; y < top + rows; ++y) {
        if (!Row[y]) continue;
        for (int k = first; k < first + count; ++k)
            if (Block[y][k]) return true;
    }
    return false;
}

bool HostShownPicture::Changed(int64_t ns) const
{
    if (BlinkMatters() && ShownBlinkPhase != VgaBlinkPhase(VgaFrameAt(ns))) return true;
    return !Pc.ScreenMatches(Copy);
}

void HostShownPicture::Drawn(int64_t frame)
{
    Pc.ScreenTake(Copy);
    ShownBlinkPhase = VgaBlinkPhase(frame);
}

int64_t HostShownPicture::NextWake(int64_t ns, int64_t wake) const
{
    return BlinkMatters() ? std::min(wake, VgaNextBlinkEdgeNs(ns)) : wake;
}

void HostStats::Start()
{
    const char* path = std::getenv("PELVAN37_STATS");
    Path = path ? path : "";
}

void HostStats::Write(const char* host, const std::string& figures, const RetraceSteps& steps)
{
    if (Path.empty()) return;
    std::string path;
    path.swap(Path);
    std::string text = std::string(host) + ": " + figures + "\n";
    for (const RetraceStepRun& run : steps.Runs()) {
        if (run.Steps == 0) continue;
        char line[160];
        std::snprintf(line, sizeof line, "%s: banner: %lld steps over %.3f s, %.3f per second, %lld retraces missed\n", host,
                      static_cast<long long>(run.Steps), double(run.LastWakeNs - run.FirstWakeNs) / 1e9, run.StepsPerSecond(),
                      static_cast<long long>(run.RetracesMissed()));
        text += line;
    }
    // The open never waits (a FIFO without a reader, a device): a regular file alone is written.
    struct stat status;
    bool other = stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
    int fd = other ? -1 : open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    const char* why = other ? "not a regular file" : fd < 0 ? std::strerror(errno) : nullptr;
    if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) why = "not a regular file";
    if (!why) {
        ssize_t written = write(fd, text.data(), text.size());
        if (written != static_cast<ssize_t>(text.size())) why = written < 0 ? std::strerror(errno) : "the disk is full";
    }
    if (fd >= 0) close(fd);
    if (why) LastWordsSay("the stats file " + path + " is skipped: " + why);
}

volatile sig_atomic_t HostGotBreak = 0;
volatile sig_atomic_t HostGotEnd = 0;

namespace {
int Pipe[2] = {-1, -1};
}  // namespace

bool HostWakeOpen()
{
    if (Pipe[0] >= 0) return true;
    return pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

void HostWakeClose()
{
    if (Pipe[0] < 0) return;
    close(Pipe[0]);
    close(Pipe[1]);
    Pipe[0] = Pipe[1] = -1;
}

int HostWakeFd() { return Pipe[0]; }

void HostWake()
{
    if (Pipe[1] < 0) return;
    int saved = errno;
    ssize_t ignored = write(Pipe[1], "", 1);
    (void)ignored;
    errno = saved;
}

void HostWakeDrain()
{
    char drain[64];
    if (Pipe[0] >= 0)
        while (read(Pipe[0], drain, sizeof drain) > 0) {}
}

void HostNoteSignal(int sig)
{
    if (sig == SIGINT)
        HostGotBreak = 1;
    else if (!HostGotEnd)
        HostGotEnd = sig;
    HostWake();
}
