// The window host's hold on its display: a first contact with the X server or the Wayland
// compositor bounded in time, and SIGINT, SIGTERM and SIGHUP kept as the program's own, with a
// way out when the display stalls.
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "../../platform/test_bounds.h"
#include "../core/clock.h"
#include "../core/end_by_signal.h"
#include "../core/wake.h"
#include "window.h"

namespace {

// How long an ending signal waits for the program to end by itself, in whole seconds (a test
// may shorten it with PELVAN37_TEST_STALL_MS, taken up to the next second): read as the
// handlers are set, never in them.
constexpr int StallSeconds = 3;
unsigned StallAlarmSeconds = StallSeconds;
constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t Armed = 0;  // our alarm is set: a SIGALRM now means the run is stuck
struct sigaction Previous[std::size(EndSignals) + 1];

// Async-signal-safe: flags, a byte to end the sleep, and the alarm that ends a stalled run.
void OnSignal(int sig)
{
    HostNoteSignal(sig);
    Armed = 1;
    alarm(StallAlarmSeconds);
}

// The signal came, the program did not end: it is stuck in a call to a display that no longer
// answers. End the way the signal itself would have.
void OnStall(int)
{
    // A SIGALRM from outside, not our alarm: it ends the run as SIGTERM does.
    if (!Armed) {
        OnSignal(SIGALRM);
        return;
    }
    int sig = HostGotEnd ? int(HostGotEnd) : SIGINT;
    HostEndByDefaultAction(sig);
}

int64_t MonotonicMs() { return HostMonotonicNs() / 1000000; }

// Waits for `events` on `fd` until the absolute monotonic time `untilMs`; EINTR only resumes.
bool AwaitFd(int fd, short events, int64_t untilMs)
{
    for (;;) {
        int64_t left = untilMs - MonotonicMs();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, static_cast<int>(left));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

int ConnectWithin(int family, const sockaddr* address, socklen_t length, int64_t untilMs)
{
    int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, address, length) == 0) return fd;
    int error = 0;
    socklen_t size = sizeof error;
    if (errno == EINPROGRESS && AwaitFd(fd, POLLOUT, untilMs) && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
        error == 0)
        return fd;
    close(fd);
    return -1;
}

int ConnectLocal(const std::string& number, int64_t untilMs)
{
    std::string path = "/tmp/.X11-unix/X" + number;
    // The abstract name first, as the X library tries it, then the file.
    for (bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() + 1 >= sizeof address.sun_path) return -1;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        int fd = ConnectWithin(AF_UNIX, reinterpret_cast<sockaddr*>(&address), length, untilMs);
        if (fd >= 0) return fd;
    }
    return -1;
}

// A host name as the X library takes it: an IPv6 address may stand in brackets.
int ConnectRemote(std::string host, const std::string& number, int64_t untilMs)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        hints.ai_flags |= AI_NUMERICHOST;
        hints.ai_family = AF_INET6;
    }
    if (host.empty()) host = "localhost";
    addrinfo* found = nullptr;
    std::string port = std::to_string(6000 + std::atoi(number.c_str()));
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) fd = ConnectWithin(a->ai_family, a->ai_addr, a->ai_addrlen, untilMs);
    freeaddrinfo(found);
    return fd;
}

bool AllDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// A number as the X library reads it (strtoul): blanks and a sign before the digits pass too.
bool LooseNumber(const std::string& s)
{
    std::size_t i = s.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos) return false;
    if (s[i] == '+' || s[i] == '-') ++i;
    return AllDigits(s.substr(i));
}

// Sends `request` on the connected `fd` and waits for any byte back: any answer at all, a
// refusal included, shows that the server is alive. The descriptor is closed.
WindowDisplayAnswer AnswersWithin(int fd, const void* request, std::size_t size, int64_t untilMs)
{
    bool answered = false;
    if (AwaitFd(fd, POLLOUT, untilMs) && send(fd, request, size, MSG_NOSIGNAL) == ssize_t(size) && AwaitFd(fd, POLLIN, untilMs)) {
        unsigned char reply;
        answered = recv(fd, &reply, 1, 0) >= 0;
    }
    close(fd);
    return answered ? WindowDisplayAnswer::Yes : WindowDisplayAnswer::Silent;
}

}  // namespace

