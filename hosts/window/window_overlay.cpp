// The reading aids' overlay in the window: the prompt over the status row, the help box, laid
// over a copy of the text screen before it is rendered; the matched cells inverted as a
// selection is.
#include <algorithm>

#include "window.h"

namespace {
HostOverlay Overlay{};
bool On = false;
}  // namespace

void WindowOverlaySet(const HostOverlay* overlay)
{
    On = overlay != nullptr;
    if (overlay) Overlay = *overlay;
}

bool WindowOverlayBlinks() { return On && Overlay.PromptShown && Overlay.PromptCursor >= 0; }

const PcMachine& WindowOverlayScreen()
{
    if (!On || Pc->Machine->VideoMode != VideoModeText) return *Pc->Machine;
    static PcMachine screen;  // the PC's state is large: kept out of the stack
    screen = *Pc->Machine;
    HostOverlayLay(Overlay, TextRows - 1, &screen);
    return screen;
}

void WindowOverlayMark(uint32_t* dots, int row)
{
    if (!On || Overlay.MarkLength <= 0 || Pc->Machine->VideoMode != VideoModeText) return;
    int first = Overlay.MarkRow * TextColumns + Overlay.MarkColumn;
    WindowInvertCells(dots, std::max(first, row * TextColumns), std::min(first + Overlay.MarkLength, (row + 1) * TextColumns) - 1);
}
