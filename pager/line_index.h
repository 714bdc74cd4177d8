// The line index: where every line of the document starts, built once in one pass.
#pragma once
#include <cstdint>

#include "text_reader.h"

constexpr int32_t MaxDocumentSize = 750000;
constexpr int32_t LineStartCapacity = 15001;

// The reasons the document is refused, as the refusal's fourth row says them.
constexpr char TooLargeRefusal[] = "File Size Larger Than 750,000";
constexpr char TooManyLinesRefusal[] = "File Has More Than 15,001 Lines";

extern int32_t LineCount;  // -1 before the build, then the number of lines
extern int32_t LineStart[LineStartCapacity];

// True when the document may be shown; false after the refusal text has been written.
bool CheckDocumentSize(TextReader& reader);
// Fills LineStart and sets LineCount: an entry for each line, then the end of the document in
// the PageRows entries after them (all a page reads past the last line). False after the refusal
// text has been written, when the document has more lines than the table holds.
bool BuildLineIndex(TextReader& reader);
