// pelvan37: the reader, on the window host when a display is reachable, else the terminal.
// --help, --version, --contents and --text answer before any host starts; --line, --article,
// --find and --resume go to a place once the title has ended; every other argument is ignored,
// as the original ignored them, with a line that says so after the run.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "../platform/dos.h"
#include "../platform/host.h"
#include "../platform/machine.h"
#include "../driver/driver.h"
#include "../aids/find.h"
#include "../aids/program_view.h"
#include "../hosts/aids/overlay.h"
#include "../hosts/aids/typed_keys.h"
#include "../hosts/core/held_stdout.h"
#include "aids_cli.h"
#include "choose_host.h"
#include "own_folder.h"
#include "start_report.h"

#ifndef PELVAN37_DATA_FROM_BIN
#error "the build sets PELVAN37_DATA_FROM_BIN to the installed data folder's path from the program's"
#endif

namespace {

// Standard input, output and error are open before any library opens anything: a closed one
// would hand its number to the next file opened (the display's connection, say), and what a
// library writes to standard error would land in it.
void KeepStandardFilesOpen()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            if (fd == 1) StandardOutputWasClosed = true;
            int null = open("/dev/null", O_RDWR);  // the lowest free number: fd itself
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
}

// The one installed data folder: share/pelvan37 beside the folder of the program's real file,
// wherever the install was put or moved; empty when the system cannot say where that is.
std::string InstalledDataFolder() { return FromExecutableFolder(PELVAN37_DATA_FROM_BIN); }

// Runs at exit, after the host has given the screen back and written the program's own message,
// so that the lines stay visible below it; a terminal that stopped reading gets them within the
// bound of the last words, or not at all; without a terminal they are shown in a box as well.
void ReportFailedStart()
{
    std::string told;
    for (const auto& [why, advice] : {std::pair{StartFailureReason(), StartFailureAdvice()}, std::pair{RuntimeErrorReason(), RuntimeErrorAdvice()}})
        if (!why.empty()) {
            LastWordsSay(why);
            LastWordsSay(advice);
            told += (told.empty() ? "" : "\n\n") + why + ".\n\n" + advice;
        }
    if (!told.empty()) ProgramTellWithoutTerminal(told);
}

// The bound host with a look-out in its Present: once a start-up check has failed, the reason
// goes where the host has room outside the PC's screen while the failure banner runs; and before
// every present, what the program shows (its phase and status line, read from its state).
HostFunctions Noting;
const HostFunctions* Chosen = nullptr;

void PresentNoting()
{
    static bool noted = false;
    if (!noted && FailedCheck != StartCheck::None && Chosen->Note) {
        noted = true;
        Chosen->Note(StartFailureReason().c_str());
    }
    ProgramView view = ProgramShows();
    NoteProgramPlace(view);
    if (Chosen->Shows) Chosen->Shows(view);
    Chosen->Present();
}

void BindNoting()
{
    Chosen = BoundHost;
    Noting = *BoundHost;
    Noting.Present = PresentNoting;
    HostBind(Noting);
}

}  // namespace

int main(int argc, char** argv)
{
    KeepStandardFilesOpen();
    const std::string dataFolder = InstalledDataFolder();
    if (int answered = AnswerInformationRequest(argc, argv, dataFolder); answered >= 0) return answered;
    MachineReset();
    DosSetDataFolder(dataFolder.c_str());
    if (int answered = AnswerReadingAidRequest(argc, argv); answered >= 0) return answered;
    // A go-to, find or --resume asked for reads the issue for the aids here, before the program
    // runs and opens it; otherwise the first aid used reads it.
    ArmGoToFromArguments(argc, argv);
    if (!ProgramHostStart()) return 1;
    // The reading aids between the program and the binding, so that a present the aids held
    // back is told what the program shows when it reaches the host.
    BindNoting();
    // The find behind the prompt the window and the terminal draw (`/`, `n`, `N`), and the
    // pager's wait, the only time the aids take a key.
    AidFinder = [](const char* text, bool backward) {
        FindAnswer a = AidFind(text, backward ? FindDirection::Backward : FindDirection::Forward);
        return AidFinderAnswer{a.Found, a.Wrapped, a.Line, a.Row, a.Column, a.Length};
    };
    AidPagerWaits = ProgramPagerWaits;
    AidBind(*BoundHost);
    std::atexit(ReportFailedStart);
    ProgramMain();
}
