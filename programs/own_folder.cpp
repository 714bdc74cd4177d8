// The executable's real folder, from the link the kernel keeps to it.
#include "own_folder.h"

#include <unistd.h>

#include <climits>
#include <vector>

std::string ExecutablePath()
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0 || self[0] != '/') return {};
    return std::string(self, static_cast<size_t>(n));
}

std::string ExecutableFolder()
{
    std::string path = ExecutablePath();
    return path.empty() ? path : path.substr(0, path.rfind('/'));
}

std::string FromExecutableFolder(const char* relative)
{
    std::string folder = ExecutableFolder();
    if (folder.empty()) return {};
    std::vector<std::string> parts;
    std::string joined = folder + "/" + relative + "/";
    for (size_t start = 1, end; (end = joined.find('/', start)) != std::string::npos; start = end + 1) {
        std::string part = joined.substr(start, end - start);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(part);
        }
    }
    std::string path;
    for (const std::string& part : parts) path += "/" + part;
    return path.empty() ? "/" : path;
}
