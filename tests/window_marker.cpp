// A library that says it was loaded: its constructor appends a line to the file MARKER_FILE
// names. Put where a variable of the environment makes a library load code from, it shows
// whether the code ran.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

[[gnu::constructor]] void Loaded()
{
    const char* path = std::getenv("MARKER_FILE");
    int fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    if (fd < 0) return;
    static const char line[] = "loaded\n";
    if (write(fd, line, sizeof line - 1) < 0) {}
    close(fd);
}

}  // namespace
