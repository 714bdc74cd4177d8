// DOS file and process services on POSIX: names are matched as DOS matches them, without
// regard to case, in the current directory and then the data folder; files are opened
// read-only, and OS errors become DOS error numbers.
#include "dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>

#include "host.h"
#include "sleep.h"

namespace {

constexpr int HandleCount = 20;   // FILES=20
constexpr int FirstFileHandle = 5; // 0-4 are the standard devices
int HandleFd[HandleCount];         // -1 when free; 0 is never a file's fd here
// Each open file's position, kept as DOS keeps it in its file table: asking where a file
// stands (done once a line while indexing) then costs no system call.
off_t HandlePosition[HandleCount];
// Each open file's size as its open found it, as DOS keeps it in its file table: reads stop
// there and a seek from the end counts from there, so a file that grows while it is read is
// read as it was (a writer appending without end never keeps a read going).
off_t HandleSize[HandleCount];
std::string HandlePath[HandleCount];  // the file's path when it was opened, for messages
bool HandlesReady = false;
DosFailureRecord LastFailure = {};

uint32_t FaultCountdown = 0;
int FaultErrno = 0;

void ReadyHandles()
{
    if (HandlesReady) return;
    for (int& fd : HandleFd) fd = -1;
    HandlesReady = true;
}

// Counts one file operation; true when the test switch makes this one fail.
bool FaultFires()
{
    if (FaultCountdown == 0) return false;
    return --FaultCountdown == 0;
}

// `path` from the root, as a message names it.
std::string Absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/') return path;
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return path;
    std::string folder = here;
    return folder.ends_with('/') ? folder + path : folder + "/" + path;
}

// Remembers the failed call whose code a run-time error may report; passes the code on.
// Copies a C string into a fixed array, cut short to fit, always ended by a zero.
template <std::size_t N>
void CopyCut(char (&to)[N], const char* from)
{
    std::size_t length = std::min(std::strlen(from), N - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

uint16_t Failed(const char* operation, const std::string& path, uint16_t code, int osError, const char* reason = nullptr)
{
    LastFailure.Operation = operation;
    CopyCut(LastFailure.Path, Absolute(path).c_str());
    LastFailure.Code = code;
    CopyCut(LastFailure.Reason, reason ? reason : std::strerror(osError));
    return code;
}

std::string PathOfHandle(uint16_t handle)
{
    return handle >= FirstFileHandle && handle < HandleCount ? HandlePath[handle] : std::string("handle ") + std::to_string(handle);
}


int FdOf(uint16_t handle)
{
    ReadyHandles();
    if (handle < FirstFileHandle || handle >= HandleCount) return -1;
    return HandleFd[handle];
}

std::string DataFolder;  // "" for none
DosSearchRecord LastSearch = {};
bool Pinned = false;  // LastSearch found its entry: opening that name opens that entry

enum class Lookup : uint8_t { Found, Absent, Failed };

// The entry DOS would find for `name` in `folder`: an exact match first, otherwise the
// alphabetically first entry equal to it without regard to case.
Lookup ResolveIn(const char* folder, const char* name, char* resolved, std::size_t capacity, int* osError)
{
    *osError = 0;
    DIR* dir = opendir(folder);
    if (dir == nullptr) {
        *osError = errno;
        return Lookup::Failed;
    }
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name) != 0 || std::strlen(entry->d_name) >= capacity) continue;
        if (std::strcmp(entry->d_name, name) == 0) {
            std::strcpy(resolved, entry->d_name);
            found = true;
            break;
        }
        if (!found || std::strcmp(entry->d_name, resolved) < 0) {
            std::strcpy(resolved, entry->d_name);
            found = true;
        }
    }
    closedir(dir);
    return found ? Lookup::Found : Lookup::Absent;
}

// How an entry is named to the OS: as it stands in the current directory, or in the data folder.
std::string PathOf(bool inDataFolder, const char* entry)
{
    return inDataFolder ? DataFolder + "/" + entry : std::string(entry);
}

