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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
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

namespace {

// The blocks of one row that differ, as its pair of words (SSE2 compares four blocks at once;
// elsewhere a block at a time).
void RowBlocks(const uint8_t* a, const uint8_t* b, uint64_t out[2])
{
    static_assert(HostChangeBlockPixels == 4 && HostChangeBlocks == 80, "16 blocks of 4 pixels a group, 5 groups");
    out[0] = out[1] = 0;
#if defined(__SSE2__)
    auto same = [&](int at) {
        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
    };
    for (int g = 0; g < HostChangeBlocks / 16; ++g) {
        int at = 64 * g;
        __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(same(at), same(at + 16)), _mm_packs_epi32(same(at + 32), same(at + 48)));
        uint64_t differ = ~static_cast<uint32_t>(_mm_movemask_epi8(bytes)) & 0xFFFFu;
        out[g >> 2] |= differ << (16 * (g & 3));
    }
#else
    for (int k = 0; k < HostChangeBlocks; ++k) {
        uint32_t x, z;  // the block's four pixels at once
        std::memcpy(&x, a + k * HostChangeBlockPixels, sizeof x);
        std::memcpy(&z, b + k * HostChangeBlockPixels, sizeof z);
        out[k >> 6] |= uint64_t(x != z) << (k & 63);
    }
#endif
}

// The pair's bits for blocks first..first+count-1.
void BlockRange(int first, int count, uint64_t range[2])
{
    for (int w = 0; w < 2; ++w) {
        int lo = std::max(first - 64 * w, 0), hi = std::min(first + count - 64 * w, 64);
        range[w] = lo >= hi ? 0 : (hi - lo == 64 ? ~uint64_t(0) : ((uint64_t(1) << (hi - lo)) - 1) << lo);
    }
}

}  // namespace

void HostGraphicsCompare(const uint8_t* now, const uint8_t* before, HostGraphicsChange* change)
{
    change->Left = GraphicsWidth;
    change->Top = GraphicsHeight;
    change->Right = change->Bottom = -1;
    for (int y = 0; y < GraphicsHeight; ++y) {
        const uint8_t* a = now + y * GraphicsWidth;
        const uint8_t* b = before + y * GraphicsWidth;
        change->Row[y] = std::memcmp(a, b, GraphicsWidth) != 0;
        if (!change->Row[y]) continue;
        uint64_t* bits = change->Blocks[y];
        RowBlocks(a, b, bits);
        int first = bits[0] ? std::countr_zero(bits[0]) : 64 + std::countr_zero(bits[1]);
        int last = bits[1] ? 127 - std::countl_zero(bits[1]) : 63 - std::countl_zero(bits[0]);
        change->Left = std::min(change->Left, first * HostChangeBlockPixels);
        change->Right = std::max(change->Right, (last + 1) * HostChangeBlockPixels - 1);
        change->Top = std::min(change->Top, y);
        change->Bottom = y;
    }
}

bool HostGraphicsChange::Within(int top, int rows, int first, int count) const
{
    uint64_t range[2];
    BlockRange(first, count, range);
    for (int y = top; y < top + rows; ++y)
        if (Row[y] && ((Blocks[y][0] & range[0]) | (Blocks[y][1] & range[1]))) return true;
    return false;
}

void HostGraphicsChange::Union(int top, int rows, uint64_t out[2]) const
{
    out[0] = out[1] = 0;
    for (int y = top; y < top + rows; ++y)
        if (Row[y]) out[0] |= Blocks[y][0], out[1] |= Blocks[y][1];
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
