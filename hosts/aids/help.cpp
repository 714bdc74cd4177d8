// The help's table of keys.
#include "help.h"

const HelpKey HelpKeys[] = {
    {"Up Down", "one line back or on (capital H, P too)",
     "Each notch of the mouse wheel in the window does the same.\n"
     "The capital letters act like the keys because their codes are those keys' scan codes, as on "
     "the PC; the small letters do nothing."},
    {"PgUp PgDn", "a page back or on (capital I, Q too)", ""},
    {"Home End", "the first or the last page (capital G, O too)", ""},
    {"Esc", "the farewell banner; then any key ends", ""},
    {"/", "find: type the text, Enter finds it; Esc closes",
     "The prompt is on the bottom row; the page goes to the next line that holds the text "
     "(without regard to case, in the part of the line the page shows), the line on the third "
     "row and the match marked."},
    {"n N", "the next match, the one before", "Both go on round the issue's end or start."},
    {"? F1", "these keys over the page; any key closes them", ""},
    {"Ctrl+C", "ends at once, at any time",
     "It is the PC's Ctrl-Break: the program writes ^C and ends with exit status 255.\n"
     "In the window, Ctrl+Break does the same, and closing the window does too."},
    {"Ctrl+Z", "suspends, in a terminal with job control", "`fg` brings it back."},
    {"Alt+Enter", "full screen, in the window", ""},
    {"Mouse", "in the window: a drag copies, the wheel scrolls",
     "A drag with the left button over the text selects whole cells, shown inverted, and copies "
     "their text to the clipboard and the primary selection; a click clears it.\n"
     "In a terminal, the terminal's own selection copies."},
};
const int HelpKeyCount = static_cast<int>(sizeof HelpKeys / sizeof HelpKeys[0]);