// The entry a directory search lists in one folder: a dangling link lists as nothing, and a
// directory only when the attribute mask asks for directories.
Lookup ListedIn(bool inDataFolder, const char* name, uint8_t attributeMask, char* resolved, struct stat* info, int* osError)
{
    Lookup found = ResolveIn(inDataFolder ? DataFolder.c_str() : ".", name, resolved, 256, osError);
    if (found != Lookup::Found) return found;
    if (stat(PathOf(inDataFolder, resolved).c_str(), info) != 0) return Lookup::Absent;
    if (S_ISDIR(info->st_mode) && (attributeMask & 0x10) == 0) return Lookup::Absent;
    return Lookup::Found;
}

// The path FileOpenRead opens for `name`: the entry the last search found for that very name,
// else the entry found now in the current directory, else in the data folder.
bool OpenPathOf(const char* name, std::string* path, int* osError)
{
    if (Pinned && std::strcmp(name, LastSearch.Name) == 0) {
        *path = PathOf(LastSearch.InDataFolder, LastSearch.Entry);
        return true;
    }
    *osError = ENOENT;
    if (std::strchr(name, '/') != nullptr) return false;  // DOS names here never reach into other directories
    char resolved[256];
    Lookup here = ResolveIn(".", name, resolved, sizeof resolved, osError);
    if (here == Lookup::Failed) return false;
    bool inDataFolder = here == Lookup::Absent;
    if (inDataFolder) {
        *osError = ENOENT;
        if (DataFolder.empty()) return false;
        Lookup there = ResolveIn(DataFolder.c_str(), name, resolved, sizeof resolved, osError);
        if (there == Lookup::Absent) *osError = ENOENT;
        if (there != Lookup::Found) return false;
    }
    *path = PathOf(inDataFolder, resolved);
    return true;
}

}  // namespace

void DosCheckBreak()
{
    if (HostInterruptPending()) ConsoleCheckBreak();
}

namespace {

constexpr DosErrnoRow ErrnoTable[] = {
    {"ENOENT", ENOENT, DosFileNotFound},
    {"ENOTDIR", ENOTDIR, DosPathNotFound},
    {"ELOOP", ELOOP, DosPathNotFound},
    {"ENAMETOOLONG", ENAMETOOLONG, DosPathNotFound},
    {"EMFILE", EMFILE, DosTooManyOpenFiles},
    {"ENFILE", ENFILE, DosTooManyOpenFiles},
    {"EACCES", EACCES, DosAccessDenied},
    {"EPERM", EPERM, DosAccessDenied},
    {"EISDIR", EISDIR, DosAccessDenied},
    {"EROFS", EROFS, DosAccessDenied},
    {"ETXTBSY", ETXTBSY, DosAccessDenied},
    {"EBUSY", EBUSY, DosAccessDenied},
    {"EBADF", EBADF, DosInvalidHandle},
    {"ENOMEM", ENOMEM, DosNotEnoughMemory},
    {"ESPIPE", ESPIPE, DosSeekError},
    {"EINVAL", EINVAL, DosSeekError},
    {"EOVERFLOW", EOVERFLOW, DosSeekError},
    {"EIO", EIO, DosReadFault},
    {"ENXIO", ENXIO, DosDriveNotReady},
    {"ENODEV", ENODEV, DosDriveNotReady},
    {"ENOMEDIUM", ENOMEDIUM, DosDriveNotReady},
    {"ETIMEDOUT", ETIMEDOUT, DosDriveNotReady},
    {"ESTALE", ESTALE, DosDriveNotReady},
    {"ENOLINK", ENOLINK, DosDriveNotReady},
    {"EHOSTDOWN", EHOSTDOWN, DosDriveNotReady},
    {"EHOSTUNREACH", EHOSTUNREACH, DosDriveNotReady},
    {"ECOMM", ECOMM, DosDriveNotReady},
    {"EAGAIN", EAGAIN, DosDriveNotReady},
    {"EMEDIUMTYPE", EMEDIUMTYPE, DosUnknownMedia},
};

}  // namespace

std::span<const DosErrnoRow> DosErrnoTable() { return ErrnoTable; }

uint16_t DosErrorFromErrno(int osError)
{
    if (osError == 0) return DosOk;
    for (const DosErrnoRow& row : ErrnoTable)
        if (row.OsError == osError) return row.Dos;
    return DosGeneralFailure;
}

