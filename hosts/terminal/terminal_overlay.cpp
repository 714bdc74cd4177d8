// The reading aids' overlay in the terminal: the prompt on the bottom row the terminal shows,
// the matched cells in swapped colours, as reverse video would show them.
#include "terminal.h"

int TerminalPromptRow(int viewRows) { return viewRows < TextRows ? TerminalMinRows - 1 : TextRows - 1; }

void TerminalComposeOverlaid(const PcMachine& machine, const HostOverlay& overlay, int viewRows, const TerminalCaps& caps,
                             TerminalPicture* picture)
{
    PcMachine screen = machine;
    HostOverlayLay(overlay, TerminalPromptRow(viewRows), &screen);
    TerminalCompose(screen, nullptr, caps, picture);
    picture->PromptOver = overlay.PromptShown;
    // Marked, a cell's background takes its foreground colour and the other way round.
    for (int c = 0; c < TextColumns; ++c) {
        if (overlay.MarkRow < 0 || overlay.MarkRow >= TextRows || !HostOverlayMarks(overlay, overlay.MarkRow, c)) continue;
        TerminalCell& cell = picture->Cells[overlay.MarkRow][c];
        uint8_t attr = screen.Text[overlay.MarkRow][c].Attr;
        cell.Bg = TerminalTextColour(attr & 15, caps.TrueColour);
        if (cell.Fg != TerminalAnyFg) cell.Fg = TerminalTextColour(attr >> 4 & 7, caps.TrueColour);
    }
}
