// The reason behind a failure banner, from what the DOS layer searched and what the seal found:
// the screen stays as the PC showed it, and this line follows on standard error.
#include "start_report.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "../driver/driver.h"
#include "../platform/dos.h"
#include "../runtime/failure.h"
#include "../runtime/seal.h"
#include "own_folder.h"

namespace {

// 264890 as "264,890".
std::string Grouped(uint64_t n)
{
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string CurrentFolder()
{
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? std::string(path) : std::string("the current folder");
}

std::string Joined(const std::string& folder, const char* entry)
{
    return folder.ends_with('/') ? folder + entry : folder + "/" + entry;
}

std::string DataFileReason()
{
    const DosSearchRecord& search = DosLastSearch();
    const std::string name = search.Name, here = CurrentFolder(), folder = DosDataFolder();
    if (!search.Found) {
        // A current folder that cannot be listed still leaves the data folder to look in.
        const bool unlisted = search.CurrentError != 0;
        std::string why = unlisted ? "cannot look for " + name + " in " + here + ": " + std::strerror(search.CurrentError)
                                   : name + " not found in " + here;
        if (folder.empty()) return why;
        why += (unlisted ? " (nor is it in " : " (nor in ") + folder;
        // A data folder that does not exist simply holds nothing; other errors are worth naming.
        int error = search.DataFolderError;
        if (error != 0 && error != ENOENT && error != ENOTDIR) why += std::string(": ") + std::strerror(error);
        return why + ")";
    }
    std::string path = Joined(search.InDataFolder ? folder : here, search.Entry);
    std::string wanted = "this build reads the " + Grouped(ExpectedDataSize) + "-byte issue";
    if (search.Directory) return path + " is a folder; " + wanted;
    if (search.Special) return path + " is not a regular file; " + wanted;
    return path + " has " + Grouped(search.Size) + (search.Size == 1 ? " byte; " : " bytes; ") + wanted;
}

std::string ExecutableReason()
{
    const SealCheck& check = LastSealCheck();
    std::string path = ExecutablePath();
    if (path.empty()) path = "its own executable";
    switch (check.Verdict) {
    case SealVerdict::Unreadable: return "cannot read " + path + " to check it: " + std::strerror(check.OsError);
    case SealVerdict::Unsealed: return path + " carries no seal: it was not sealed when it was built";
    case SealVerdict::Altered:
    case SealVerdict::Unaltered: break;
    }
    return path + " has been altered since it was built";
}

}  // namespace

std::string StartFailureReason()
{
    switch (FailedCheck) {
    case StartCheck::None: return "";
    case StartCheck::DataFile: return DataFileReason();
    case StartCheck::Executable: return ExecutableReason();
    }
    return "";
}

std::string RuntimeErrorReason()
{
    const DosFailureRecord& failure = DosLastFailure();
    if (!EndingOnRuntimeError() || !failure.Operation || failure.Code != PendingError) return "";
    return std::string("cannot ") + failure.Operation + " " + failure.Path + ": " + failure.Reason + " (DOS error " +
           std::to_string(failure.Code) + ")";
}
