// The issue as text: the same lines the line index finds, in the glyphs the screen shows; and
// the one copy of it the aids read.
#include "issue_text.h"

#include <algorithm>
#include <cstring>

#include "../driver/driver.h"
#include "../pager/document_lines.h"
#include "../platform/cp437.h"
#include "../platform/dos.h"

namespace {

struct Loaded {
    bool Tried = false;  // read, given or forgotten: the first use reads it only when not
    bool Valid = false;
    std::string Text;
    int32_t Lines = 0;
    std::vector<Article> Articles;
    uint64_t Number = 0;  // which of the run's loads this is: 1 for the first
};
Loaded Issue;
uint64_t Loads = 0;

const std::vector<Article>& ShippedContents()
{
    static const std::vector<Article> shipped = [] {
        std::vector<Article> articles;
        for (int k = 0; k < ContentsCount; ++k) articles.push_back({Contents[k].Line, Contents[k].Title});
        return articles;
    }();
    return shipped;
}

}  // namespace

std::string IssueAsText(const uint8_t* bytes, std::size_t size)
{
    std::string out;
    out.reserve(size * 2);
    ForEachDocumentLine(bytes, size, [&](std::size_t start, std::size_t length) {
        AppendCp437Utf8(out, bytes + start, length);
        out.push_back('\n');
    });
    return out;
}

uint16_t ReadIssueBytes(std::string* bytes)
{
    uint32_t size = 0;
    uint16_t error = DosReadAside(DataFileName, ExpectedDataSize, bytes, &size);
    if (error == 0 && size != ExpectedDataSize) error = DosFileNotFound;
    if (error != 0) bytes->clear();
    return error;
}

bool LoadIssue()
{
    Issue.Tried = true;
    std::string bytes;
    if (ReadIssueBytes(&bytes) != 0) return false;
    UseIssue(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

void UseIssue(const uint8_t* bytes, std::size_t size)
{
    Issue.Tried = true;
    Issue.Valid = true;
    Issue.Text = IssueAsText(bytes, size);
    int32_t lines = 0;
    for (const char* at = Issue.Text.data(); (at = static_cast<const char*>(std::memchr(at, '\n', Issue.Text.data() + Issue.Text.size() - at))); ++at) ++lines;
    Issue.Lines = lines;
    Issue.Articles = ContentsOf(Issue.Text);
    Issue.Number = ++Loads;
}

void ForgetIssue()
{
    Issue = Loaded{};
    Issue.Tried = true;
    Issue.Number = ++Loads;
}

namespace {

// The issue is read when an aid first asks for it: a run that uses none reads it only through
// the pager, and starts as soon as the program does.
const Loaded& Used()
{
    if (!Issue.Tried) LoadIssue();
    return Issue;
}

}  // namespace

bool IssueLoaded() { return Used().Valid; }
const std::string& IssueText() { return Used().Text; }
uint64_t IssueNumber() { return Used().Number; }
int32_t IssueLineCount() { return Used().Valid ? Issue.Lines : DocumentLineCount; }
const std::vector<Article>& IssueContents() { return Used().Valid ? Issue.Articles : ShippedContents(); }

std::vector<Article> ContentsOf(std::string_view text)
{
    std::vector<Article> articles;
    int32_t lines = 0;
    std::vector<std::pair<int, Article>> found;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t start = 0; start < text.size(); ++lines) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // "  NN  " then the title, then " ...", more dots, blanks and the line's digits to the end.
        if (line.size() < 12 || line.substr(0, 2) != "  " || !digit(line[2]) || !digit(line[3]) || line.substr(4, 2) != "  ") continue;
        std::size_t number = line.size();
        while (number > 0 && digit(line[number - 1])) --number;
        std::size_t blanks = number;
        while (blanks > 0 && line[blanks - 1] == ' ') --blanks;
        if (number == line.size() || blanks == number) continue;
        std::size_t dots = blanks;
        while (dots > 0 && line[dots - 1] == '.') --dots;
        if (blanks - dots < 3 || dots < 8 || line[dots - 1] != ' ') continue;
        // The title runs to the blank before the dots, which can only be the last run of them.
        std::string_view title = line.substr(6, dots - 1 - 6);
        std::size_t b = title.find_first_not_of(' '), e = title.find_last_not_of(' ');
        title = b == std::string_view::npos ? std::string_view() : title.substr(b, e - b + 1);
        int32_t at = 0;
        for (std::size_t i = number; i < line.size() && at < 1000000; ++i) at = at * 10 + (line[i] - '0');
        found.push_back({(line[2] - '0') * 10 + (line[3] - '0'), {at, std::string(title)}});
    }
    for (auto& [number, article] : found) {
        if (number != static_cast<int>(articles.size()) + 1 || article.Line >= lines) break;
        articles.push_back(std::move(article));
    }
    return articles;
}
