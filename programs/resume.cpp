// The place a --resume run ended: three numbers in a small text file, written beside itself and
// renamed into place, so that a reader never finds half a file.
#include "resume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char Heading[] = "pelvan37 place";

bool MakeFolders(const std::string& folder)
{
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "NAME DIGITS\n" at `at`: the number, and `at` moved past the line; false for anything else.
// (By hand: the page would carry scanf's whole number parser for these three lines.)
bool ReadField(const char*& at, const char* name, long* value)
{
    const std::size_t length = std::strlen(name);
    if (std::strncmp(at, name, length) != 0 || at[length] != ' ') return false;
    const char* digit = at + length + 1;
    long n = 0;
    for (; *digit >= '0' && *digit <= '9'; ++digit) {
        if (n > (INT32_MAX - (*digit - '0')) / 10) return false;
        n = n * 10 + (*digit - '0');
    }
    if (digit == at + length + 1 || *digit != '\n') return false;
    *value = n;
    at = digit + 1;
    return true;
}

}  // namespace

std::string ResumeFile(std::string* why)
{
    // A relative XDG_STATE_HOME is ignored, as the base directory convention asks.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/pelvan37/place";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/pelvan37/place";
    *why = "no state folder (neither XDG_STATE_HOME nor HOME names one)";
    return "";
}

int32_t ReadResumePlace(const std::string& file, uint32_t size, int32_t lines, std::string* why)
{
    why->clear();
    int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT) *why = std::string("cannot be read (") + std::strerror(errno) + ")";
        return -1;
    }
    struct stat info;
    char text[128] = {};
    ssize_t got = -1;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) *why = "is not a file";
    else if (info.st_size >= off_t(sizeof text)) *why = "is not a stored place";
    else if ((got = read(fd, text, sizeof text - 1)) < 0) *why = std::string("cannot be read (") + std::strerror(errno) + ")";
    close(fd);
    if (!why->empty()) return -1;
    long storedSize = 0, storedLines = 0, line = 0;
    const char* at = text;
    const bool headed = std::strncmp(at, Heading, sizeof Heading - 1) == 0 && at[sizeof Heading - 1] == '\n';
    if (headed) at += sizeof Heading;
    if (!headed || !ReadField(at, "size", &storedSize) || !ReadField(at, "lines", &storedLines) || !ReadField(at, "line", &line) ||
        at != text + got || line >= storedLines) {
        *why = "is not a stored place";
        return -1;
    }
    if (storedSize != long(size) || storedLines != lines) {
        *why = "is for an issue of another size";
        return -1;
    }
    return static_cast<int32_t>(line);
}

bool StoreResumePlace(const std::string& file, uint32_t size, int32_t lines, int32_t line, std::string* why)
{
    std::string folder = file.substr(0, file.rfind('/'));
    if (!MakeFolders(folder)) {
        *why = "cannot make " + folder + " (" + std::strerror(errno) + ")";
        return false;
    }
    char text[128];
    int length = std::snprintf(text, sizeof text, "%s\nsize %u\nlines %d\nline %d\n", Heading, unsigned(size), int(lines), int(line));
    std::string scratch = file + ".XXXXXX";
    int fd = mkstemp(scratch.data());
    if (fd < 0) {
        *why = "cannot write in " + folder + " (" + std::strerror(errno) + ")";
        return false;
    }
    bool written = write(fd, text, std::size_t(length)) == length && fsync(fd) == 0;
    int error = errno;
    written = close(fd) == 0 && written;
    if (!written || rename(scratch.c_str(), file.c_str()) != 0) {
        if (written) error = errno;
        unlink(scratch.c_str());
        *why = "cannot write " + file + " (" + std::strerror(error) + ")";
        return false;
    }
    return true;
}
