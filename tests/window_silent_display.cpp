// A display that takes connections and never answers: listens as X display :n (the file, the
// abstract name, so no live server shares the number, and TCP port 6000+n on this machine),
// prints n, and never accepts. With `wayland PATH`, a Wayland compositor's socket at PATH
// instead, and prints PATH. Ends on SIGTERM or after 120 seconds, removing its file.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Path;

void Leave(int)
{
    if (!Path.empty()) unlink(Path.c_str());
    _exit(0);
}

// TCP on the loopback address, IPv4 or IPv6; -1 when the port is taken.
int ListenTcp(int port, bool v6)
{
    int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in v4addr{};
    sockaddr_in6 v6addr{};
    v4addr.sin_family = AF_INET;
    v4addr.sin_port = htons(static_cast<uint16_t>(port));
    v4addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    v6addr.sin6_family = AF_INET6;
    v6addr.sin6_port = htons(static_cast<uint16_t>(port));
    v6addr.sin6_addr = in6addr_loopback;
    bool bound = v6 ? bind(fd, reinterpret_cast<sockaddr*>(&v6addr), sizeof v6addr) == 0
                    : bind(fd, reinterpret_cast<sockaddr*>(&v4addr), sizeof v4addr) == 0;
    if (!bound || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void Wait()
{
    signal(SIGTERM, Leave);
    signal(SIGINT, Leave);
    signal(SIGALRM, Leave);
    alarm(120);
    for (;;) pause();
}

int Listen(const std::string& name, bool abstract)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), name.data(), name.size());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 1 : 0));
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "wayland") {
        unlink(argv[2]);
        if (Listen(argv[2], false) < 0) {
            std::perror("window_silent_display");
            return 1;
        }
        Path = argv[2];
        std::printf("%s\n", argv[2]);
        std::fflush(stdout);
        Wait();
    }
    mkdir("/tmp/.X11-unix", 01777);
    for (int n = 300; n < 1000; ++n) {
        std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
        if (access(name.c_str(), F_OK) == 0) continue;
        int tcp = ListenTcp(6000 + n, false);
        if (tcp < 0) continue;
        int hidden = Listen(name, true);
        if (hidden < 0) {
            close(tcp);
            continue;
        }
        int file = Listen(name, false);
        if (file < 0) {
            close(tcp);
            close(hidden);
            continue;
        }
        ListenTcp(6000 + n, true);  // where this machine has IPv6
        Path = name;
        std::printf("%d\n", n);
        std::fflush(stdout);
        Wait();
    }
    std::fprintf(stderr, "window_silent_display: no free display number\n");
    return 1;
}