WindowDisplayAnswer WindowDisplayAnswers(const char* display, int timeoutMs)
{
    // [protocol/][host]:number[.screen], the protocol being all before the last slash; a name
    // without a colon the X library refuses at once.
    std::string name = display ? display : "";
    size_t slash = name.rfind('/');
    bool hasProtocol = slash != std::string::npos;
    std::string protocol = hasProtocol ? name.substr(0, slash) : "";
    std::string rest = hasProtocol ? name.substr(slash + 1) : name;
    size_t colon = rest.rfind(':');
    if (colon == std::string::npos) return WindowDisplayAnswer::Unreachable;
    std::string host = rest.substr(0, colon), number = rest.substr(colon + 1), screen;
    if (size_t dot = number.find('.'); dot != std::string::npos) {
        screen = number.substr(dot + 1);
        number = number.substr(0, dot);
        if (!LooseNumber(screen)) return WindowDisplayAnswer::Unreachable;
    }
    if (!LooseNumber(number)) return WindowDisplayAnswer::Unreachable;
    // Numbers the X library would still take, with blanks or a sign or past any port, are not
    // followed here: such a display is refused rather than left to wait for without end.
    if (!AllDigits(number) || number.size() > 5 || (!screen.empty() && !AllDigits(screen))) return WindowDisplayAnswer::Refused;
    int64_t untilMs = MonotonicMs() + timeoutMs;
    int fd = -1;
    if ((hasProtocol && protocol == "unix") || host.empty() || host == "unix") {
        // The local socket; a protocol other than unix leaves the X library nothing to try.
        if (hasProtocol && protocol != "unix") return WindowDisplayAnswer::Unreachable;
        fd = ConnectLocal(number, untilMs);
        // ":n" alone falls back on TCP to this machine, as the X library does.
        if (fd < 0 && !hasProtocol && host.empty()) fd = ConnectRemote("", number, untilMs);
    } else {
        if (hasProtocol && protocol != "tcp" && protocol != "inet" && protocol != "inet6") return WindowDisplayAnswer::Unreachable;
        fd = ConnectRemote(host, number, untilMs);
    }
    if (fd < 0) return WindowDisplayAnswer::Unreachable;
    // A connection set-up without credentials.
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return AnswersWithin(fd, setup, sizeof setup, untilMs);
}

WindowDisplayAnswer WindowWaylandAnswers(const std::string& socketPath, int timeoutMs)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return WindowDisplayAnswer::Unreachable;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    int64_t untilMs = MonotonicMs() + timeoutMs;
    int fd = ConnectWithin(AF_UNIX, reinterpret_cast<sockaddr*>(&address), sizeof address, untilMs);
    if (fd < 0) return WindowDisplayAnswer::Unreachable;
    // The display object's sync request (object 1, opcode 0, 12 bytes, a new callback object 2),
    // in the machine's byte order as the protocol has it: a compositor answers it at once.
    const uint32_t sync[3] = {1, 12u << 16, 2};
    return AnswersWithin(fd, sync, sizeof sync, untilMs);
}

bool WindowSignalsTake()
{
    if (HostWakeFd() < 0 && !HostWakeOpen()) return false;
    HostGotBreak = 0;
    HostGotEnd = 0;
    Armed = 0;
    StallAlarmSeconds = static_cast<unsigned>((TestBoundMs("PELVAN37_TEST_STALL_MS", StallSeconds * 1000) + 999) / 1000);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    size_t i = 0;
    for (int sig : EndSignals) sigaction(sig, &action, &Previous[i++]);
    action.sa_handler = OnStall;
    sigaction(SIGALRM, &action, &Previous[i]);
    return true;
}

void WindowSignalsGive()
{
    if (HostWakeFd() < 0) return;
    alarm(0);
    size_t i = 0;
    for (int sig : EndSignals) sigaction(sig, &Previous[i++], nullptr);
    sigaction(SIGALRM, &Previous[i], nullptr);
    HostWakeClose();
}

bool WindowTakeBreakSignal()
{
    if (!HostGotBreak) return false;
    HostGotBreak = 0;
    return true;
}

int WindowEndSignal() { return HostGotEnd; }

[[noreturn]] void WindowEndBySignal(int sig)
{
    WindowSignalsGive();
    HostEndByDefaultAction(sig);
}
