// The issue as text: the same lines the line index finds, in the glyphs the screen shows.
#include "issue_text.h"

#include "../../platform/cp437.h"
#include "../../platform/utf8.h"

std::string IssueAsText(const uint8_t* bytes, std::size_t size)
{
    std::string out;
    out.reserve(size * 2);
    bool lineOpen = false;
    for (std::size_t i = 0; i < size && bytes[i] != 26; ++i) {
        if (bytes[i] == 13) {
            out.push_back('\n');
            lineOpen = false;
            if (i + 1 < size && bytes[i + 1] == 10) ++i;
            continue;
        }
        AppendUtf8(out, Cp437ShownAs(bytes[i]));
        lineOpen = true;
    }
    if (lineOpen) out.push_back('\n');  // a last line without its CR is a line still
    return out;
}
