// Find: the issue's lines folded once to lower case, searched in their shown part, and the keys
// that bring a match onto the page.
#include "find.h"

#include <algorithm>
#include <array>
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

// Which pairs of neighbouring codes a line holds, a bit for each of 256 kinds of pair: a line
// without all of a text's pairs cannot hold it, and is passed over without being read.
using Pairs = std::array<uint64_t, 4>;
void AddPairs(Pairs* pairs, const uint32_t* codes, std::size_t count)
{
    for (std::size_t i = 1; i < count; ++i) {
        uint32_t kind = (codes[i - 1] * 31 + codes[i]) & 255;
        (*pairs)[kind >> 6] |= uint64_t(1) << (kind & 63);
    }
}

// Each line's shown part, folded, the lines one after another: kept for the last text searched,
// known by the issue's number when it is the issue's (comparing the whole text would cost as
// much as the search), else by the text itself.
struct FoldedLines {
    uint64_t Issue = 0;  // IssueNumber() of the issue folded; 0 when a text given was
    std::string Text;    // that text
    std::vector<uint32_t> Codes;
    std::vector<uint32_t> Starts;  // line k's codes start at Starts[k]; the last entry ends them
    std::vector<Pairs> LinePairs;
    int32_t Count() const { return static_cast<int32_t>(Starts.size()) - 1; }
};
FoldedLines Searched;

void FoldLines(std::string_view text)
{
    Searched.Codes.clear();
    Searched.Starts.assign(1, 0);
    Searched.LinePairs.clear();
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::vector<uint32_t> line = FoldedScalars(text.substr(start, end - start), ShownGlyphs);
        Searched.Codes.insert(Searched.Codes.end(), line.begin(), line.end());
        Searched.Starts.push_back(static_cast<uint32_t>(Searched.Codes.size()));
        AddPairs(&Searched.LinePairs.emplace_back(), line.data(), line.size());
        start = end + 1;
    }
}

const FoldedLines& FoldText(std::string_view text)
{
    if (Searched.Issue != 0 || Searched.Starts.empty() || Searched.Text != text) {
        FoldLines(text);
        Searched.Issue = 0;
        Searched.Text.assign(text);
    }
    return Searched;
}

const FoldedLines& FoldIssue()
{
    const std::string& text = IssueText();
    if (Searched.Issue != IssueNumber() || Searched.Starts.empty()) {
        FoldLines(text);
        Searched.Issue = IssueNumber();
        Searched.Text.clear();
    }
    return Searched;
}

// The first column of line `line` that holds `needle`, or -1.
int MatchAt(const FoldedLines& lines, int32_t line, const std::vector<uint32_t>& needle)
{
    const uint32_t* begin = lines.Codes.data() + lines.Starts[static_cast<std::size_t>(line)];
    const uint32_t* end = lines.Codes.data() + lines.Starts[static_cast<std::size_t>(line) + 1];
    const uint32_t* at = std::search(begin, end, needle.begin(), needle.end());
    return at == end ? -1 : static_cast<int>(at - begin);
}

FindAnswer FindIn(const FoldedLines& lines, const std::vector<uint32_t>& needle, int32_t fromLine, FindDirection direction)
{
    FindAnswer none{false, false, -1, 0, 0, 0};
    if (needle.empty() || needle.size() > ShownGlyphs) return none;
    const int32_t count = lines.Count();
    const bool forward = direction == FindDirection::Forward;
    Pairs wanted{};
    AddPairs(&wanted, needle.data(), needle.size());
    for (int32_t k = 1; k <= count; ++k) {
        int64_t at = forward ? int64_t(fromLine) + k : int64_t(fromLine) - k;
        auto line = static_cast<int32_t>(((at % count) + count) % count);
        const Pairs& held = lines.LinePairs[static_cast<std::size_t>(line)];
        if ((held[0] & wanted[0]) != wanted[0] || (held[1] & wanted[1]) != wanted[1] || (held[2] & wanted[2]) != wanted[2] ||
            (held[3] & wanted[3]) != wanted[3])
            continue;
        int column = MatchAt(lines, line, needle);
        if (column < 0) continue;
        bool wrapped = forward ? line <= fromLine : line >= fromLine;
        return {true, wrapped, line, line - FindPageTop(line, count), column, static_cast<int>(needle.size())};
    }
    return none;
}

int32_t LastMatch = -1;  // the line the last find put on the page, the page's top then, its text
int32_t LastTop = -1;
std::vector<uint32_t> LastText;  // folded

}  // namespace

int32_t FindPageTop(int32_t line, int32_t lines) { return std::clamp(line - MatchRow, 0, std::max(0, lines - PageRows)); }

FindAnswer FindInText(std::string_view issueText, std::string_view utf8Text, int32_t fromLine, FindDirection direction)
{
    return FindIn(FoldText(issueText), FoldedScalars(utf8Text, ShownGlyphs + 1), fromLine, direction);
}

FindAnswer FindInIssue(std::string_view utf8Text, int32_t fromLine, FindDirection direction)
{
    return FindIn(FoldIssue(), FoldedScalars(utf8Text, ShownGlyphs + 1), fromLine, direction);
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
    FindAnswer answer = FindIn(FoldIssue(), text, again ? LastMatch : now, direction);
    if (!answer.Found) return answer;
    int32_t top = FindPageTop(answer.Line, IssueLineCount());
    LastMatch = answer.Line;
    LastTop = top;
    LastText = text;
    if (top == now) return answer;
    std::vector<HostEvent> keys(static_cast<std::size_t>(GoToMostKeys()));
    int count = GoToLineKeys(top + FirstStatusLine, keys.data(), static_cast<int>(keys.size()), ProgramSettledTop());
    AidTypeKeys(keys.data(), count);
    return answer;
}

void FindPrepare() { FoldIssue(); }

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
