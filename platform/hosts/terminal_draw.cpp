// The terminal host's frame encoder: the few ECMA-48 and xterm sequences that turn what the
// terminal shows into the emulated screen, sending only the cells that changed.
#include <algorithm>
#include <cstdio>

#include "../utf8.h"
#include "terminal.h"

namespace {

// Lies above the last Unicode code point, so a forgotten cell differs from a wanted character
// whatever its colours and is sent again.
constexpr uint32_t UnknownGlyph = 0xFFFFFFFF;  // a cell whose content the host does not know
constexpr int ScrollOverheadCells = 12;        // a scroll's bytes, in cells' worth
// Stands in PenFg when a reset pen was set for a cell that takes any foreground. The next cell
// that asks for a real colour then differs from it and sends that colour.
constexpr uint32_t DefaultFg = 0xFFFFFFFE;     // the pen's foreground after SGR 0

// The terminal shows the wanted cell; a banner's blank takes any foreground.
bool SameLook(const TerminalCell& want, const TerminalCell& shown)
{
    if (want.Glyph != shown.Glyph || want.Bg != shown.Bg || want.Blink != shown.Blink) return false;
    return want.Fg == TerminalAnyFg || want.Fg == shown.Fg;
}

// Equal hashes only nominate a pair of rows: ScrollRows confirms the pair with DifferentCells, so
// a collision costs time and never moves a wrong row.
uint64_t RowHash(const TerminalCell* row)
{
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
    for (int c = 0; c < TextColumns; ++c) {
        const TerminalCell& cell = row[c];
        mix(cell.Glyph);
        // The colour is widened before the shift so its top bit survives, which leaves the lowest
        // bit free for the blink flag.
        mix(uint64_t(cell.Bg) << 1 | cell.Blink);
        if (cell.Fg != TerminalAnyFg) mix(cell.Fg);
    }
    return h;
}

// The argument order matters: only the wanted side may hold TerminalAnyFg as a wildcard.
int DifferentCells(const TerminalCell* want, const TerminalCell* shown)
{
    int n = 0;
    for (int c = 0; c < TextColumns; ++c) n += !SameLook(want[c], shown[c]);
    return n;
}

void AppendNumber(std::string* out, int n)
{
    // Room for the longest int, "-2147483648", which is 11 characters and the terminating zero.
    char digits[12];
    int length = std::snprintf(digits, sizeof digits, "%d", n);
    out->append(digits, static_cast<std::size_t>(length));
}

int Utf8Length(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

void AppendColour(std::string* out, uint32_t colour, bool background)
{
    // The flag is tested first because a flagged value is also above 15 and would otherwise go out
    // as a palette number. A flagged 112233h as foreground gives 38;2;17;34;51.
    if (colour & TerminalRgb) {
        out->append(background ? "48;2;" : "38;2;");
        AppendNumber(out, int(colour >> 16 & 255));
        out->push_back(';');
        AppendNumber(out, int(colour >> 8 & 255));
        out->push_back(';');
        AppendNumber(out, int(colour & 255));
    } else if (colour < 8) {
        // Colour 1 gives 31 or 41; its bright form, colour 9, gives 91 or 101 below.
        AppendNumber(out, int(colour) + (background ? 40 : 30));
    } else if (colour < 16) {
        // Bright colours by their own numbers, never by bold.
        AppendNumber(out, int(colour) - 8 + (background ? 100 : 90));
    } else {
        out->append(background ? "48;5;" : "38;5;");
        AppendNumber(out, int(colour));
    }
}

// A missing parameter counts as 1, so a single step saves a byte. Callers pass at least 1.
void Csi(std::string* out, int n, char final)
{
    out->append("\x1b[");
    if (n != 1) AppendNumber(out, n);
    out->push_back(final);
}

// Takes zero-based terminal positions, not picture positions. A relative move needs a known cursor
// on the same row: from column 10 to 14 is ESC[4C. With the cursor at -1 neither shortcut matches,
// and an absolute, one-based position is sent.
void MoveTo(TerminalView* v, std::string* out, int row, int col)
{
    if (v->CursorRow == row && v->CursorCol == col) return;
    if (v->CursorRow == row && v->CursorCol >= 0) {
        if (col > v->CursorCol) Csi(out, col - v->CursorCol, 'C');
        else Csi(out, v->CursorCol - col, 'D');
    } else if (row == 0 && col == 0) {
        out->append("\x1b[H");
    } else {
        out->append("\x1b[");
        AppendNumber(out, row + 1);
        out->push_back(';');
        AppendNumber(out, col + 1);
        out->push_back('H');
    }
    v->CursorRow = row;
    v->CursorCol = col;
}

// True when the cell can be written with the pen as it is.
bool PenFits(const TerminalView* v, const TerminalCell& cell)
{
    if (!v->PenKnown || cell.Bg != v->PenBg || cell.Blink != v->PenBlink) return false;
    return cell.Fg == TerminalAnyFg || cell.Fg == v->PenFg;
}

void SetPen(TerminalView* v, std::string* out, const TerminalCell& cell)
{
    if (PenFits(v, cell)) return;
    out->append("\x1b[");
    if (!v->PenKnown) {
        // The reset clears whatever attributes the terminal had, so blink has to be named only
        // when it is on. Foreground 7 on background 1 with blink gives ESC[0;37;41;5m.
        out->append("0;");
        if (cell.Fg != TerminalAnyFg) {
            AppendColour(out, cell.Fg, false);
            out->push_back(';');
        }
        AppendColour(out, cell.Bg, true);
        if (cell.Blink) out->append(";5");
        v->PenFg = cell.Fg != TerminalAnyFg ? cell.Fg : DefaultFg;
        v->PenBlink = cell.Blink;
    } else {
        // PenFits has just failed with a known pen, so at least one of the three parts below is
        // written. An empty list, ESC[m, would reset the pen instead.
        bool first = true;
        auto part = [&]() {
            if (!first) out->push_back(';');
            first = false;
        };
        if (cell.Fg != TerminalAnyFg && cell.Fg != v->PenFg) {
            part();
            AppendColour(out, cell.Fg, false);
            v->PenFg = cell.Fg;
        }
        if (cell.Bg != v->PenBg) {
            part();
            AppendColour(out, cell.Bg, true);
        }
        if (cell.Blink != v->PenBlink) {
            part();
            out->append(cell.Blink ? "5" : "25");
            v->PenBlink = cell.Blink;
        }
    }
    out->push_back('m');
    v->PenBg = cell.Bg;
    v->PenKnown = true;
}

void PutCell(TerminalView* v, std::string* out, int row, int col, const TerminalCell& cell)
{
    MoveTo(v, out, v->OriginRow + row, v->OriginCol + col);
    SetPen(v, out, cell);
    AppendUtf8(*out, cell.Glyph);
    // Records the pen's foreground, not the cell's, which may be TerminalAnyFg: Shown must hold
    // what the terminal really displays.
    v->Shown.Cells[row][col] = {cell.Glyph, v->PenFg, v->PenBg, v->PenBlink};
    // At the last column the cursor stays put (autowrap is off): forget where it is.
    if (++v->CursorCol >= v->Cols) v->CursorRow = v->CursorCol = -1;
}

// Both ends are picture rows and are included; a range whose end lies before its start forgets
// nothing.
void ForgetCells(TerminalView* v, int fromRow, int toRow)
{
    for (int r = fromRow; r <= toRow; ++r)
        for (auto& cell : v->Shown.Cells[r]) cell = {UnknownGlyph, 0, 0, false};
}

// Moves rows that the picture still holds, shifted, with a scroll region instead of redrawing
// them: a pager's one-line step costs one new line, not a screen.
void ScrollRows(const TerminalPicture& want, TerminalView* v, std::string* out)
{
    uint64_t wantHash[TextRows], shownHash[TextRows];
    int differ[TextRows];
    int total = 0;
    for (int r = 0; r < TextRows; ++r) {
        wantHash[r] = RowHash(want.Cells[r]);
        shownHash[r] = RowHash(v->Shown.Cells[r]);
        differ[r] = DifferentCells(want.Cells[r], v->Shown.Cells[r]);
        total += differ[r];
    }
    // A scroll can gain no more than all the differing cells less the overhead, so below this
    // total none can pay.
    if (total < ScrollOverheadCells) return;
    int bestGain = 0, bestShift = 0, bestFirst = 0, bestLast = 0;
    // Wanted row r is looked for at shown row r + k: a positive k moves the picture up, a negative
    // one down.
    for (int k = -(TextRows - 1); k <= TextRows - 1; ++k) {
        if (k == 0) continue;
        // Keeps both r and r + k inside the picture. With 25 rows, k = 1 allows rows 0 to 23 and k
        // = -1 rows 1 to 24.
        int from = std::max(0, -k), to = std::min(TextRows - 1, TextRows - 1 - k);
        for (int a = from; a <= to;) {
            auto moves = [&](int r) {
                return wantHash[r] == shownHash[r + k] && DifferentCells(want.Cells[r], v->Shown.Cells[r + k]) == 0;
            };
            if (!moves(a)) {
                ++a;
                continue;
            }
            int b = a;
            while (b + 1 <= to && moves(b + 1)) ++b;
            // Rows gained minus the rows the scroll empties that were already right.
            int gain = -ScrollOverheadCells;
            for (int r = a; r <= b; ++r) gain += differ[r];
            // The rows left blank by the scroll. For a run of rows 2 to 5, k = 1 empties row 6 and
            // k = -1 empties row 1.
            int vacatedFirst = k > 0 ? b + 1 : a + k, vacatedLast = k > 0 ? b + k : a - 1;
            // A blanked row must be redrawn whole, but its differing cells were due anyway, so
            // only the cells that were right count as a loss.
            for (int r = vacatedFirst; r <= vacatedLast; ++r) gain -= TextColumns - differ[r];
            if (gain > bestGain) bestGain = gain, bestShift = k, bestFirst = a, bestLast = b;
            a = b + 1;
        }
    }
    if (bestShift == 0) return;
    int k = bestShift, a = bestFirst, b = bestLast;
    // The region spans the run's old and new places: rows 2 to 5 with k = 1 need 2 to 6, with k =
    // -1 they need 1 to 5. Lines outside it stay still.
    int top = k > 0 ? a : a + k, bottom = k > 0 ? b + k : b;
    // Lines that a scroll brings in take the pen's background; beside the picture they must
    // stay in the terminal's own.
    if (v->Cols > TextColumns && v->PenKnown) {
        out->append("\x1b[0m");
        v->PenKnown = false;
    }
    out->append("\x1b[");
    AppendNumber(out, v->OriginRow + top + 1);
    out->push_back(';');
    AppendNumber(out, v->OriginRow + bottom + 1);
    out->push_back('r');
    // Setting the margins moves the cursor by itself, so the tracked position no longer holds; the
    // same goes for lifting them below.
    v->CursorRow = v->CursorCol = -1;
    // Deleting and inserting lines work from the cursor's row down to the bottom margin, so the
    // cursor must stand on the region's first row.
    MoveTo(v, out, v->OriginRow + top, 0);
    Csi(out, k > 0 ? k : -k, k > 0 ? 'M' : 'L');  // delete lines: up; insert lines: down
    out->append("\x1b[r");
    v->CursorRow = v->CursorCol = -1;
    if (k > 0) {
        // Copies in the direction of the move, top row first here and bottom row first below, so
        // that no source row is overwritten before it is read.
        for (int r = a; r <= b; ++r) std::copy_n(v->Shown.Cells[r + k], TextColumns, v->Shown.Cells[r]);
        ForgetCells(v, b + 1, b + k);
    } else {
        for (int r = b; r >= a; --r) std::copy_n(v->Shown.Cells[r + k], TextColumns, v->Shown.Cells[r]);
        ForgetCells(v, a + k, a - 1);
    }
}

// Resets the pen before clearing, since many terminals fill erased cells with the pen's
// background. All cells become unknown, so the caller's cell loop must follow to send the whole
// picture; Valid is set in advance of that.
void Repaint(TerminalView* v, std::string* out)
{
    out->append("\x1b[0m\x1b[H\x1b[2J");
    v->PenKnown = false;
    v->CursorRow = v->CursorCol = 0;
    ForgetCells(v, 0, TextRows - 1);
    v->Valid = true;
    v->Notice = false;
}

bool TerminalFits(int cols, int rows) { return cols >= TextColumns && rows >= TextRows; }

}  // namespace

void TerminalViewReset(TerminalView* view, int cols, int rows)
{
    *view = TerminalView{};
    view->Cols = cols;
    view->Rows = rows;
    // Centres the picture: 80 columns in a terminal of 100 start at column 10. A terminal that is
    // too small gets 0, not a negative origin.
    view->OriginCol = std::max(0, (cols - TextColumns) / 2);
    view->OriginRow = std::max(0, (rows - TextRows) / 2);
    view->CursorCol = view->CursorRow = -1;
    // Neither shown nor hidden, and no known shape, so the first frame states both whatever the
    // terminal had before.
    view->CursorShown = view->ShapeShown = -1;
}

// Updates the view as it appends, as if the bytes had already arrived. Output that is dropped
// instead of sent leaves Shown, the pen and the cursor out of step with the terminal.
void TerminalEncodeFrame(const TerminalPicture& want, const TerminalCaps& caps, TerminalView* v, std::string* out)
{
    if (!TerminalFits(v->Cols, v->Rows)) {
        TerminalEncodeTooSmall(v, out);
        return;
    }
    if (!v->Valid || v->Notice) Repaint(v, out);
    else ScrollRows(want, v, out);
    for (int row = 0; row < TextRows; ++row) {
        int lastWritten = -1;
        for (int col = 0; col < TextColumns; ++col) {
            const TerminalCell& cell = want.Cells[row][col];
            if (SameLook(cell, v->Shown.Cells[row][col])) continue;
            // A short run of right cells between two changes: rewriting it beats a cursor move.
            int gap = col - lastWritten - 1;
            // Holds only while the cursor still stands right after the last cell written in this
            // row, so the gap's cells can follow without a move.
            if (lastWritten >= 0 && gap > 0 && v->CursorRow == v->OriginRow + row && v->CursorCol == v->OriginCol + lastWritten + 1) {
                int bytes = 0;
                bool fits = true;
                for (int g = lastWritten + 1; g < col && fits; ++g) {
                    fits = PenFits(v, want.Cells[row][g]);
                    bytes += Utf8Length(want.Cells[row][g].Glyph);
                }
                // The limits are the lengths of the move they replace: ESC[C is 3 bytes, ESC[9C is
                // 4 and ESC[10C is 5. The glyphs are the whole cost because each fits the pen as
                // it is.
                if (fits && bytes <= (gap == 1 ? 3 : gap < 10 ? 4 : 5))
                    for (int g = lastWritten + 1; g < col; ++g) PutCell(v, out, row, g, want.Cells[row][g]);
            }
            PutCell(v, out, row, col, cell);
            lastWritten = col;
        }
    }
    const TerminalCursor& cursor = want.Cursor;
    // The cursor comes after the cells, because writing them moves it.
    if (cursor.Visible) {
        MoveTo(v, out, v->OriginRow + cursor.Row, v->OriginCol + cursor.Col);
        int shape = cursor.Block ? 1 : 3;  // blinking block, blinking underline
        if (caps.CursorShape && v->ShapeShown != shape) {
            out->append("\x1b[");
            AppendNumber(out, shape);
            out->append(" q");
            v->ShapeShown = shape;
        }
        if (v->CursorShown != 1) out->append("\x1b[?25h");
        v->CursorShown = 1;
    } else {
        if (v->CursorShown != 0) out->append("\x1b[?25l");
        v->CursorShown = 0;
    }
    v->Shown.Cursor = cursor;
}

void TerminalEncodeTooSmall(TerminalView* v, std::string* out)
{
    // The notice is sent once and not with each frame; Repaint clears the flag when a picture is
    // drawn again.
    if (v->Notice) return;
    out->append("\x1b[0m\x1b[?25l\x1b[H\x1b[2J");
    char text[160];
    int length = std::snprintf(text, sizeof text, "pelvan37 needs a terminal of at least %dx%d; this one is %dx%d.",
                               TextColumns, TextRows, v->Cols, v->Rows);
    // At least 1, or the loop below would never advance through the text.
    int width = std::max(1, v->Cols);
    // Breaks the text by hand because autowrap is off: at 30 columns, 65 characters take three
    // rows of 30, 30 and 5. Text that has no row left is cut.
    for (int row = 0, at = 0; at < length && row < std::max(1, v->Rows); ++row, at += width) {
        out->append("\x1b[");
        AppendNumber(out, row + 1);
        out->append(";1H");
        out->append(text + at, static_cast<std::size_t>(std::min(width, length - at)));
    }
    // The notice has overwritten the picture, so the next frame that fits must repaint from
    // nothing.
    v->Valid = false;
    v->Notice = true;
    v->PenKnown = false;
    v->CursorRow = v->CursorCol = -1;
    v->CursorShown = 0;
}

// Switches to the alternate screen first, so that the clearing in the modes sequence spares the
// user's main screen.
std::string TerminalEnterSequence() { return "\x1b[?1049h" + TerminalModesSequence(); }

// Autowrap must be off: PutCell relies on a character in the last column neither wrapping nor
// scrolling the screen. The cursor stays hidden until a frame shows it.
std::string TerminalModesSequence() { return "\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J"; }

std::string TerminalLeaveSequence(const TerminalCaps& caps)
{
    // Margins, pen and wrap as a shell expects, then the main screen, and the cursor after the
    // switch (some terminals keep its state with the saved cursor).
    std::string s = "\x1b[r\x1b[0m\x1b[?7h\x1b[H\x1b[2J\x1b[?1049l";
    // Shape 0 gives back the terminal's default cursor, and is sent only where shapes were used.
    if (caps.CursorShape) s += "\x1b[0 q";
    s += "\x1b[?25h";
    return s;
}
