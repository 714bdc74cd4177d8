// Going to a line or an article by typing the keys a reader would: Home or End (or nothing, from
// the page shown), then PgDn or PgUp, then Down or Up, so that the pager's status row reads the
// line asked for.
#pragma once
#include <cstdint>
#include <string>

#include "../pager/pager.h"
#include "../platform/host.h"

// The status row reads the bottom row's line, 0-based: FirstStatusLine (the pager's) on the
// first page, the last line of the issue read (IssueLineCount) on the last one.
int32_t LastStatusLine();
int32_t ClampStatusLine(int32_t line);  // into FirstStatusLine..LastStatusLine()

// Writes the keys that take the pager from any page to the one whose status row reads
// ClampStatusLine(line); returns how many that takes. Writes at most `capacity` of them, so a
// caller can ask for the count with capacity 0 first. They start with Home or End, or, when
// `fromTop` is the top line of the page the pager will be on when it reads them (>= 0, as
// ProgramSettledTop() tells), go from there when that takes fewer.
int GoToLineKeys(int32_t line, HostEvent* keys, int capacity, int32_t fromTop = -1);
// The most keys any go-to takes.
int GoToMostKeys();

// The status line that puts article `article`'s heading (1..IssueContents().size()) on the top row, or
// as near it as the last page allows; -1 for no such article.
int32_t ArticleStatusLine(int article);

enum class GoToKind : uint8_t { Line, Article };
struct GoToRequest {
    bool Valid;       // false: the value was junk and is ignored
    int32_t Line;     // the status line to go to, clamped
    std::string Note; // a one-line note for the reader when the value was ignored or changed; "" when none
};
// Reads a value given as text ("2327", "+7"...): a line as the status row counts, or an
// article number. A value that is no whole decimal number is ignored; a line out of range is
// clamped and an article out of range ignored, each with a note saying so, the value in it
// made printable and cut short (Quoted).
GoToRequest ParseGoTo(GoToKind kind, const char* text);
