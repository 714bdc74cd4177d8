// Copy in the window: a drag over the text screen selects whole cells, from the cell pressed
// to the cell released in reading order, shown inverted over the picture (the PC's text memory
// is never touched); releasing copies their text, UTF-8, to the clipboard and the primary
// selection. A click without a drag clears it.
#include <algorithm>
#include <string>

#include "../../platform/utf8.h"
#include "window.h"

namespace {

struct Selection {
    bool Pressed = false;   // the button is down over the text screen
    bool Shown = false;     // cells are selected
    int Anchor = 0, End = 0;  // cells as row * TextColumns + column, 0-based
    uint32_t TextChanges = 0;   // the text memory's count when the selection was made
};
Selection Chosen;

bool InText() { return Pc->Machine->VideoMode == VideoModeText; }

// The cell under window point (x, y), clamped to the screen; false outside the picture's box.
bool CellAt(int x, int y, bool clamp, int* cell)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(WindowHandle(), &w, &h);
    WindowLayout layout = WindowLayoutFor(w, h, TextDotsWide, TextDotsHigh);
    const SDL_Rect& box = layout.Box;
    if (box.w <= 0 || box.h <= 0) return false;
    bool inside = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
    if (!inside && !clamp) return false;
    int col = std::clamp((x - box.x) * TextColumns / box.w, 0, TextColumns - 1);
    int row = std::clamp((y - box.y) * TextRows / box.h, 0, TextRows - 1);
    *cell = row * TextColumns + col;
    return true;
}

}  // namespace

std::string WindowCellsText(const TextCell (&text)[TextRows][TextColumns], int first, int last,
                            void (*cp437Utf8)(std::string&, const uint8_t*, std::size_t, Cp437As))
{
    std::string out;
    if (first > last) std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, TextRows * TextColumns - 1);
    for (int row = first / TextColumns; row <= last / TextColumns; ++row) {
        int from = row == first / TextColumns ? first % TextColumns : 0;
        int to = row == last / TextColumns ? last % TextColumns : TextColumns - 1;
        uint8_t codes[TextColumns];
        for (int col = from; col <= to; ++col) codes[col - from] = text[row][col].Char;
        std::string line;
        cp437Utf8(line, codes, static_cast<std::size_t>(to - from + 1), Cp437As::Shown);
        // Blanks at a row's end are not text (every code that shows blank reads as a space).
        std::size_t kept = line.find_last_not_of(' ') + 1;
        line.resize(kept);
        if (!out.empty() || row > first / TextColumns) out.push_back('\n');
        out += line;
    }
    return out;
}

bool WindowSelectPress(int x, int y)
{
    bool was = Chosen.Shown;
    Chosen.Shown = false;
    Chosen.Pressed = InText() && CellAt(x, y, false, &Chosen.Anchor);
    Chosen.End = Chosen.Anchor;
    return was;
}

bool WindowSelectMove(int x, int y)
{
    int cell = 0;
    if (!Chosen.Pressed || !InText() || !CellAt(x, y, true, &cell)) return false;
    if (cell == Chosen.End && Chosen.Shown) return false;
    Chosen.End = cell;
    // Leaving the cell pressed makes it a drag; coming back keeps it one.
    Chosen.Shown = Chosen.Shown || cell != Chosen.Anchor;
    Chosen.TextChanges = Pc->Machine->TextChanges;
    return Chosen.Shown;
}

bool WindowSelectRelease(int x, int y)
{
    if (!Chosen.Pressed) return false;
    bool changed = WindowSelectMove(x, y);
    Chosen.Pressed = false;
    if (!Chosen.Shown) return changed;
    std::string text = WindowCellsText(Pc->Machine->Text, Chosen.Anchor, Chosen.End, Pc->AppendCp437Utf8);
    SDL_SetClipboardText(text.c_str());
    SDL_SetPrimarySelectionText(text.c_str());
    return changed;
}

void WindowSelectOverlay(uint32_t* dots, int row)
{
    // A new page, or a banner, is not what was selected: the selection goes.
    if (Chosen.Shown && (!InText() || Pc->Machine->TextChanges != Chosen.TextChanges)) Chosen.Shown = Chosen.Pressed = false;
    if (!Chosen.Shown) return;
    WindowInvertCells(dots, std::max(std::min(Chosen.Anchor, Chosen.End), row * TextColumns),
                      std::min(std::max(Chosen.Anchor, Chosen.End), (row + 1) * TextColumns - 1));
}

void WindowInvertCells(uint32_t* dots, int first, int last)
{
    constexpr int CellW = TextDotsWide / TextColumns, CellH = TextDotsHigh / TextRows;
    for (int cell = std::max(first, 0); cell <= last && cell < TextRows * TextColumns; ++cell) {
        int x0 = cell % TextColumns * CellW, y0 = cell / TextColumns * CellH;
        for (int y = y0; y < y0 + CellH; ++y)
            for (int x = x0; x < x0 + CellW; ++x) dots[y * TextDotsWide + x] ^= 0xFFFFFF;
    }
}
