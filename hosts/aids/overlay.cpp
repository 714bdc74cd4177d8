// The find prompt, the mark, the notes and the help, as the host draws them over its picture,
// and the keys they take: only keys the pager ignores, only while it waits for one.
#include "overlay.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../../platform/cp437.h"
#include "../../platform/pc_keys.h"
#include "../../platform/test_bounds.h"
#include "../../platform/utf8.h"
#include "help.h"

AidFinderAnswer (*AidFinder)(const char* utf8Text, bool backward) = nullptr;
bool (*AidPagerWaits)() = nullptr;

namespace {

constexpr uint8_t PromptColours = 0x70;  // black on grey, apart from the pager's own rows
constexpr uint8_t BoxColours = 0x17, BoxFrameColours = 0x1F, BoxKeyColours = 0x1E;
constexpr char FindFirstNote[] = "Press / to find first";

enum class Up : uint8_t { Nothing, Prompt, Help };

Up Open = Up::Nothing;
AidPrompt Prompt{};
std::vector<uint8_t> LastFind;  // the text found last, for n and N
std::vector<uint8_t> Note;      // shown in the prompt row until NoteDue, and in the title
int64_t NoteDue = HostForever;
int MarkRow = 0, MarkColumn = 0, MarkLength = 0;
HostOverlay Overlay{};

std::string Utf8Of(const std::vector<uint8_t>& codes)
{
    std::string text;
    for (uint8_t code : codes) AppendUtf8(text, Cp437ShownAs(code));
    return text;
}

void Append(std::vector<uint8_t>* codes, const char* ascii) { codes->insert(codes->end(), ascii, ascii + std::strlen(ascii)); }

// Writes ascii text at (row, column) of the box, at most `width` cells.
void BoxText(int row, int column, const char* text, int width, uint8_t colours)
{
    for (int i = 0; i < width && text[i] && column + i < TextColumns; ++i)
        Overlay.Box[row][column + i] = {static_cast<uint8_t>(text[i]), colours};
}

// The help: a double frame with the table of keys inside, centred over the 24 rows every
// terminal shows.
void LayHelp()
{
    constexpr int Width = 2 + HelpKeysWidth + HelpDoesWidth + 2 + 2;
    const int height = HelpKeyCount + 6;
    const int top = std::max(0, (TextRows - 1 - height) / 2), left = (TextColumns - Width) / 2;
    Overlay.BoxTop = static_cast<int8_t>(top);
    Overlay.BoxLeft = static_cast<int8_t>(left);
    Overlay.BoxHeight = static_cast<int8_t>(height);
    Overlay.BoxWidth = static_cast<int8_t>(Width);
    for (int r = top; r < top + height; ++r)
        for (int c = left; c < left + Width; ++c) {
            bool topEdge = r == top, bottomEdge = r == top + height - 1;
            bool leftEdge = c == left, rightEdge = c == left + Width - 1;
            uint8_t glyph = 0x20;
            if ((topEdge || bottomEdge) && (leftEdge || rightEdge))
                glyph = topEdge ? (leftEdge ? 0xC9 : 0xBB) : (leftEdge ? 0xC8 : 0xBC);  // corners
            else if (topEdge || bottomEdge) glyph = 0xCD;
            else if (leftEdge || rightEdge) glyph = 0xBA;
            Overlay.Box[r][c] = {glyph, glyph == 0x20 ? BoxColours : BoxFrameColours};
        }
    constexpr char Title[] = " Keys and reading aids ";
    BoxText(top, left + (Width - int(sizeof Title - 1)) / 2, Title, Width, BoxFrameColours);
    for (int k = 0; k < HelpKeyCount; ++k) {
        BoxText(top + 2 + k, left + 3, HelpKeys[k].Keys, HelpKeysWidth, BoxKeyColours);
        BoxText(top + 2 + k, left + 3 + HelpKeysWidth, HelpKeys[k].Does, HelpDoesWidth, BoxColours);
    }
    constexpr char Footer[] = "Any key closes this help.";
    BoxText(top + height - 3, left + (Width - int(sizeof Footer - 1)) / 2, Footer, Width, BoxFrameColours);
}

// The prompt row: `lead` then `codes`, the cursor after them when it is the prompt's.
void LayPromptRow(const char* lead, const std::vector<uint8_t>& codes, bool cursor)
{
    Overlay.PromptShown = true;
    for (TextCell& cell : Overlay.Prompt) cell = {0x20, PromptColours};
    std::vector<uint8_t> row;
    Append(&row, lead);
    row.insert(row.end(), codes.begin(), codes.end());
    int length = std::min<int>(static_cast<int>(row.size()), TextColumns - 1);
    for (int c = 0; c < length; ++c) Overlay.Prompt[c].Char = row[static_cast<std::size_t>(c)];
    Overlay.PromptCursor = static_cast<int8_t>(cursor ? length : -1);
}

// Hands the host what is up now.
void Show(const HostFunctions& host)
{
    Overlay = HostOverlay{};
    if (Open == Up::Prompt) {
        LayPromptRow("/", std::vector<uint8_t>(Prompt.Text, Prompt.Text + Prompt.Length), true);
    } else if (!Note.empty()) {
        LayPromptRow(" ", Note, false);
    }
    if (Open == Up::Help) LayHelp();
    if (Open == Up::Nothing && MarkLength > 0) {
        Overlay.MarkRow = static_cast<int8_t>(MarkRow);
        Overlay.MarkColumn = static_cast<int8_t>(MarkColumn);
        Overlay.MarkLength = static_cast<int8_t>(MarkLength);
    }
    if (host.Overlay) host.Overlay(HostOverlayEmpty(Overlay) ? nullptr : &Overlay);
}

void SetNote(const HostFunctions& host, std::vector<uint8_t> note)
{
    Note = std::move(note);
    NoteDue = host.Now() + AidNoteLastsNs();
    if (host.Note) host.Note(Utf8Of(Note).c_str());
}

// The mark and the note go with the next key; false when neither was up.
bool ClearMarkAndNote(const HostFunctions& host)
{
    bool was = MarkLength > 0 || !Note.empty();
    if (!Note.empty() && host.Note) host.Note("");
    MarkLength = 0;
    Note.clear();
    NoteDue = HostForever;
    return was;
}

void Find(const HostFunctions& host, bool backward)
{
    AidFinderAnswer answer = AidFinder(Utf8Of(LastFind).c_str(), backward);
    std::vector<uint8_t> note;
    if (!answer.Found) {
        Append(&note, "Not found: ");
        note.insert(note.end(), LastFind.begin(), LastFind.end());
    } else {
        MarkRow = std::clamp(answer.Row, 0, TextRows - 2);
        MarkColumn = std::clamp(answer.Column, 0, TextColumns - 1);
        MarkLength = std::clamp(answer.Length, 0, TextColumns - MarkColumn);
        if (answer.Wrapped) Append(&note, backward ? "Wrapped past the start" : "Wrapped past the end");
    }
    if (!note.empty()) SetNote(host, std::move(note));
}

}  // namespace

