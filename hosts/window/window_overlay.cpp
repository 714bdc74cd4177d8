// The reading aids' overlay in the window: the prompt over the status row, the help box, laid
// over a copy of the text screen before it is rendered; the matched cells inverted as a
// selection is.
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

bool WindowOverlayRender(int64_t frame, uint32_t* dots)
{
    if (!On || Pc->Machine->VideoMode != VideoModeText) return false;
    PcMachine screen = *Pc->Machine;
    HostOverlayLay(Overlay, TextRows - 1, &screen);
    Pc->RenderText(screen, frame, dots);
    if (Overlay.MarkLength > 0) {
        int first = Overlay.MarkRow * TextColumns + Overlay.MarkColumn;
        WindowInvertCells(dots, first, first + Overlay.MarkLength - 1);
    }
    return true;
}
