// What a host draws over its picture of the text screen for the reading aids: a prompt row, the
// matched cells marked, a box of help. Never written into the PC's memory: a host lays it over a
// copy of the text screen, or over what it made of it.
#pragma once
#include <cstdint>

#include "machine.h"

struct HostOverlay {
    // The prompt, or a note, over the bottom row the host shows (row 25, or row 24 on a terminal
    // of 24 rows): its 80 cells, and the cursor's column on it (-1: no cursor).
    bool PromptShown;
    TextCell Prompt[TextColumns];
    int8_t PromptCursor;
    // Cells shown inverted (the match found): a run on one row; MarkLength 0 marks none.
    int8_t MarkRow, MarkColumn, MarkLength;
    // A box over the picture, rows BoxTop to BoxTop + BoxHeight - 1, columns BoxLeft to
    // BoxLeft + BoxWidth - 1, its cells in Box at their screen places; BoxHeight 0: none.
    int8_t BoxTop, BoxLeft, BoxHeight, BoxWidth;
    TextCell Box[TextRows][TextColumns];
};

inline bool HostOverlayEmpty(const HostOverlay& overlay)
{
    return !overlay.PromptShown && overlay.MarkLength == 0 && overlay.BoxHeight == 0;
}

inline bool HostOverlayMarks(const HostOverlay& overlay, int row, int column)
{
    return row == overlay.MarkRow && column >= overlay.MarkColumn && column < overlay.MarkColumn + overlay.MarkLength;
}

// Lays the box and the prompt (on `promptRow`) over `screen`, a copy of the machine's text
// screen; the cursor goes to the prompt, and is hidden under the box. The mark is the host's
// to show, the way it inverts a cell.
inline void HostOverlayLay(const HostOverlay& overlay, int promptRow, PcMachine* screen)
{
    for (int r = overlay.BoxTop; r < overlay.BoxTop + overlay.BoxHeight && r < TextRows; ++r)
        for (int c = overlay.BoxLeft; c < overlay.BoxLeft + overlay.BoxWidth && c < TextColumns; ++c)
            if (r >= 0 && c >= 0) screen->Text[r][c] = overlay.Box[r][c];
    if (overlay.PromptShown && promptRow >= 0 && promptRow < TextRows) {
        for (int c = 0; c < TextColumns; ++c) screen->Text[promptRow][c] = overlay.Prompt[c];
        if (overlay.PromptCursor >= 0) {
            screen->CursorRow = static_cast<uint8_t>(promptRow);
            screen->CursorCol = static_cast<uint8_t>(overlay.PromptCursor);
            screen->CursorStart = 13;  // the BIOS's underline in a 16-line cell
            screen->CursorEnd = 14;
        }
    }
    if (overlay.BoxHeight > 0) screen->CursorStart |= 0x20;
}
