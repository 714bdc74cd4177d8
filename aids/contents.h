// The contents: each article's title and the line of its heading, as the issue's own
// contents page lists them. The shipped issue's table is generated at build time by
// tools/make-contents.py; the issue a run reads is read the same way at run time (ContentsOf).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ContentsEntry {
    int32_t Line;       // the heading's line, 0-based, as the pager's status row counts
    const char* Title;  // UTF-8
};

// The shipped issue's, from the build.
extern const ContentsEntry Contents[];  // article k (1-based) is Contents[k - 1]
extern const int ContentsCount;
extern const int32_t DocumentLineCount;  // lines of the document, as the line index counts them

struct Article {
    int32_t Line;
    std::string Title;
};
// The articles the contents page of `utf8Text` (the issue as IssueAsText gives it) lists: each
// line that reads "  NN  Title ...   LINE" (three dots or more), numbered 01, 02... in order;
// the list stops at an entry out of order or naming a line past the end.
std::vector<Article> ContentsOf(std::string_view utf8Text);
