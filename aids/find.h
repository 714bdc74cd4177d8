// Find in the issue: the search over the issue's lines, and the aid that moves the pager to a
// match by typing the keys a reader would.
#pragma once
#include <cstdint>
#include <string_view>

enum class FindDirection : uint8_t { Forward, Backward };
struct FindAnswer {
    bool Found;      // false: no line's shown part holds the text; nothing typed
    bool Wrapped;    // the search went past the end (forward) or the start (backward)
    int32_t Line;    // the matching line, 0-based as the status row counts
    int Row;         // the screen row (0-based, 0..23) the line shows on once the keys are read
    int Column;      // the match's first cell on that row, 0-based
    int Length;      // its cells (glyphs)
};
// The search alone: case-insensitive, over the issue's lines as --text gives them, a line
// matching when its first 79 glyphs hold the text; starts at the line after `fromLine` (forward)
// or before it (backward), wrapping once round the issue.
FindAnswer FindInIssue(std::string_view utf8Text, int32_t fromLine, FindDirection direction);
// The aid while the pager waits: searches from the current page (forward from the line below
// the page's top, backward from the line above it), types the keys (AidTypeKeys) that put the
// match on the page's third row (or as near as the first/last page allow), and answers.
FindAnswer AidFind(const char* utf8Text, FindDirection direction);
// (The same text asked again on the page a find led to goes on from that match, as n and N do.)

// The same search over `issueText` (lines as IssueAsText gives them); Row is then the row the
// line shows on with the page placed as AidFind places it.
FindAnswer FindInText(std::string_view issueText, std::string_view utf8Text, int32_t fromLine, FindDirection direction);
// The page's top line that shows `line` on the third row, or as near as the first and last page
// allow, in an issue of `lines` lines.
int32_t FindPageTop(int32_t line, int32_t lines);
// Reads the issue's lines for searching now rather than at the first find (they are kept).
void FindPrepare();
// The command line's find (--find): its match at `line` counts as where the last find left the
// pager, so that the same text again goes on from there.
void FindRemember(std::string_view utf8Text, int32_t line);
// Forgets where the last find left the pager (a new run, a test).
void FindReset();
