// The web host's text mirror: the rows of the text screen, as UTF-8, sent to the page's text
// layer when a drawn picture changes them (selection, copy, find and screen readers read it).
#include <cstring>
#include <string>

#include "../../platform/cp437.h"
#include "../../platform/machine.h"
#include "../../platform/utf8.h"
#include "web.h"

extern "C" void WebTextRow(int row, const char* utf8, int length);  // library.js

namespace {
uint8_t Sent[TextRows][TextColumns];  // the characters the page's rows hold now
bool SentValid = false;               // false: the page's rows are blank (a banner runs)
}  // namespace

void WebMirrorText()
{
    if (Machine.VideoMode == VideoModeGraphics) {
        SentValid = false;  // the page blanks its rows for a banner
        return;
    }
    std::string utf8;
    for (int row = 0; row < TextRows; ++row) {
        uint8_t chars[TextColumns];
        for (int col = 0; col < TextColumns; ++col) chars[col] = Machine.Text[row][col].Char;
        if (SentValid && std::memcmp(chars, Sent[row], TextColumns) == 0) continue;
        std::memcpy(Sent[row], chars, TextColumns);
        utf8.clear();
        AppendCp437Utf8(utf8, chars, TextColumns);
        WebTextRow(row, utf8.data(), static_cast<int>(utf8.size()));
    }
    SentValid = true;
}
