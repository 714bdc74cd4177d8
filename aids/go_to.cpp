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

namespace {

// The fewest keys from top line `from` to top line `to` (both 0..lastTop) by pages and then lines,
// or a page past and lines back; a step past the pager's bounds (the first page's top, the last
// page's) would stop short, so none is taken. Returns the count; writes the keys through `type`.
template <typename Type>
int Steps(int32_t from, int32_t to, int32_t lastTop, Type type, bool write)
{
    const bool down = to >= from;
    const int32_t distance = down ? to - from : from - to, pages = distance / PageRows, lines = distance % PageRows;
    const int32_t past = down ? from + (pages + 1) * PageRows : from - (pages + 1) * PageRows;
    const bool back = lines > 0 && PageRows - lines + 1 < lines && past >= 0 && past <= lastTop;
    if (write) {
        for (int32_t i = 0; i < pages + (back ? 1 : 0); ++i) type(down ? ScanPgDn : ScanPgUp);
        for (int32_t i = 0; i < (back ? PageRows - lines : lines); ++i) type(down == back ? ScanUp : ScanDown);
    }
    return pages + (back ? 1 + PageRows - lines : lines);
}

}  // namespace

int GoToLineKeys(int32_t line, HostEvent* keys, int capacity, int32_t fromTop)
{
    // From Home (top 0) or from End (the last page's top), whichever takes fewer keys: each key
    // is one redraw of the page. Either starts the same from any page, keys still unread or not;
    // from the page itself only when it is known to be the one they start on.
    const int32_t top = ClampStatusLine(line) - FirstStatusLine;
    const int32_t lastTop = LastStatusLine() - FirstStatusLine;
    int count = 0;
    auto type = [&](uint8_t scan) {
        if (count < capacity) keys[count] = {HostEventKind::Key, 0, scan};
        ++count;
    };
    const int fromHome = 1 + Steps(0, top, lastTop, type, false);
    const int fromEnd = 1 + Steps(lastTop, top, lastTop, type, false);
    const bool here = fromTop >= 0 && fromTop <= lastTop;
    if (here && Steps(fromTop, top, lastTop, type, false) < std::min(fromHome, fromEnd)) {
        Steps(fromTop, top, lastTop, type, true);
    } else if (fromEnd < fromHome) {
        type(ScanEnd);
        Steps(lastTop, top, lastTop, type, true);
    } else {
        type(ScanHome);
        Steps(0, top, lastTop, type, true);
    }
    return count;
}

// Home, a page short of the last page's top, and the most lines: no go-to takes more (from the
// page itself, only when that takes fewer).
int GoToMostKeys() { return 1 + (LastStatusLine() - FirstStatusLine) / PageRows + PageRows; }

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
