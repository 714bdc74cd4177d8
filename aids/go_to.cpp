// Going to a line or an article: the keys the pager needs, and the values a reader may give.
#include "go_to.h"

#include <algorithm>

#include "../platform/pc_keys.h"
#include "../runtime/said.h"
#include "issue_text.h"

namespace {

// A whole decimal number, an optional sign before it; values beyond ±10^12 stop growing (they
// are out of every range anyway).
bool ParseWhole(const char* text, int64_t* value)
{
    if (text == nullptr) return false;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (*text == '\0') return false;
    int64_t n = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
        n = std::min<int64_t>(n * 10 + (*text - '0'), 1000000000000LL);
    }
    *value = negative ? -n : n;
    return true;
}

}  // namespace

int32_t LastStatusLine() { return std::max(FirstStatusLine, IssueLineCount() - 1); }

int32_t ClampStatusLine(int32_t line) { return std::clamp(line, FirstStatusLine, LastStatusLine()); }

int GoToLineKeys(int32_t line, HostEvent* keys, int capacity)
{
    // From Home the page's top line is 0; each PgDn adds a page and each Down a line, and none
    // of them reaches the pager's bound at the last page before the target does.
    int32_t top = ClampStatusLine(line) - FirstStatusLine;
    int count = 0;
    auto type = [&](uint8_t scan) {
        if (count < capacity) keys[count] = {HostEventKind::Key, 0, scan};
        ++count;
    };
    type(ScanHome);
    for (int32_t i = 0; i < top / PageRows; ++i) type(ScanPgDn);
    for (int32_t i = 0; i < top % PageRows; ++i) type(ScanDown);
    return count;
}

int GoToMostKeys() { return GoToLineKeys(LastStatusLine(), nullptr, 0); }

int32_t ArticleStatusLine(int article)
{
    const std::vector<Article>& contents = IssueContents();
    if (article < 1 || article > static_cast<int>(contents.size())) return -1;
    // The contents page numbers a heading's middle line: the stripe above it goes on the top row
    // too, so the whole heading shows.
    return ClampStatusLine(contents[static_cast<std::size_t>(article - 1)].Line - 1 + FirstStatusLine);
}

GoToRequest ParseGoTo(GoToKind kind, const char* text)
{
    const std::string given = Quoted(text ? text : "", 0);
    const bool article = kind == GoToKind::Article;
    const int articles = static_cast<int>(IssueContents().size());
    const std::string range = article ? "articles 1 to " + std::to_string(articles) : "lines 0 to " + Grouped(LastStatusLine());
    const std::string number = article ? "an article number" : "a line number";
    int64_t value = 0;
    // An option given last, with nothing after it, is told what it lacks rather than shown ''.
    if (given.empty()) return {false, 0, "needs " + number + " (" + range + "); ignored"};
    if (!ParseWhole(text, &value)) return {false, 0, Quoted(text, '\'') + " is not " + number + " (" + range + "); ignored"};
    if (article) {
        if (value < 1 || value > articles) return {false, 0, "there is no article " + given + " (" + range + "); ignored"};
        return {true, ArticleStatusLine(static_cast<int>(value)), ""};
    }
    if (value < 0) return {true, FirstStatusLine, "line " + given + " is before the first line (" + range + "); going to the first page"};
    if (value > LastStatusLine())
        return {true, LastStatusLine(), "line " + given + " is past the last line (" + range + "); going to the last page"};
    // A line of the first page is on it already: the status row cannot read less than 23.
    return {true, ClampStatusLine(static_cast<int32_t>(value)), ""};
}
