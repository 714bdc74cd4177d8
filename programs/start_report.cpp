// The reason behind a failure banner, from what the DOS layer searched and what the seal found,
// and what to do about it: the screen stays as the PC showed it, and these follow it.
#include "start_report.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "../driver/driver.h"
#include "../platform/dos.h"
#include "../runtime/failure.h"
#include "../runtime/said.h"
#include "../runtime/seal.h"
#include "own_folder.h"

namespace {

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
    std::string wanted = "this build reads the " + Grouped(int64_t(ExpectedDataSize)) + "-byte issue";
    if (search.Directory) return path + " is a folder; " + wanted;
    if (search.Special) return path + " is not a regular file; " + wanted;
    // Past what a DOS size holds, the exact figure says nothing more.
    if (search.Size > UINT32_MAX) return path + " has more than 4 GiB; " + wanted;
    return path + " has " + Grouped(int64_t(search.Size)) + (search.Size == 1 ? " byte; " : " bytes; ") + wanted;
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

// Where the issue that ships with the program lies, for advice: "" when no data folder is known.
std::string ShippedIssue()
{
    const std::string folder = DosDataFolder();
    return folder.empty() ? std::string() : Joined(folder, "Pelvan37.Dat");
}

std::string DataFileAdvice()
{
    const DosSearchRecord& search = DosLastSearch();
    const std::string shipped = ShippedIssue();
    if (shipped.empty()) return "Start pelvan37 in the folder that holds the issue, Pelvan37.Dat.";
    if (search.Found && search.InDataFolder)
        return "The issue in its data folder is not the one this build ships: reinstall pelvan37, or rebuild it "
               "(make), to put it back as " + shipped + ".";
    if (search.Found)
        return "Remove that file, or start pelvan37 in another folder, to read the issue that ships as " + shipped +
               "; reinstall pelvan37 if that one is missing too.";
    return "Start pelvan37 in a folder that holds the issue, or reinstall it: the issue ships as " + shipped + ".";
}

std::string ExecutableAdvice()
{
    switch (LastSealCheck().Verdict) {
    case SealVerdict::Unreadable: return "Make the program's file readable again (chmod a+r), or reinstall pelvan37.";
    case SealVerdict::Unsealed: return "Build pelvan37 with its own build (make, or cmake), which seals it, or reinstall it.";
    case SealVerdict::Altered:
    case SealVerdict::Unaltered: break;
    }
    return "Reinstall pelvan37, or rebuild it (make). A plain strip breaks the seal: make install-strip strips "
           "and seals again.";
}

}  // namespace

std::string StartFailureAdvice()
{
    switch (FailedCheck) {
    case StartCheck::None: return "";
    case StartCheck::DataFile: return DataFileAdvice();
    case StartCheck::Executable: return ExecutableAdvice();
    }
    return "";
}

std::string RuntimeErrorAdvice()
{
    if (RuntimeErrorReason().empty()) return "";
    const std::string shipped = ShippedIssue();
    std::string advice = "Check that the issue can still be read (its permissions, its disk) and is not changed while "
                         "the reader runs";
    return advice + (shipped.empty() ? "." : "; reinstall pelvan37 to put back the issue that ships as " + shipped + ".");
}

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
