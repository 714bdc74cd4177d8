// The terminal host's frame encoder: the few ECMA-48 and xterm sequences that turn what the
// terminal shows into the emulated screen, sending only the cells that changed.
#include <algorithm>
#include <cstdio>

#include "terminal.h"
#include "terminal_sequences.h"

namespace {

constexpr uint32_t Space = 0x20;
constexpr int ScrollOverheadCells = 12;        // a scroll's bytes, in cells' worth
constexpr int ClearTrialCells = 400;           // a frame changing this many cells also tries a clear
constexpr int EraseMinCells = 4;               // an erase (3-5 bytes) beats writing this many blanks
constexpr int BlankRunCells = 12;              // an erase and a move (about 10 bytes) beat these
constexpr uint32_t DefaultFg = TerminalDefaultColour;
constexpr uint32_t DefaultBg = TerminalDefaultColour;

// The rows of the picture that the view shows, top first; where the terminal has no title the
// status row's number is laid over the end of the last row, unless the aids' prompt or note is there.
struct Wanted {
    const TerminalCell* Row[TextRows];
    int Rows;
    bool Graphics;
    TerminalCell Overlay[TextColumns];
    TerminalCursor Cursor;
    bool Changed[TextRows];  // the row may differ from the picture drawn before
    bool Blank[TextRows];    // the row is blanks alike
};

// The terminal shows the wanted cell; a banner's blank takes any foreground.
bool SameLook(const TerminalCell& want, const TerminalCell& shown)
{
    if (want.Glyph != shown.Glyph || want.Bg != shown.Bg || want.Blink != shown.Blink) return false;
    return want.Fg == TerminalAnyFg || want.Fg == shown.Fg;
}

// One cell into a lane of the row's hash.
uint64_t HashCell(uint64_t lane, const TerminalCell& cell)
{
    uint64_t key = uint64_t(cell.Glyph) | uint64_t(cell.Bg) << 21 | uint64_t(cell.Blink) << 63;
    lane = (lane ^ key) * 1099511628211ULL;
    if (cell.Glyph != Space) lane = (lane ^ cell.Fg) * 0x9E3779B97F4A7C15ULL;  // a blank may show any foreground
    return lane;
}

// Four lanes of cells hashed side by side, then folded: the same cells give the same hash, a
// blank's foreground left out, and the lanes' multiplies do not wait on each other.
uint64_t RowHash(const TerminalCell* row)
{
    static_assert(TextColumns % 4 == 0, "whole groups of four lanes");
    uint64_t h[4] = {1469598103934665603ULL, 1099511628211ULL, 7809847782465536322ULL, 14695981039346656037ULL};
    for (int c = 0; c < TextColumns; c += 4) {
        h[0] = HashCell(h[0], row[c]);
        h[1] = HashCell(h[1], row[c + 1]);
        h[2] = HashCell(h[2], row[c + 2]);
        h[3] = HashCell(h[3], row[c + 3]);
    }
    uint64_t folded = h[0];
    for (int i = 1; i < 4; ++i) folded = (folded ^ (h[i] >> 29 | h[i] << 35)) * 0xBF58476D1CE4E5B9ULL;
    return folded;
}

int DifferentCells(const TerminalCell* want, const TerminalCell* shown, int from = 0)
{
    int n = 0;
    for (int c = from; c < TextColumns; ++c) n += !SameLook(want[c], shown[c]);
    return n;
}

// The first column from `col` on whose cell the terminal does not show as wanted; TextColumns when none.
int NextDifferent(const TerminalCell* want, const TerminalCell* shown, int col)
{
    while (col < TextColumns && SameLook(want[col], shown[col])) ++col;
    return col;
}

int DifferentFrom(const TerminalCell* want, const TerminalCell& shown)
{
    int n = 0;
    for (int c = 0; c < TextColumns; ++c) n += !SameLook(want[c], shown);
    return n;
}

// The line the status row reads, as the program handed it (never read off the screen), in
// decimal digits; 0 digits outside the pager.
int StatusNumber(const TerminalPicture& picture, char digits[12])
{
    if (picture.Graphics || picture.StatusLine < 0) return 0;
    return std::snprintf(digits, 12, "%d", static_cast<int>(picture.StatusLine));
}

void Want(const TerminalPicture& picture, const TerminalCaps& caps, int rows, Wanted* w)
{
    // On 24 rows a banner loses its top row of cells (pixel rows 0-7; the wave rides 70-164
    // and never reaches them), the text screen its status row.
    int skip = rows < TextRows && picture.Graphics ? TextRows - rows : 0;
    w->Rows = rows;
    w->Graphics = picture.Graphics;
    for (int r = 0; r < rows; ++r) {
        w->Row[r] = picture.Cells[r + skip];
        w->Changed[r] = picture.ChangedRows >> (r + skip) & 1;
        w->Blank[r] = picture.BlankRows >> (r + skip) & 1;
    }
    w->Cursor = picture.Cursor;
    w->Cursor.Row = static_cast<uint8_t>(w->Cursor.Row - skip);
    if (picture.Cursor.Row < skip || picture.Cursor.Row - skip >= rows) w->Cursor.Visible = false;
    char digits[12];
    int n = rows < TextRows && !caps.Title && !picture.PromptOver ? StatusNumber(picture, digits) : 0;
    if (n == 0) return;
    // The number with the blank before it at the row's end, in the colours the status row shows
    // its first character in (the number's).
    std::copy_n(w->Row[rows - 1], TextColumns, w->Overlay);
    const TerminalCell* status = picture.Cells[TextRows - 1];
    const TerminalCell* first = std::find_if(status, status + TextColumns, [](const TerminalCell& c) { return c.Glyph != Space; });
    TerminalCell cell = first != status + TextColumns ? *first : status[0];
    for (int i = 0; i <= n; ++i) {
        cell.Glyph = i == 0 ? Space : static_cast<uint32_t>(digits[i - 1]);
        w->Overlay[TextColumns - 1 - n + i] = cell;
    }
    w->Row[rows - 1] = w->Overlay;
    w->Changed[rows - 1] |= picture.ChangedRows >> (TextRows - 1) & 1;
    w->Blank[rows - 1] = false;
}

int Utf8Length(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

// The cells' sequences are written at a pointer into a buffer of the caller's, as many as a
// cell needs (MoveRoom + PenRoom + 3 bytes), and appended to the frame at once.
constexpr int MoveRoom = 4 + 2 * TerminalPutRoom;
constexpr int PenRoom = 8 + 2 * TerminalPutRoom;

char* PutCsi(char* p, int n, char final)
{
    *p++ = '\x1b';
    *p++ = '[';
    if (n != 1) p = TerminalPutNumber(p, n);
    *p++ = final;
    return p;
}

char* PutMove(TerminalView* v, char* p, int row, int col)
{
    if (v->CursorRow == row && v->CursorCol == col) return p;
    if (v->CursorRow == row && v->CursorCol >= 0) {
        p = col > v->CursorCol ? PutCsi(p, col - v->CursorCol, 'C') : PutCsi(p, v->CursorCol - col, 'D');
    } else {
        *p++ = '\x1b';
        *p++ = '[';
        if (row > 0 || col > 0) p = TerminalPutNumber(p, row + 1);
        if (col > 0) {
            *p++ = ';';
            p = TerminalPutNumber(p, col + 1);
        }
        *p++ = 'H';
    }
    v->CursorRow = row;
    v->CursorCol = col;
    return p;
}

void MoveTo(TerminalView* v, std::string* out, int row, int col)
{
    char bytes[MoveRoom];
    out->append(bytes, static_cast<std::size_t>(PutMove(v, bytes, row, col) - bytes));
}

// True when the cell can be written with the pen as it is.
bool PenFits(const TerminalView* v, const TerminalCell& cell)
{
    if (!v->PenKnown || cell.Bg != v->PenBg || cell.Blink != v->PenBlink) return false;
    return cell.Fg == TerminalAnyFg || cell.Fg == v->PenFg;
}

char* PutPen(TerminalView* v, char* p, const TerminalCell& cell)
{
    if (PenFits(v, cell)) return p;
    *p++ = '\x1b';
    *p++ = '[';
    if (!v->PenKnown) {
        *p++ = '0';
        *p++ = ';';
        if (cell.Fg != TerminalAnyFg) {
            p = TerminalPutColour(p, cell.Fg, false);
            *p++ = ';';
        }
        p = TerminalPutColour(p, cell.Bg, true);
        if (cell.Blink) *p++ = ';', *p++ = '5';
        v->PenFg = cell.Fg != TerminalAnyFg ? cell.Fg : DefaultFg;
        v->PenBlink = cell.Blink;
    } else {
        bool first = true;
        auto part = [&]() {
            if (!first) *p++ = ';';
            first = false;
        };
        if (cell.Fg != TerminalAnyFg && cell.Fg != v->PenFg) {
            part();
            p = TerminalPutColour(p, cell.Fg, false);
            v->PenFg = cell.Fg;
        }
        if (cell.Bg != v->PenBg) {
            part();
            p = TerminalPutColour(p, cell.Bg, true);
        }
        if (cell.Blink != v->PenBlink) {
            part();
            if (!cell.Blink) *p++ = '2';
            *p++ = '5';
            v->PenBlink = cell.Blink;
        }
    }
    *p++ = 'm';
    v->PenBg = cell.Bg;
    v->PenKnown = true;
    return p;
}

void SetPen(TerminalView* v, std::string* out, const TerminalCell& cell)
{
    char bytes[PenRoom];
    out->append(bytes, static_cast<std::size_t>(PutPen(v, bytes, cell) - bytes));
}

char* PutUtf8(char* p, uint32_t scalar)
{
    if (scalar < 0x80) {
        *p++ = static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        *p++ = static_cast<char>(0xC0 | scalar >> 6);
        *p++ = static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        *p++ = static_cast<char>(0xE0 | scalar >> 12);
        *p++ = static_cast<char>(0x80 | (scalar >> 6 & 0x3F));
        *p++ = static_cast<char>(0x80 | (scalar & 0x3F));
    }
    return p;
}

void PutCell(TerminalView* v, std::string* out, int row, int col, const TerminalCell& cell)
{
    char bytes[MoveRoom + PenRoom + 3];
    char* p = PutMove(v, bytes, v->OriginRow + row, v->OriginCol + col);
    p = PutUtf8(PutPen(v, p, cell), cell.Glyph);
    out->append(bytes, static_cast<std::size_t>(p - bytes));
    v->Shown.Cells[row][col] = {cell.Glyph, v->PenFg, v->PenBg, v->PenBlink};
    // At the last column the cursor stays put (autowrap is off): forget where it is.
    if (++v->CursorCol >= v->Cols) v->CursorRow = v->CursorCol = -1;
}

// The pen as SGR 0 leaves it: the terminal's own colours.
void ResetPen(TerminalView* v, std::string* out)
{
    out->append("\x1b[0m");
    v->PenKnown = true;
    v->PenFg = DefaultFg;
    v->PenBg = DefaultBg;
    v->PenBlink = false;
}

// What an erase, a scroll's new line or a clear leaves in a cell: a blank in the pen's colours
// (terminals with back-colour erase, which xterm, tmux and the Linux console are).
TerminalCell Erased(const TerminalView* v) { return {Space, v->PenFg, v->PenBg, false}; }

bool Blank(const TerminalCell& cell) { return cell.Glyph == Space && !cell.Blink; }

// Sets the pen for an erase that leaves `blank`; with no blank to go by, the terminal's own.
void PenForErase(TerminalView* v, std::string* out, const TerminalCell* blank)
{
    if (blank) SetPen(v, out, *blank);
    else if (!v->PenKnown || v->PenBlink) ResetPen(v, out);
}

void FillRows(TerminalView* v, int fromRow, int toRow, const TerminalCell& cell)
{
    for (int r = fromRow; r <= toRow; ++r) std::fill_n(v->Shown.Cells[r], TextColumns, cell);
}

// The first blank of the rows, the one an erase there should leave; null when none is.
const TerminalCell* FirstBlank(const Wanted& want, int fromRow, int toRow)
{
    for (int r = fromRow; r <= toRow; ++r)
        for (int c = 0; c < TextColumns; ++c)
            if (Blank(want.Row[r][c])) return &want.Row[r][c];
    return nullptr;
}

// The blank a scroll brings into the rows it empties: beside the picture the terminal's own
// colours must stay, so on a wider terminal the pen is reset first.
TerminalCell ScrollBlank(const Wanted& want, const TerminalView* v, int fromRow, int toRow)
{
    if (v->Cols > TextColumns) return {Space, DefaultFg, DefaultBg, false};
    if (const TerminalCell* blank = FirstBlank(want, fromRow, toRow)) return *blank;
    if (v->PenKnown && !v->PenBlink) return Erased(v);
    return {Space, DefaultFg, DefaultBg, false};
}

void SetRegion(TerminalView* v, std::string* out, int top, int bottom)
{
    if (v->RegionTop == top && v->RegionBottom == bottom) return;
    out->append("\x1b[");
    TerminalAppendNumber(out, top + 1);
    out->push_back(';');
    TerminalAppendNumber(out, bottom + 1);
    out->push_back('r');
    v->RegionTop = top;
    v->RegionBottom = bottom;
    v->CursorRow = v->CursorCol = 0;  // setting the margins homes the cursor
}

// Shifts the terminal rows top..bottom by k (up when positive) inside a scroll region, which
// stays set: the next step of the same kind needs no new one.
void Shift(TerminalView* v, std::string* out, int top, int bottom, int k)
{
    SetRegion(v, out, v->OriginRow + top, v->OriginRow + bottom);
    if (k > 0 && k <= 3) {
        // Line feeds at the bottom margin: the cursor ends on the first new row.
        MoveTo(v, out, v->OriginRow + bottom, v->OriginCol);
        out->append(static_cast<std::size_t>(k), '\n');
        if (v->OriginCol > 0) v->CursorRow = v->CursorCol = -1;  // a newline mode may return it
    } else if (k < 0 && k >= -2) {
        MoveTo(v, out, v->OriginRow + top, v->OriginCol);
        for (int i = 0; i < -k; ++i) out->append("\x1bM");  // reverse index at the top margin
    } else {
        MoveTo(v, out, v->OriginRow + top, v->OriginCol);
        TerminalCsi(out, k > 0 ? k : -k, k > 0 ? 'M' : 'L');  // delete lines: up; insert lines: down
        v->CursorRow = v->CursorCol = -1;
    }
}

// The hash of each wanted row. A row that looks as the terminal shows it has the hash of what it
// shows: after a frame the terminal shows every row as wanted, so the hashes are kept for the
// next, and only the rows that change are hashed again.
void WantHashes(const Wanted& want, const TerminalView* v, const int* differ, uint64_t* hash)
{
    for (int r = 0; r < want.Rows; ++r) hash[r] = v->Settled && differ[r] == 0 ? v->RowHashes[r] : RowHash(want.Row[r]);
}

// Moves rows that the picture still holds, shifted, with a scroll region instead of redrawing
// them: a pager's one-line step costs one new line, not a screen.
// `differ` holds each row's cells that differ from what the terminal shows, `total` their sum;
// the rows a scroll moves or empties become -1, not counted, but for an emptied row that is
// to be blanks alike in the erase's colours: 0.
void ScrollRows(const Wanted& want, TerminalView* v, std::string* out, int* differ, int total, const uint64_t* wantHash)
{
    const int rows = want.Rows;
    if (total < ScrollOverheadCells) return;
    uint64_t shownHash[TextRows];
    for (int r = 0; r < rows; ++r) shownHash[r] = v->Settled ? v->RowHashes[r] : RowHash(v->Shown.Cells[r]);
    // What each row would still need as the blank a scroll leaves (for the estimate, the
    // picture's first blank; the scroll itself takes that of the rows it empties).
    TerminalCell blank = ScrollBlank(want, v, 0, rows - 1);
    // Counted when a candidate empties the row. In mode 13h every blank takes any foreground,
    // so a row's hash tells all its count depends on, and the count is kept for the next frames
    // while the hash stays (a collision could again cost bytes, never a wrong picture). On the
    // text screen the blank under the cursor keeps its own foreground, which the hash leaves out.
    TerminalCell key = want.Graphics ? blank : TerminalCell{0, 0, 0, false};  // never a blank
    if (!want.Graphics || !(v->CountedBlank == key)) {
        v->CountedBlank = key;
        std::fill_n(v->BlankCounts, TextRows, -1);
    }
    // Each row's count as a blank, and the sums of the counts over the rows above each: a
    // candidate's gain is then two differences, however many rows it moves or empties.
    int kept[TextRows + 1] = {0}, emptied[TextRows + 1] = {0};
    for (int r = 0; r < rows; ++r) {
        if (v->BlankCounts[r] < 0 || v->CountedHash[r] != wantHash[r]) {
            v->BlankCounts[r] = DifferentFrom(want.Row[r], blank);
            v->CountedHash[r] = wantHash[r];
        }
        kept[r + 1] = kept[r] + differ[r];
        emptied[r + 1] = emptied[r] + differ[r] - v->BlankCounts[r];
    }
    int bestGain = 0, bestShift = 0, bestFirst = 0, bestLast = 0;
    for (int k = -(rows - 1); k <= rows - 1; ++k) {
        if (k == 0) continue;
        int from = std::max(0, -k), to = std::min(rows - 1, rows - 1 - k);
        const uint64_t* shifted = shownHash + k;
        for (int a = from; a <= to;) {
            // Equal hashes are taken for equal rows: the scroll moves what the terminal shows,
            // so a collision could cost bytes, never a wrong picture.
            if (wantHash[a] != shifted[a]) {
                ++a;
                continue;
            }
            int b = a;
            while (b + 1 <= to && wantHash[b + 1] == shifted[b + 1]) ++b;
            // Rows gained, and what the rows the scroll empties gain or lose as blanks.
            int vacatedFirst = k > 0 ? b + 1 : a + k, vacatedLast = k > 0 ? b + k : a - 1;
            int gain = -ScrollOverheadCells + kept[b + 1] - kept[a] + emptied[vacatedLast + 1] - emptied[vacatedFirst];
            if (gain > bestGain) bestGain = gain, bestShift = k, bestFirst = a, bestLast = b;
            a = b + 1;
        }
    }
    if (bestShift == 0) return;
    int k = bestShift, a = bestFirst, b = bestLast;
    int vacatedFirst = k > 0 ? b + 1 : a + k, vacatedLast = k > 0 ? b + k : a - 1;
    if (v->Cols > TextColumns) {
        if (!v->PenKnown || v->PenFg != DefaultFg || v->PenBg != DefaultBg || v->PenBlink) ResetPen(v, out);
    } else {
        PenForErase(v, out, FirstBlank(want, vacatedFirst, vacatedLast));
    }
    Shift(v, out, k > 0 ? a : a + k, k > 0 ? b + k : b, k);
    if (k > 0) {
        for (int r = a; r <= b; ++r) std::copy_n(v->Shown.Cells[r + k], TextColumns, v->Shown.Cells[r]);
    } else {
        for (int r = b; r >= a; --r) std::copy_n(v->Shown.Cells[r + k], TextColumns, v->Shown.Cells[r]);
    }
    FillRows(v, vacatedFirst, vacatedLast, Erased(v));
    for (int r = std::min(a, a + k); r <= std::max(b, b + k); ++r) {
        bool emptied = r >= vacatedFirst && r <= vacatedLast;
        differ[r] = emptied && want.Blank[r] && SameLook(want.Row[r][0], v->Shown.Cells[r][0]) ? 0 : -1;
    }
}

// The blank most of the picture wants: the colours a clear should leave.
TerminalCell CommonBlank(const Wanted& want)
{
    struct Tally {
        TerminalCell Cell;
        int Count;
    } tally[8];
    int kinds = 0;
    for (int r = 0; r < want.Rows; ++r)
        for (int c = 0; c < TextColumns; ++c) {
            const TerminalCell& cell = want.Row[r][c];
            if (!Blank(cell)) continue;
            int i = 0;
            while (i < kinds && !(tally[i].Cell.Bg == cell.Bg && tally[i].Cell.Fg == cell.Fg)) ++i;
            if (i == kinds) {
                if (kinds == 8) continue;
                tally[kinds++] = {cell, 0};
            }
            ++tally[i].Count;
        }
    int best = 0;
    for (int i = 1; i < kinds; ++i)
        if (tally[i].Count > tally[best].Count) best = i;
    return kinds ? tally[best].Cell : TerminalCell{Space, TerminalAnyFg, 0, false};
}

// Erases the whole picture to the blank most of it wants, so that only the rest is written:
// one erase of the display when the picture fills the terminal, else one erase a row.
void Clear(const Wanted& want, TerminalView* v, std::string* out)
{
    TerminalCell blank = CommonBlank(want);
    if (v->Cols == TextColumns && v->Rows == want.Rows) {
        SetPen(v, out, blank);
        out->append("\x1b[2J");
        FillRows(v, 0, want.Rows - 1, Erased(v));
    } else {
        ResetPen(v, out);
        out->append("\x1b[2J");
        FillRows(v, 0, want.Rows - 1, Erased(v));
        for (int r = 0; r < want.Rows; ++r) {
            if (TextColumns - DifferentFrom(want.Row[r], blank) < 16) continue;
            MoveTo(v, out, v->OriginRow + r, v->OriginCol);
            SetPen(v, out, blank);
            TerminalCsi(out, TextColumns, 'X');  // erase characters: the margins keep their colours
            FillRows(v, r, r, Erased(v));
        }
    }
    v->Valid = true;
    v->Notice = false;
}

// The cells of a row from `from` on are blanks an erase can leave: all alike, none blinking.
int BlankTail(const TerminalCell* row, TerminalCell* blank)
{
    int from = TextColumns;
    uint32_t fg = TerminalAnyFg;
    while (from > 0) {
        const TerminalCell& cell = row[from - 1];
        if (!Blank(cell) || cell.Bg != row[TextColumns - 1].Bg) break;
        if (cell.Fg != TerminalAnyFg) {
            if (fg != TerminalAnyFg && cell.Fg != fg) break;
            fg = cell.Fg;
        }
        --from;
    }
    *blank = {Space, fg, row[TextColumns - 1].Bg, false};
    return from;
}

// Writes the cells that differ, row by row: short runs of right cells between changes are
// rewritten when that is shorter than a move, and a row's blank end is erased in one go.
// `differ`, when known, tells the rows that have nothing to write (0).
void DrawCells(const Wanted& want, TerminalView* v, std::string* out, int firstRow = 0, const int* differ = nullptr)
{
    for (int i = 0; i < want.Rows; ++i) {
        // Row firstRow first, then the others from the top.
        int row = i == 0 ? firstRow : i <= firstRow ? i - 1 : i;
        if (differ && differ[row] == 0) continue;
        const TerminalCell* cells = want.Row[row];
        TerminalCell tailBlank;
        int tail = BlankTail(cells, &tailBlank);
        int lastWritten = -1;
        const TerminalCell* shown = v->Shown.Cells[row];
        for (int col = NextDifferent(cells, shown, 0); col < TextColumns; col = NextDifferent(cells, shown, col + 1)) {
            const TerminalCell& cell = cells[col];
            if (col >= tail && DifferentCells(cells, v->Shown.Cells[row], col) >= EraseMinCells) {
                MoveTo(v, out, v->OriginRow + row, v->OriginCol + col);
                SetPen(v, out, tailBlank);
                // Erase to the line's end where the picture reaches it; else erase characters.
                if (v->OriginCol + TextColumns == v->Cols) out->append("\x1b[K");
                else TerminalCsi(out, TextColumns - col, 'X');
                std::fill(v->Shown.Cells[row] + col, v->Shown.Cells[row] + TextColumns, Erased(v));
                break;
            }
            if (Blank(cell)) {
                // A long run of blanks inside the row: erased, the cursor left where it was.
                int end = col, wrong = 0;
                for (int c = col; c < TextColumns && Blank(cells[c]) && cells[c].Bg == cell.Bg && (cells[c].Fg == TerminalAnyFg || cells[c].Fg == cell.Fg); ++c)
                    if (!SameLook(cells[c], v->Shown.Cells[row][c])) end = c + 1, ++wrong;
                if (wrong >= BlankRunCells) {
                    MoveTo(v, out, v->OriginRow + row, v->OriginCol + col);
                    SetPen(v, out, cell);
                    TerminalCsi(out, end - col, 'X');
                    std::fill(v->Shown.Cells[row] + col, v->Shown.Cells[row] + end, Erased(v));
                    col = end - 1;
                    continue;
                }
            }
            int gap = col - lastWritten - 1;
            if (lastWritten >= 0 && gap > 0 && v->CursorRow == v->OriginRow + row && v->CursorCol == v->OriginCol + lastWritten + 1) {
                int bytes = 0;
                bool fits = true;
                for (int g = lastWritten + 1; g < col && fits; ++g) {
                    fits = PenFits(v, cells[g]);
                    bytes += Utf8Length(cells[g].Glyph);
                }
                if (fits && bytes <= (gap == 1 ? 3 : gap < 10 ? 4 : 5))
                    for (int g = lastWritten + 1; g < col; ++g) PutCell(v, out, row, g, cells[g]);
            }
            PutCell(v, out, row, col, cell);
            lastWritten = col;
        }
    }
}

// The first row whose first changed cell fits the pen as it is; -1 when none does.
int PenRow(const Wanted& want, const TerminalView* v)
{
    for (int r = 0; r < want.Rows; ++r)
        for (int c = 0; c < TextColumns; ++c)
            if (!SameLook(want.Row[r][c], v->Shown.Cells[r][c])) {
                if (PenFits(v, want.Row[r][c]) && !Blank(want.Row[r][c])) return r;
                break;
            }
    return -1;
}

// A row below whose first change the pen already fits may be better drawn first: the pager's
// new line and its number take turns, so each step changes the pen once, not twice.
void DrawCellsPenFirst(const Wanted& want, TerminalView* v, std::string* out, const int* differ = nullptr)
{
    int penRow = want.Graphics ? -1 : PenRow(want, v);  // a banner's frame gains nothing by it
    if (penRow <= 0) {
        DrawCells(want, v, out, 0, differ);
        return;
    }
    TerminalView penFirst = *v;
    std::string bytes;
    DrawCells(want, &penFirst, &bytes, penRow, differ);
    std::string plain;
    DrawCells(want, v, &plain, 0, differ);
    if (bytes.size() < plain.size()) {
        *v = std::move(penFirst);
        out->append(bytes);
    } else {
        out->append(plain);
    }
}

void DrawCursor(const TerminalCursor& cursor, const TerminalCaps& caps, TerminalView* v, std::string* out)
{
    if (cursor.Visible) {
        MoveTo(v, out, v->OriginRow + cursor.Row, v->OriginCol + cursor.Col);
        int shape = cursor.Block ? 1 : 3;  // blinking block, blinking underline
        if (caps.CursorShape && v->ShapeShown != shape) {
            out->append("\x1b[");
            TerminalAppendNumber(out, shape);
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

// On 24 rows the status row's number goes to the title: fixed text and the digits of the line
// the program handed, never a byte of the document. Otherwise the terminal's own title, as saved on entering, is back.
void DrawTitle(const TerminalPicture& picture, const TerminalCaps& caps, TerminalView* v, std::string* out)
{
    if (!caps.Title) return;
    std::string title;
    char digits[12];
    if (!v->Note.empty())
        title = "pelvan37 - " + v->Note;
    else if (v->ViewRows < TextRows && StatusNumber(picture, digits) > 0)
        title = std::string("pelvan37 - line ") + digits;
    if (title == v->Title) return;
    if (title.empty()) out->append("\x1b[23;0t\x1b[22;0t");  // the saved title back, and saved again
    else out->append("\x1b]2;" + title + "\x1b\\");
    v->Title = title;
}

// Whether drawing the picture over what the view shows (over a cleared screen when `cleared`)
// takes at least `enough` bytes: every cell with a glyph left wrong costs at least that glyph's
// bytes, and a clear its ESC [2J. Counts only until it knows.
bool GlyphBytesAtLeast(const Wanted& want, const TerminalView& v, bool cleared, std::size_t enough)
{
    std::size_t bytes = cleared ? 4 : 0;
    for (int r = 0; r < want.Rows && bytes < enough; ++r)
        for (int c = 0; c < TextColumns; ++c) {
            const TerminalCell& cell = want.Row[r][c];
            if (!Blank(cell) && (cleared || !SameLook(cell, v.Shown.Cells[r][c]))) bytes += static_cast<std::size_t>(Utf8Length(cell.Glyph));
        }
    return bytes >= enough;
}

}  // namespace

void TerminalEncodeFrame(const TerminalPicture& picture, const TerminalCaps& caps, TerminalView* v, std::string* out)
{
    if (!TerminalFits(v->Cols, v->Rows)) {
        TerminalEncodeTooSmall(v, out);
        return;
    }
    Wanted want;
    Want(picture, caps, v->ViewRows, &want);
    if (!v->Valid || v->Notice) {
        Clear(want, v, out);
        DrawCells(want, v, out);
        v->Settled = false;
    } else {
        int differ[TextRows], total = 0;
        for (int r = 0; r < want.Rows; ++r)
            total += differ[r] = v->Settled && !want.Changed[r] ? 0 : DifferentCells(want.Row[r], v->Shown.Cells[r]);
        uint64_t wantHash[TextRows];
        WantHashes(want, v, differ, wantHash);
        if (total >= ClearTrialCells) {
            // Most of the screen changes (a mode switch, a cleared screen, a new page): a
            // scroll, a clear or neither may be shortest, which counting cells cannot tell.
            // All three are tried, the shortest sent; one that cannot come out shorter than the
            // best so far is not drawn. Two views serve: the best so far, and the one tried
            // (each view is a whole screen's cells, and the stack a run touches stays resident).
            TerminalView views[2];
            views[0] = *v;
            std::string bytes[2];
            int scrolled[TextRows];
            std::copy_n(differ, want.Rows, scrolled);
            ScrollRows(want, &views[0], &bytes[0], scrolled, total, wantHash);
            DrawCellsPenFirst(want, &views[0], &bytes[0]);
            int best = 0;
            for (int i = 1; i < 3; ++i) {
                if (GlyphBytesAtLeast(want, *v, i == 1, bytes[best].size())) continue;
                const int tried = 1 - best;
                views[tried] = *v;
                bytes[tried].clear();
                if (i == 1) Clear(want, &views[tried], &bytes[tried]);
                DrawCellsPenFirst(want, &views[tried], &bytes[tried]);
                if (bytes[tried].size() < bytes[best].size()) best = tried;
            }
            *v = std::move(views[best]);
            out->append(bytes[best]);
        } else if (total > 0) {
            ScrollRows(want, v, out, differ, total, wantHash);
            DrawCellsPenFirst(want, v, out, differ);
        }
        std::copy_n(wantHash, want.Rows, v->RowHashes);
        v->Settled = true;
    }
    DrawCursor(want.Cursor, caps, v, out);
    DrawTitle(picture, caps, v, out);
}