AidPromptDoes AidPromptKey(AidPrompt* prompt, const HostEvent& key)
{
    if (key.Kind != HostEventKind::Key) return AidPromptDoes::Edits;
    if (key.Char == PcKeys::Esc.Char) return AidPromptDoes::Closes;
    if (key.Char == PcKeys::Enter.Char) return prompt->Length > 0 ? AidPromptDoes::Finds : AidPromptDoes::Closes;
    if (key.Char == PcKeys::Backspace.Char) {
        if (prompt->Length == 0) return AidPromptDoes::Closes;
        --prompt->Length;
        return AidPromptDoes::Edits;
    }
    // Every glyph from the space up may be searched for; control codes and keys without a
    // character (arrows, F-keys) do nothing here.
    if (key.Char >= 0x20 && prompt->Length < AidPromptMost) prompt->Text[prompt->Length++] = key.Char;
    return AidPromptDoes::Edits;
}

bool AidOverlayTakes(const HostFunctions& host, const HostEvent& key, bool keysUnread)
{
    bool waits = AidPagerWaits && AidPagerWaits();
    if (key.Kind == HostEventKind::Break || (Open != Up::Nothing && !waits)) {
        bool was = Open != Up::Nothing;
        Open = Up::Nothing;
        if (ClearMarkAndNote(host) || was) Show(host);
        return false;
    }
    if (Open == Up::Help) {
        Open = Up::Nothing;
        Show(host);
        return true;
    }
    if (Open == Up::Prompt) {
        switch (AidPromptKey(&Prompt, key)) {
        case AidPromptDoes::Edits: break;
        case AidPromptDoes::Closes: Open = Up::Nothing; break;
        case AidPromptDoes::Finds:
            Open = Up::Nothing;
            LastFind.assign(Prompt.Text, Prompt.Text + Prompt.Length);
            Find(host, false);
            break;
        }
        Show(host);
        return true;
    }
    bool changed = ClearMarkAndNote(host);
    // Only a key the pager would wait for: not one behind keys it has still to read.
    bool ours = !keysUnread && AidOverlayWants(key);
    if (ours) {
        if (key.Char == '/') {
            Open = Up::Prompt;
            Prompt.Length = 0;
        } else if (key.Char == '?' || key.Char == 0) {
            Open = Up::Help;
        } else {
            if (LastFind.empty()) {
                std::vector<uint8_t> note;
                Append(&note, FindFirstNote);
                SetNote(host, std::move(note));
            } else {
                Find(host, key.Char == 'N');
            }
        }
    }
    if (changed || ours) Show(host);
    return ours;
}

bool AidOverlayWants(const HostEvent& key)
{
    if (key.Kind != HostEventKind::Key || Open != Up::Nothing || !AidPagerWaits || !AidPagerWaits()) return false;
    if (key.Char == '?' || (key.Char == 0 && key.Scan == ScanF1)) return true;
    return AidFinder && (key.Char == '/' || key.Char == 'n' || key.Char == 'N');
}

int64_t AidOverlayDueAt() { return NoteDue; }

int64_t AidNoteLastsNs()
{
    static const int64_t lasts = TestBoundMs("PELVAN37_TEST_NOTE_MS", AidNoteNs / 1000000) * 1000000;
    return lasts;
}

void AidOverlayTick(const HostFunctions& host, int64_t now)
{
    if (Note.empty() || now < NoteDue) return;
    if (host.Note) host.Note("");
    Note.clear();
    NoteDue = HostForever;
    Show(host);
}

const HostOverlay& AidOverlayNow() { return Overlay; }

void AidOverlayRemember(const char* utf8Text)
{
    std::vector<uint8_t> codes;
    const auto* at = reinterpret_cast<const uint8_t*>(utf8Text);
    for (std::size_t left = std::strlen(utf8Text); left > 0;) {
        Utf8Step step = DecodeUtf8(at, left);
        uint8_t code = 0;
        if (step.Status != Utf8Status::Scalar || !Cp437FromUnicode(step.Scalar, &code)) return;
        codes.push_back(code);
        at += step.Length;
        left -= step.Length;
    }
    LastFind = codes;
}

void AidOverlayReset()
{
    Open = Up::Nothing;
    Prompt = {};
    LastFind.clear();
    Note.clear();
    NoteDue = HostForever;
    MarkLength = 0;
    Overlay = HostOverlay{};
}
