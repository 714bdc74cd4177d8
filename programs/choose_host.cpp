// The binding of pelvan37: the window when a display is reachable and the window host starts,
// otherwise the terminal; PELVAN37_HOST=window|terminal forces one. The window host is a module
// of its own, loaded only here, so a run in the terminal maps no library of a desktop. Either
// way the host is a table of functions (platform/host.h), bound once it has started.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "choose_host.h"
#include "../runtime/seal.h"
#include "../platform/host.h"
#include "../hosts/terminal/terminal_host.h"
#ifdef PELVAN37_HAVE_WINDOW
#include "../hosts/window/window_module.h"
#endif

namespace {

#ifdef PELVAN37_HAVE_WINDOW
const HostFunctions* Window = nullptr;
WindowPc ProgramPc;

std::string BesideExecutable()
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + WindowModuleFile;
}

// Loads the module at `path` through the descriptor the seal was checked on, so the file
// checked is the file loaded. Null, with the reason on stderr, when it is not fit to run.
const HostFunctions* LoadFrom(const std::string& path, int fd)
{
    std::string opened = "/proc/self/fd/" + std::to_string(fd);
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !SealFileIsUnaltered(opened.c_str())) {
        std::fprintf(stderr, "pelvan37: %s has been altered since it was built; no window\n", path.c_str());
        return nullptr;
    }
    void* module = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "pelvan37: cannot load %s: %s\n", path.c_str(), dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<WindowModuleEntryFunction>(dlsym(module, WindowModuleEntry));
    ProgramPc = WindowPcOfProgram();
    const HostFunctions* functions = entry ? entry(&ProgramPc) : nullptr;
    if (!functions) std::fprintf(stderr, "pelvan37: %s belongs to another build of pelvan37; no window\n", path.c_str());
    return functions;
}

// Only two places are looked in: beside the executable (the build tree), then the installed
// folder compiled in. Never the current directory, never a path from the environment.
const HostFunctions* LoadWindow()
{
    std::string installed = std::string(PELVAN37_MODULE_DIR) + "/" + WindowModuleFile;
    for (const std::string& path : {BesideExecutable(), installed}) {
        if (path.empty() || path[0] != '/') continue;
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const HostFunctions* functions = LoadFrom(path, fd);
        close(fd);
        return functions;
    }
    std::fprintf(stderr, "pelvan37: no window: %s is in neither %s nor %s\n", WindowModuleFile,
                 BesideExecutable().c_str(), installed.c_str());
    return nullptr;
}
#endif

bool StartWindow()
{
#ifdef PELVAN37_HAVE_WINDOW
    static bool tried = false;
    if (!tried) Window = LoadWindow();
    tried = true;
    if (Window && Window->Start()) {
        HostBind(*Window);
        return true;
    }
#endif
    return false;
}

bool StartTerminal()
{
    if (!TerminalHost.Start()) return false;
    HostBind(TerminalHost);
    return true;
}

// A value from the environment as a message shows it: its first 40 characters in quotes, any
// byte that is not printable ASCII as '?', and "..." for the rest.
std::string Quoted(const char* value)
{
    constexpr std::size_t Shown = 40;
    std::string out = "\"";
    std::size_t i = 0;
    for (; value[i] && i < Shown; ++i) out.push_back(value[i] >= 0x20 && value[i] < 0x7f ? value[i] : '?');
    out += value[i] ? "\"..." : "\"";
    return out;
}

}  // namespace

bool ProgramHostStart()
{
    const char* forced = std::getenv("PELVAN37_HOST");
    bool known = forced && (std::strcmp(forced, "window") == 0 || std::strcmp(forced, "terminal") == 0);
    if (forced && *forced && !known) {
        std::fprintf(stderr, "pelvan37: PELVAN37_HOST must be window or terminal, not %s\n", Quoted(forced).c_str());
        return false;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool desktop = (display && *display) || (wayland && *wayland);
    if (known ? (std::strcmp(forced, "window") == 0 ? StartWindow() : StartTerminal()) : (desktop && StartWindow()) || StartTerminal())
        return true;
    // A terminal that cannot show the reader has been named, with what to use instead.
    if (HostTerminalUnfit()) return false;
    if (known)
        std::fprintf(stderr, "pelvan37: the %s host cannot start here\n", forced);
    else
        std::fprintf(stderr, "pelvan37: no display for a window, and no terminal to draw on\n");
    return false;
}
