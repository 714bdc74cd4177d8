// The environment SDL and the libraries under it read before the window opens: no variable
// that names code to load from a path is left set, and no D-Bus session is started from $PATH.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "window.h"

namespace {

// Each names a library, a folder of them, or a file that names one: SDL's own, the graphics
// libraries' (Mesa's drivers and loaders, the GL and EGL dispatchers, the Vulkan loader) and
// the Wayland decorations' plugins.
constexpr const char* CodeNamers[] = {
    "SDL_DYNAMIC_API",       "SDL_OPENGL_LIBRARY",          "SDL_VIDEO_GL_DRIVER",
    "SDL_VIDEO_EGL_DRIVER",  "SDL_VULKAN_LIBRARY",          "LIBGL_DRIVERS_PATH",
    "LIBGL_DRIVERS_DIR",     "MESA_LOADER_DRIVER_OVERRIDE", "GBM_BACKENDS_PATH",
    "GBM_DRIVERS_PATH",      "__GLX_VENDOR_LIBRARY_NAME",   "__EGL_VENDOR_LIBRARY_DIRS",
    "__EGL_VENDOR_LIBRARY_FILENAMES", "VK_ICD_FILENAMES",   "VK_DRIVER_FILES",
    "VK_ADD_DRIVER_FILES",   "VK_LAYER_PATH",               "VK_ADD_LAYER_PATH",
    "LIBDECOR_PLUGIN_DIR",
};

// Without a session bus the D-Bus library would start one with dbus-launch, looked up in $PATH
// when the system has none: an address that leads nowhere makes it give up at once instead.
void KeepDbusFromLaunching()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return;
    // The library's own next place to look, the session's runtime folder, is left to it.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat bus;
    if (runtime && runtime[0] == '/' && stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode)) return;
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 1);
}

}  // namespace

void WindowClearLoaders()
{
    std::string cleared;
    for (const char* name : CodeNamers) {
        const char* value = std::getenv(name);
        if (!value) continue;
        if (*value) cleared += (cleared.empty() ? "" : ", ") + std::string(name);
        unsetenv(name);
    }
    if (!cleared.empty())
        std::fprintf(stderr, "pelvan37: the window leaves %s unused: it loads no code the environment names\n", cleared.c_str());
    KeepDbusFromLaunching();
}
