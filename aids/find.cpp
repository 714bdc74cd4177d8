// Find: the issue's lines folded once to lower case, searched in their shown part, and the keys
// that bring a match onto the page.
#include "find.h"

#include <algorithm>
#include <string>
#include <vector>

#include "../hosts/aids/typed_keys.h"
#include "../pager/pager.h"
#include "../platform/utf8.h"
#include "go_to.h"
#include "issue_text.h"
#include "program_view.h"

namespace {

constexpr int ShownGlyphs = LineColumns;  // the codes of a line the page shows
constexpr int MatchRow = 2;      // a match goes on the third row, two lines of context above it

// Lower case for every letter the code page shows in both cases: ASCII, the Latin-1 capitals
// and the Greek ones (a fold of one character to one, so a match keeps its cells).
uint32_t Folded(uint32_t c)
{
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    return c;
}

// The text's characters, folded; a malformed byte is a character that matches nothing.
std::vector<uint32_t> FoldedScalars(std::string_view text, std::size_t most)
{
    std::vector<uint32_t> out;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    for (std::size_t i = 0; i < text.size() && out.size() < most;) {
        Utf8Step step = DecodeUtf8(s + i, text.size() - i);
        out.push_back(step.Status == Utf8Status::Scalar ? Folded(step.Scalar) : 0xFFFFFFFFu);
        i += step.Length;
    }
    return out;
}

// Each line's shown part, folded: kept for the last text searched (the issue's, in a run).
struct FoldedIssue {
    std::string Text;
    std::vector<std::vector<uint32_t>> Lines;
};

const FoldedIssue& Fold(std::string_view text)
{
    static FoldedIssue cache;
    if (!cache.Lines.empty() && cache.Text == text) return cache;
    cache.Text.assign(text);
    cache.Lines.clear();
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        cache.Lines.push_back(FoldedScalars(text.substr(start, end - start), ShownGlyphs));
        start = end + 1;
    }
    return cache;
}

int MatchAt(const std::vector<uint32_t>& line, const std::vector<uint32_t>& needle)
{
    auto at = std::search(line.begin(), line.end(), needle.begin(), needle.end());
    return at == line.end() ? -1 : static_cast<int>(at - line.begin());
}

int32_t LastMatch = -1;  // the line the last find put on the page, the page's top then, its text
int32_t LastTop = -1;
std::vector<uint32_t> LastText;  // folded

}  // namespace

int32_t FindPageTop(int32_t line, int32_t lines) { return std::clamp(line - MatchRow, 0, std::max(0, lines - PageRows)); }

FindAnswer FindInText(std::string_view issueText, std::string_view utf8Text, int32_t fromLine, FindDirection direction)
{
    FindAnswer none{false, false, -1, 0, 0, 0};
    std::vector<uint32_t> needle = FoldedScalars(utf8Text, ShownGlyphs + 1);
    if (needle.empty() || needle.size() > ShownGlyphs) return none;
    const FoldedIssue& issue = Fold(issueText);
    const auto count = static_cast<int32_t>(issue.Lines.size());
    const bool forward = direction == FindDirection::Forward;
    for (int32_t k = 1; k <= count; ++k) {
        int64_t at = forward ? int64_t(fromLine) + k : int64_t(fromLine) - k;
        auto line = static_cast<int32_t>(((at % count) + count) % count);
        int column = MatchAt(issue.Lines[static_cast<std::size_t>(line)], needle);
        if (column < 0) continue;
        bool wrapped = forward ? line <= fromLine : line >= fromLine;
        return {true, wrapped, line, line - FindPageTop(line, count), column, static_cast<int>(needle.size())};
    }
    return none;
}

FindAnswer FindInIssue(std::string_view utf8Text, int32_t fromLine, FindDirection direction)
{
    return FindInText(IssueText(), utf8Text, fromLine, direction);
}

FindAnswer AidFind(const char* utf8Text, FindDirection direction)
{
    if (utf8Text == nullptr || !ProgramPagerWaits()) return {false, false, -1, 0, 0, 0};
    // The page is the one the last find led to while the reader has not moved since (or its keys
    // are still being read); the same text again goes on from its match there, a new text from
    // the page's top.
    bool stayed = LastMatch >= 0 && (AidHoldsDrawing() || TopLine == LastTop);
    int32_t now = stayed ? LastTop : TopLine;
    const std::vector<uint32_t> text = FoldedScalars(utf8Text, ShownGlyphs + 1);
    bool again = stayed && LastText == text;
    FindAnswer answer = FindInIssue(utf8Text, again ? LastMatch : now, direction);
    if (!answer.Found) return answer;
    int32_t top = FindPageTop(answer.Line, IssueLineCount());
    LastMatch = answer.Line;
    LastTop = top;
    LastText = text;
    if (top == now) return answer;
    std::vector<HostEvent> keys(static_cast<std::size_t>(GoToMostKeys()));
    int count = GoToLineKeys(top + FirstStatusLine, keys.data(), static_cast<int>(keys.size()));
    AidTypeKeys(keys.data(), count);
    return answer;
}

void FindPrepare() { Fold(IssueText()); }

void FindRemember(std::string_view utf8Text, int32_t line)
{
    LastMatch = line;
    LastTop = FindPageTop(line, IssueLineCount());
    LastText = FoldedScalars(utf8Text, ShownGlyphs + 1);
}

void FindReset()
{
    LastMatch = -1;
    LastTop = -1;
    LastText.clear();
}
