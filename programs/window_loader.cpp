// Loads the window module from the path pelvan37 records beside its seal, after checking the
// module file against the recorded digest: a file that is not that module is never opened by
// the dynamic loader, so none of its code (a constructor, say) ever runs.
#include "window_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "../runtime/seal.h"
#include "own_folder.h"

namespace {

// Filled in by the sealer; read through volatile so that the values compiled in never stand in
// for what the file holds.
[[gnu::used, gnu::section(PELVAN37_MODULE_SECTION)]] ModuleRecord ThisModule = UnrecordedModule();
WindowPc ProgramPc;
bool Refused = false;
WindowModuleAlertFunction Alert = nullptr;

const HostFunctions* Refuse(const std::string& why)
{
    std::fprintf(stderr, "pelvan37: no window: %s\n", why.c_str());
    Refused = true;
    return nullptr;
}

// The module's path from the record, with its size and digest; empty when this executable was
// sealed without one.
std::string RecordedPath(uint64_t* size, uint8_t digest[32])
{
    const volatile ModuleRecord* record = &ThisModule;
    char relative[sizeof record->Path];
    for (std::size_t i = 0; i < sizeof relative; ++i) relative[i] = record->Path[i];
    for (int i = 0; i < 32; ++i) digest[i] = record->Digest[i];
    *size = record->Size;
    if (relative[0] == '\0' || relative[0] == '/' || std::memchr(relative, '\0', sizeof relative) == nullptr) return {};
    return FromExecutableFolder(relative);
}

}  // namespace

bool WindowModuleRefused() { return Refused; }

bool WindowModuleAlertShown(const char* title, const char* text) { return Alert && Alert(title, text); }

const HostFunctions* LoadWindowModule()
{
    uint8_t expected[32];
    uint64_t expectedSize = 0;
    std::string path = RecordedPath(&expectedSize, expected);
    if (path.empty()) return Refuse("this pelvan37 was sealed without its window module");
    // Non-blocking, so that a FIFO put in its place cannot hold the start; then a regular file only.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Refuse("cannot open " + path + ": " + std::strerror(errno));
    struct stat status;
    uint8_t actual[32];
    int osError = 0;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return Refuse(path + " is not a regular file");
    }
    // A file of another size is not the module, and is refused before a byte of it is read.
    if (static_cast<uint64_t>(status.st_size) != expectedSize || !SealDigestOfOpenFile(fd, actual, &osError) ||
        std::memcmp(actual, expected, sizeof actual) != 0) {
        close(fd);
        if (osError == ENOSYS) return Refuse("cannot vet " + path + ": the SHA-256 library (nettle) did not load");
        if (osError != 0) return Refuse("cannot read " + path + ": " + std::strerror(osError));
        return Refuse(path + " is not the window module this pelvan37 was built with");
    }
    // Loaded through the descriptor that was checked, so the file checked is the file loaded.
    std::string opened = "/proc/self/fd/" + std::to_string(fd);
    void* module = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    close(fd);
    if (!module) return Refuse("cannot load " + path + ": " + dlerror());
    auto entry = reinterpret_cast<WindowModuleEntryFunction>(dlsym(module, WindowModuleEntry));
    ProgramPc = WindowPcOfProgram();
    const HostFunctions* functions = entry ? entry(&ProgramPc) : nullptr;
    if (!functions) return Refuse(path + " belongs to another build of pelvan37");
    Alert = reinterpret_cast<WindowModuleAlertFunction>(dlsym(module, WindowModuleAlert));
    return functions;
}
