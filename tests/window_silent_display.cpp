// A display that takes connections and never answers: listens as X display :n (the file and
// the abstract name, so no live server shares the number), prints n, and never accepts.
// Ends on SIGTERM or after 120 seconds, removing its file.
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

int main()
{
    mkdir("/tmp/.X11-unix", 01777);
    for (int n = 300; n < 1000; ++n) {
        std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
        if (access(name.c_str(), F_OK) == 0) continue;
        int hidden = Listen(name, true);
        if (hidden < 0) continue;
        int file = Listen(name, false);
        if (file < 0) {
            close(hidden);
            continue;
        }
        Path = name;
        signal(SIGTERM, Leave);
        signal(SIGINT, Leave);
        signal(SIGALRM, Leave);
        std::printf("%d\n", n);
        std::fflush(stdout);
        alarm(120);
        for (;;) pause();
    }
    std::fprintf(stderr, "window_silent_display: no free display number\n");
    return 1;
}
