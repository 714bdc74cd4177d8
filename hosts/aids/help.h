// The keys and the aids, one table: the help the window and the terminal show over the picture
// (`?` or F1 in the pager), in the order a reader needs them; --help, the manual and the README
// list the keys from it too.
#pragma once

struct HelpKey {
    const char* Keys;  // as a reader presses them, ASCII
    const char* Does;  // what they do, ASCII, at most HelpDoesWidth characters
    // What the manual says further, after Does; `literal` and *placeholder* marked, a sentence a
    // line, or "".
    const char* More;
};
constexpr int HelpKeysWidth = 13;
constexpr int HelpDoesWidth = 52;

extern const HelpKey HelpKeys[];
extern const int HelpKeyCount;
