// The terminal's screen besides the frames: its size and the view of it, entering and leaving
// it, the notice shown while it is too small for the picture; and the pieces of sequences that
// frames are made of.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "terminal.h"
#include "terminal_sequences.h"

namespace {

// The notice's words, wrapped to the width.
std::string WrapNotice(const std::string& text, int width, int* lines)
{
    std::string wrapped, line;
    *lines = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (!word.empty()) {
            std::size_t room = line.empty() ? std::size_t(width) : std::size_t(width) - line.size() - 1;
            if (line.size() < std::size_t(width) && word.size() <= room) {
                line += (line.empty() ? "" : " ") + word;
                break;
            }
            if (line.empty()) {  // a word longer than the width is cut
                line = word.substr(0, std::size_t(width));
                word.erase(0, std::size_t(width));
            }
            wrapped += line + '\n';
            ++*lines;
            line.clear();
        }
    }
    if (!line.empty()) wrapped += line + '\n', ++*lines;
    return wrapped;
}

}  // namespace

bool TerminalFits(int cols, int rows) { return cols >= TextColumns && rows >= TerminalMinRows; }

void TerminalViewReset(TerminalView* view, int cols, int rows)
{
    std::string title = std::move(view->Title), note = std::move(view->Note);  // the terminal keeps its title across a resize
    *view = TerminalView{};
    view->Title = std::move(title);
    view->Note = std::move(note);
    view->Cols = cols;
    view->Rows = rows;
    view->ViewRows = rows >= TextRows ? TextRows : TerminalMinRows;
    view->OriginCol = std::max(0, (cols - TextColumns) / 2);
    view->OriginRow = std::max(0, (rows - view->ViewRows) / 2);
    view->CursorCol = view->CursorRow = -1;
    view->CursorShown = view->ShapeShown = -1;
    view->RegionTop = view->RegionBottom = -1;
}

void TerminalEncodeTooSmall(TerminalView* v, std::string* out)
{
    if (v->Notice) return;
    out->append("\x1b[0m\x1b[?25l\x1b[H\x1b[2J");
    char text[200];
    std::snprintf(text, sizeof text,
                  "pelvan37 needs a terminal of at least %dx%d; this one is %dx%d. Enlarge it, or press Ctrl+C to leave.",
                  TextColumns, TerminalMinRows, v->Cols, v->Rows);
    int width = std::max(1, v->Cols), rows = std::max(1, v->Rows), lines = 0;
    std::string wrapped = WrapNotice(text, width, &lines);
    // Centred, as far as it fits; what does not fit is cut at the bottom.
    int row = std::max(0, (rows - lines) / 2);
    for (std::size_t at = 0; at < wrapped.size() && row < rows; ++row) {
        std::size_t end = wrapped.find('\n', at);
        int length = static_cast<int>(end - at);
        char move[32];
        out->append(move, static_cast<std::size_t>(std::snprintf(move, sizeof move, "\x1b[%d;%dH", row + 1, (width - length) / 2 + 1)));
        out->append(wrapped, at, end - at);
        at = end + 1;
    }
    v->Valid = false;
    v->Notice = true;
    v->PenKnown = false;
    v->CursorRow = v->CursorCol = -1;
    v->CursorShown = 0;
}

std::string TerminalEnterSequence(const TerminalCaps& caps)
{
    return std::string(caps.Title ? "\x1b[22;0t" : "") + "\x1b[?1049h" + TerminalModesSequence();
}

std::string TerminalModesSequence() { return "\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J"; }

std::string TerminalLeaveSequence(const TerminalCaps& caps)
{
    // Margins, pen and wrap as a shell expects, then the main screen, and the cursor after the
    // switch (some terminals keep its state with the saved cursor); the title last.
    std::string s = "\x1b[r\x1b[0m\x1b[?7h\x1b[H\x1b[2J\x1b[?1049l";
    if (caps.CursorShape) s += "\x1b[0 q";
    s += "\x1b[?25h";
    if (caps.Title) s += "\x1b[23;0t";
    return s;
}

// Every colour and move holds numbers: formatted without printf's parsing and locking.
char* TerminalPutNumber(char* p, int n)
{
    // A frame's numbers are rows, columns and colours: three digits at most, written directly.
    if (n < 0 || n > 999) return std::to_chars(p, p + 11, n).ptr;
    if (n >= 100) *p++ = static_cast<char>('0' + n / 100);
    if (n >= 10) *p++ = static_cast<char>('0' + n / 10 % 10);
    *p++ = static_cast<char>('0' + n % 10);
    return p;
}

char* TerminalPutColour(char* p, uint32_t colour, bool background)
{
    auto put = [&p](const char* text, int n) {
        std::memcpy(p, text, std::size_t(n));
        p += n;
    };
    if (colour == TerminalDefaultColour) {
        put(background ? "49" : "39", 2);
    } else if (colour & TerminalRgb) {
        put(background ? "48;2;" : "38;2;", 5);
        p = TerminalPutNumber(p, int(colour >> 16 & 255));
        *p++ = ';';
        p = TerminalPutNumber(p, int(colour >> 8 & 255));
        *p++ = ';';
        p = TerminalPutNumber(p, int(colour & 255));
    } else if (colour < 8) {
        p = TerminalPutNumber(p, int(colour) + (background ? 40 : 30));
    } else if (colour < 16) {
        // Bright colours by their own numbers, never by bold.
        p = TerminalPutNumber(p, int(colour) - 8 + (background ? 100 : 90));
    } else {
        put(background ? "48;5;" : "38;5;", 5);
        p = TerminalPutNumber(p, int(colour));
    }
    return p;
}

void TerminalAppendNumber(std::string* out, int n)
{
    char digits[TerminalPutRoom];
    out->append(digits, static_cast<std::size_t>(TerminalPutNumber(digits, n) - digits));
}

void TerminalAppendColour(std::string* out, uint32_t colour, bool background)
{
    char bytes[TerminalPutRoom];
    out->append(bytes, static_cast<std::size_t>(TerminalPutColour(bytes, colour, background) - bytes));
}

void TerminalCsi(std::string* out, int n, char final)
{
    out->append("\x1b[");
    if (n != 1) TerminalAppendNumber(out, n);
    out->push_back(final);
}