uint16_t FindDirectoryEntry(const char* name, uint8_t attributeMask, bool* found, uint32_t* size)
{
    *found = false;
    *size = 0;
    PollForget();
    DosCheckBreak();
    Pinned = false;
    LastSearch = {};
    CopyCut(LastSearch.Name, name);
    // A fault made for a test fails the listing of the current directory.
    const bool fault = FaultFires();
    if (!fault && std::strchr(name, '/') != nullptr) return DosNoMoreFiles;  // names never reach into other directories
    char resolved[256];
    struct stat info;
    int osError = FaultErrno;
    Lookup here = fault ? Lookup::Failed : ListedIn(false, name, attributeMask, resolved, &info, &osError);
    // A current directory that cannot be listed holds nothing DOS can find: the data folder
    // may still serve. Without one there, the search fails with the listing's error.
    const int currentError = here == Lookup::Failed ? osError : 0;
    LastSearch.CurrentError = currentError;
    if (here != Lookup::Found) {
        if (DataFolder.empty()) return currentError ? DosErrorFromErrno(currentError) : uint16_t(DosNoMoreFiles);
        if (ListedIn(true, name, attributeMask, resolved, &info, &osError) != Lookup::Found) {
            LastSearch.DataFolderError = osError;
            return currentError ? DosErrorFromErrno(currentError) : uint16_t(DosNoMoreFiles);
        }
        LastSearch.InDataFolder = true;
    }
    *found = LastSearch.Found = Pinned = true;
    std::strcpy(LastSearch.Entry, resolved);
    LastSearch.Directory = S_ISDIR(info.st_mode);
    LastSearch.Special = !LastSearch.Directory && !S_ISREG(info.st_mode);
    if (LastSearch.Directory) return DosOk;  // a directory's entry reports size 0
    // DOS sizes are 32 bits; a larger file reports the largest size, never a wrapped one.
    LastSearch.Size = static_cast<uint64_t>(info.st_size);
    *size = info.st_size > off_t(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(info.st_size);
    return DosOk;
}

uint16_t FileOpenRead(const char* name, uint16_t* handle)
{
    *handle = 0;
    PollForget();
    DosCheckBreak();
    ReadyHandles();
    std::string path;
    int osError;
    bool located = OpenPathOf(name, &path, &osError);
    if (!located) path = name;
    if (FaultFires()) return Failed("open", path, DosErrorFromErrno(FaultErrno), FaultErrno);
    if (!located) return Failed("open", path, DosErrorFromErrno(osError), osError);
    int slot = FirstFileHandle;
    while (slot < HandleCount && HandleFd[slot] != -1) ++slot;
    if (slot == HandleCount) return Failed("open", path, DosTooManyOpenFiles, EMFILE);
    // Non-blocking for the open itself, so that a FIFO in the file's place cannot hang us.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Failed("open", path, DosErrorFromErrno(errno), errno);
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return Failed("open", path, DosAccessDenied, 0, "not a regular file");  // only a regular file can be opened for reading
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    HandleFd[slot] = fd;
    HandlePosition[slot] = 0;
    HandleSize[slot] = info.st_size;
    HandlePath[slot] = Absolute(path);
    *handle = static_cast<uint16_t>(slot);
    return DosOk;
}

uint16_t FileRead(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t* bytesRead)
{
    *bytesRead = 0;
    PollForget();
    DosCheckBreak();
    if (FaultFires()) return Failed("read", PathOfHandle(handle), DosErrorFromErrno(FaultErrno), FaultErrno);
    int fd = FdOf(handle);
    if (fd < 0) return Failed("read", PathOfHandle(handle), DosInvalidHandle, EBADF);
    off_t left = HandleSize[handle] - HandlePosition[handle];
    if (left < off_t(count)) count = left > 0 ? static_cast<uint16_t>(left) : 0;
    // From DOS's own position: a read is one call, and a seek none.
    ssize_t got = 0;
    while (count > 0 && (got = pread(fd, buffer, count, HandlePosition[handle])) < 0 && errno == EINTR) {}
    if (got < 0) return Failed("read", PathOfHandle(handle), DosErrorFromErrno(errno), errno);
    HandlePosition[handle] += got;
    *bytesRead = static_cast<uint16_t>(got);
    return DosOk;
}

uint16_t FileSeek(uint16_t handle, int32_t distance, uint8_t origin, int32_t* newPosition)
{
    *newPosition = 0;
    PollForget();
    DosCheckBreak();
    if (FaultFires()) return Failed("seek in", PathOfHandle(handle), DosErrorFromErrno(FaultErrno), FaultErrno);
    int fd = FdOf(handle);
    if (fd < 0) return Failed("seek in", PathOfHandle(handle), DosInvalidHandle, EBADF);
    int whence = origin == SeekFromStart ? SEEK_SET : origin == SeekFromCurrent ? SEEK_CUR : origin == SeekFromEnd ? SEEK_END : -1;
    if (whence < 0) return DosInvalidFunction;
    // Only a regular file is opened, so the position is DOS's own to keep: the reads give it to
    // the system. Before the start is what the system's seek refuses.
    off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? HandlePosition[handle] : HandleSize[handle];
    off_t at = base + distance;
    if (at < 0) return Failed("seek in", PathOfHandle(handle), DosErrorFromErrno(EINVAL), EINVAL);
    HandlePosition[handle] = at;
    // Positions beyond what a signed 32-bit offset holds report the largest one.
    *newPosition = at > off_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(at);
    return DosOk;
}

uint16_t FileClose(uint16_t handle)
{
    PollForget();
    DosCheckBreak();
    if (FaultFires()) return Failed("close", PathOfHandle(handle), DosErrorFromErrno(FaultErrno), FaultErrno);
    int fd = FdOf(handle);
    if (fd < 0) return Failed("close", PathOfHandle(handle), DosInvalidHandle, EBADF);
    HandleFd[handle] = -1;
    if (close(fd) != 0 && errno != EINTR) return Failed("close", PathOfHandle(handle), DosErrorFromErrno(errno), errno);
    return DosOk;
}

uint16_t DosReadAside(const char* name, uint32_t most, std::string* bytes, uint32_t* size)
{
    bytes->clear();
    *size = 0;
    if (std::strchr(name, '/') != nullptr) return DosFileNotFound;
    // Found as the directory search finds it: an entry not listed, or a dangling link, here
    // leaves the data folder to look in.
    char resolved[256];
    struct stat listed;
    int osError = 0;
    bool inDataFolder = ListedIn(false, name, 0x3F, resolved, &listed, &osError) != Lookup::Found;
    if (inDataFolder && (DataFolder.empty() || ListedIn(true, name, 0x3F, resolved, &listed, &osError) != Lookup::Found))
        return DosFileNotFound;
    int fd = open(PathOf(inDataFolder, resolved).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return DosErrorFromErrno(errno);
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return DosAccessDenied;
    }
    *size = info.st_size > off_t(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(info.st_size);
    bytes->resize(std::min<uint64_t>(most, static_cast<uint64_t>(info.st_size)));
    std::size_t got = 0;
    while (got < bytes->size()) {
        ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            uint16_t error = n < 0 ? DosErrorFromErrno(errno) : uint16_t(DosOk);
            close(fd);
            bytes->resize(got);
            return error;
        }
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    return DosOk;
}

void DosWriteStdout(uint8_t character)
{
    PollForget();
    HostWriteStdout(character);
}

void EndProgram(uint8_t exitCode, EndKind kind) { HostExit(exitCode, kind); }

void DosFailFileOperation(uint32_t nth, int osError)
{
    FaultCountdown = nth;
    FaultErrno = osError;
}

void DosReset()
{
    ReadyHandles();
    for (int& fd : HandleFd)
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    FaultCountdown = 0;
    FaultErrno = 0;
    LastFailure = {};
    DataFolder.clear();
    LastSearch = {};
    Pinned = false;
}

void DosSetDataFolder(const char* folder) { DataFolder = folder ? folder : ""; }

const char* DosDataFolder() { return DataFolder.c_str(); }

const DosSearchRecord& DosLastSearch() { return LastSearch; }

const DosFailureRecord& DosLastFailure() { return LastFailure; }
