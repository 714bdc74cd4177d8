// The help's table of keys.
#include "help.h"

const HelpKey HelpKeys[] = {
    {"Up Down", "one line back or on (capital H, P too)"},
    {"PgUp PgDn", "a page back or on (capital I, Q too)"},
    {"Home End", "the first or the last page (capital G, O too)"},
    {"Esc", "the farewell banner; then any key ends"},
    {"/", "find: type the text, Enter finds it; Esc closes"},
    {"n N", "the next match, the one before"},
    {"? F1", "these keys over the page; any key closes them"},
    {"Ctrl+C", "ends at once, at any time"},
    {"Ctrl+Z", "suspends, in a terminal with job control"},
    {"Alt+Enter", "full screen, in the window"},
    {"mouse", "in the window: a drag copies, the wheel scrolls"},
};
const int HelpKeyCount = static_cast<int>(sizeof HelpKeys / sizeof HelpKeys[0]);
