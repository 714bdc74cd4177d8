// The contents: each article's title and the line of its heading, as the issue's own
// contents page lists them (generated at build time from the data file by tools/make-contents.py).
#pragma once
#include <cstdint>

struct ContentsEntry {
    int32_t Line;       // the heading's line, 0-based, as the pager's status row counts
    const char* Title;  // UTF-8
};

extern const ContentsEntry Contents[];  // article k (1-based) is Contents[k - 1]
extern const int ContentsCount;
extern const int32_t DocumentLineCount;  // lines of the document, as the line index counts them
