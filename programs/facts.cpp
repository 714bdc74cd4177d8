// The tables of what pelvan37 tells its users.
#include "facts.h"

#include "../platform/dos.h"

namespace {

constexpr OptionFact Options[] = {
    {"--line", "", "N", OptionForm::Place,
     "once the title has ended, shows the page whose status row reads *N* (the line on its "
     "bottom row)",
     "Lines are counted from 0, as the status row counts them.\n"
     "The program types Home, then as many Page Down and Down as that takes, into the PC's "
     "keyboard at once, and shows only the page they lead to.\n"
     "A line of the first page shows the first page; a line past either end of the issue is "
     "taken to that end, and a value that is not a number is ignored, each with a line on "
     "standard error.\n"
     "Nothing is typed when the key that ends the title is Esc."},
    {"--article", "", "K", OptionForm::Place,
     "the same, with article *K*'s heading on the top row (1 for the first article of "
     "`--contents`)",
     ""},
    {"--find", "", "TEXT", OptionForm::Place,
     "the same, with the first line that holds *TEXT* on the third row (in any case, in the "
     "first 79 characters of a line, the part the page shows)",
     "Box and block characters are found as the characters `--text` prints.\n"
     "When no line holds it, the reader starts at the first page and says so on standard error "
     "after the run."},
    {"--resume", "", "", OptionForm::Adds,
     "opens at the page the last `--resume` run ended on, and stores the page this run ends on "
     "in *$XDG_STATE_HOME/pelvan37/place* (by default *~/.local/state/pelvan37/place*); without "
     "it nothing is read or stored",
     "A place stored for an issue of another size, or a file that cannot be read or is no stored "
     "place, is ignored with one line on standard error.\n"
     "A place given with `--line`, `--article` or `--find` wins over the stored one."},
    {"--contents", "", "", OptionForm::Answers,
     "prints each article's number (the one `--article` takes), the line of its heading and "
     "its title, and ends",
     "The contents are read from the issue found, as a run finds it; without one, those of the "
     "issue this program was built with."},
    {"--text", "", "", OptionForm::Answers,
     "prints the whole issue as UTF-8 text, each line whole, and ends (to page through it: "
     "`pelvan37 --text | less`)",
     "The data file is found and checked as a run does: when the check fails, the same line on "
     "standard error and exit status 1; an issue of more lines than the page takes (15,001) is "
     "refused with the page's reason.\n"
     "With standard output closed it says so and ends with 1."},
    {"--help", "-h", "", OptionForm::Answers,
     "prints the usage, the keys, the options, the settings, the data folder and the exit "
     "statuses, and ends", ""},
    {"--version", "", "", OptionForm::Answers, "prints the version, and ends", ""},
};

}  // namespace

const OptionFact OtherArguments = {"", "", "", OptionForm::Adds,
                                   "any other argument is ignored, as the original ignored its arguments",
                                   "One line on standard error names them after the run."};

namespace {

constexpr SettingFact Settings[] = {
    {"PELVAN37_HOST", "window|terminal", "forces one host",
     "The window must then start; the terminal is used even when a display is reachable."},
    {"COLORTERM", "truecolor|24bit",
     "in a terminal, the exact VGA colours (otherwise 16 for text, the nearest of 256 for the "
     "banners)",
     "The bright ones of the 16 ANSI colours are sent as 90-97."},
    {"PELVAN37_BLOCKS", "1",
     "in a terminal, the banners in half blocks instead of braille (`TERM=linux` does so by "
     "itself)",
     ""},
    {"PELVAN37_STATS", "*FILE*",
     "for measuring: at exit the host appends its figures (the terminal's frames and bytes sent, "
     "the window's retraces and presents) and each banner's step rate to *FILE*",
     ""},
};

constexpr ExitFact Exits[] = {
    {"0", "after the farewell banner", "", false},
    {"1", "a start-up check failed, the issue was refused, or neither a display nor a terminal "
          "was there to show the reader",
     "The start-up checks fail on a data file missing or of the wrong size, or an altered "
     "executable; an issue larger than 750,000 bytes or longer than 15,001 lines is refused; "
     "the reader needs a display or a terminal.",
     false},
    {"255", "after Ctrl+C (the PC's Ctrl-Break) or closing the window", "", false},
    {"128+*N*", "ended by signal *N* (143 for SIGTERM, as the shell shows it), the terminal "
                "given back first",
     "", false},
    {"other", "a run-time error: the DOS error number of the file operation that failed, after "
              "its message on standard output",
     "The message reads \"Runtime error *NNN* at *SSSS*:*OOOO*.\", *NNN* being the status.", true},
};

constexpr DosErrorFact DosErrors[] = {
    {DosFileNotFound, "file not found", ""},
    {DosPathNotFound, "path not found", "a link loop, a name too long"},
    {DosTooManyOpenFiles, "too many open files", ""},
    {DosAccessDenied, "access denied", "also a directory, a FIFO or a device in the file's place"},
    {DosInvalidHandle, "invalid handle", ""},
    {DosNotEnoughMemory, "insufficient memory", ""},
    {DosSeekError, "seek error", ""},
    {104, "file not open for input", "the reader's own code"},
    {DosDriveNotReady, "drive not ready", "a device or network file system gone"},
    {DosUnknownMedia, "unknown media", ""},
    {DosReadFault, "read fault", "an input/output error"},
    {DosGeneralFailure, "general failure", "any other error"},
};

}  // namespace

std::span<const OptionFact> OptionFacts() { return Options; }
std::span<const SettingFact> SettingFacts() { return Settings; }
std::span<const ExitFact> ExitFacts() { return Exits; }
std::span<const DosErrorFact> DosErrorFacts() { return DosErrors; }
