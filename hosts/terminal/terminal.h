// The terminal host's pure parts, shared by the host and its tests: the key decoder, and the
// picture of the emulated screen as terminal cells with the encoder that draws it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "../../platform/host.h"
#include "../../platform/host_overlay.h"
#include "../../platform/machine.h"

// A lone ESC is the ESC key once this long has passed without the rest of a sequence.
constexpr int64_t TerminalEscapeTimeoutNs = 25000000;

// Decodes the bytes a terminal sends into PC keys. Returns how many bytes were used; an
// unfinished sequence at the end is left unused unless `final` (the ESC timeout has passed).
// Writes at most outCapacity events; never reads past bytes[n - 1].
std::size_t TerminalDecodeKeys(const uint8_t* bytes, std::size_t n, bool final, HostEvent* out,
                               std::size_t outCapacity, std::size_t* outCount);

// What the terminal can show, from its environment (TERM, COLORTERM, PELVAN37_BLOCKS).
struct TerminalCaps {
    bool TrueColour;   // exact VGA colours through 24-bit SGR
    bool Braille;      // mode 13h in braille; else half blocks
    bool CursorShape;  // DECSCUSR is understood
    bool Title;        // the window title can be set, saved and given back
};
TerminalCaps TerminalCapsFrom(const char* term, const char* colorterm, const char* blocks);

// A colour as SGR sends it: a palette index 0-255, or TerminalRgb | 0xRRGGBB.
constexpr uint32_t TerminalRgb = 1u << 24;
// The foreground of a cell that shows none (a blank of the banner): whatever the pen has.
constexpr uint32_t TerminalAnyFg = 0xFFFFFFFF;

struct TerminalCell {
    uint32_t Glyph;  // a Unicode scalar, never a control
    uint32_t Fg, Bg;
    bool Blink;
    bool operator==(const TerminalCell&) const = default;
};

struct TerminalCursor {
    bool Visible;
    bool Block;  // a shape from near the top of the cell; otherwise the underline
    uint8_t Col, Row;
    bool operator==(const TerminalCursor&) const = default;
};

struct TerminalPicture {
    TerminalCell Cells[TextRows][TextColumns];
    TerminalCursor Cursor;
    bool Graphics;  // mode 13h: the rows are pixel rows, not text with a status row
    uint32_t ChangedRows;  // bit r: row r may differ from the picture composed before (all when composed whole)
    uint32_t BlankRows;    // bit r: mode 13h's row r is blanks alike (never set on the text screen)
    int32_t StatusLine = -1;  // the line the pager's status row reads, as the program hands it; -1 outside the pager
    bool PromptOver = false;  // the aids' prompt or note takes the bottom row shown: no number goes over it
};

// The emulated screen as the terminal should show it: text cells as their code-page-437
// glyphs, mode 13h as braille (or half blocks) of 4x8 pixels a cell. composedFrom, in mode 13h
// only: the pixels the picture already shows, in the same palette and caps; only the cells whose
// pixels differ from them are composed again.
void TerminalCompose(const PcMachine& machine, const uint8_t* frameBuffer, const TerminalCaps& caps,
                     TerminalPicture* picture, const uint8_t* composedFrom = nullptr);
// One of the 16 text colours as SGR sends it.
uint32_t TerminalTextColour(uint8_t colour, bool trueColour);
// The text screen with the reading aids' overlay over it, composed as above: the prompt on the
// bottom row of the `viewRows` the terminal shows (TerminalPromptRow), the mark in swapped colours.
int TerminalPromptRow(int viewRows);
void TerminalComposeOverlaid(const PcMachine& machine, const HostOverlay& overlay, int viewRows, const TerminalCaps& caps,
                             TerminalPicture* picture);
// The index of the 256-colour palette (16-255, the fixed cube and grey ramp) nearest to rgb.
uint8_t TerminalNearest256(uint32_t rgb);

// What the terminal shows, as far as this host has drawn it. Shown holds the terminal's cells
// from OriginRow down, ViewRows of them: 25, or 24 on a terminal of 24 rows, where text mode
// leaves out the status row (its number goes to the title, or onto the last row) and mode 13h
// its top row of cells.
struct TerminalView {
    int Cols, Rows;            // the terminal's size
    int OriginCol, OriginRow;  // where the picture starts, 0-based
    int ViewRows;              // rows of the picture shown
    bool Valid;                // false: nothing known, the next frame repaints everything
    bool Notice;               // the "too small" notice is up
    TerminalPicture Shown;
    bool PenKnown;
    uint32_t PenFg, PenBg;
    bool PenBlink;
    int CursorCol, CursorRow;  // the terminal's cursor; -1 when unknown
    int CursorShown;           // -1 unknown, 0 hidden, 1 shown
    int ShapeShown;            // -1 unknown, else the DECSCUSR number sent last
    int RegionTop, RegionBottom;  // the scroll region last set, terminal rows; -1 unknown
    // The last picture drawn is shown whole, every row as wanted, and RowHashes holds the rows'
    // hashes: the next picture's unchanged rows need no look.
    bool Settled;
    uint64_t RowHashes[TextRows];
    // The scroll search's count of a wanted row's cells that differ from the blank a scroll
    // leaves, kept with the row's hash and that blank for the rows that stay as they are.
    TerminalCell CountedBlank;
    uint64_t CountedHash[TextRows];
    int BlankCounts[TextRows];  // -1: none kept
    std::string Title;         // the title set, "" the terminal's own, "?" unknown; kept across resizes
    std::string Note;          // a line about the run for the title (printable ASCII), "" for none
};

// The smallest terminal that shows the screen: 80x24, one row short of the PC's.
constexpr int TerminalMinRows = TextRows - 1;
bool TerminalFits(int cols, int rows);
// A view of a terminal of that size, picture centred, nothing known but the title.
void TerminalViewReset(TerminalView* view, int cols, int rows);
// Appends what turns the view into the picture, and updates the view to match.
void TerminalEncodeFrame(const TerminalPicture& want, const TerminalCaps& caps, TerminalView* view,
                         std::string* out);
// Appends a notice that the terminal is smaller than 80x24 (once per size).
void TerminalEncodeTooSmall(TerminalView* view, std::string* out);

// Entering: the title saved, alternate screen, then the modes: no autowrap, cursor hidden,
// cleared. Leaving undoes all of it. The modes alone take the terminal back when the host was
// continued.
std::string TerminalEnterSequence(const TerminalCaps& caps);
std::string TerminalModesSequence();
std::string TerminalLeaveSequence(const TerminalCaps& caps);
