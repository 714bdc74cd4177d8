// The web host's text mirror: the rows of the text screen, as UTF-8, sent to the page's text
// layer when a drawn picture changes them (selection, copy, find and screen readers read it).
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "../../platform/cp437.h"
#include "../../platform/machine.h"
#include "../../platform/utf8.h"
#include "web.h"

extern "C" void WebTextRow(int row, const char* utf8, int length);  // library.js
extern "C" void WebTextMove(int first, int count, int shift);      // library.js

namespace {
using RowChars = std::array<uint8_t, TextColumns>;
RowChars Sent[TextRows];  // the characters the page's rows hold now
bool SentValid = false;   // false: the page's rows are blank (a banner runs)

// The run of rows whose text the page's row `shift` below or above holds (the pager's scroll by
// a line) that spares the most rows written: the page moves those rows instead. {0, 0, 0}: none.
struct RowMove {
    int First, Count, Shift;
};
RowMove RowsToMove(const RowChars (&now)[TextRows])
{
    RowMove best{0, 0, 0};
    int bestSpared = 1;  // moving one row spares nothing: the row it leaves is written instead
    for (int shift : {1, -1})
        for (int row = 0, run = 0, spared = 0; row < TextRows; ++row) {
            int from = row + shift;
            if (from >= 0 && from < TextRows && now[row] == Sent[from]) {
                ++run;
                spared += now[row] != Sent[row];
            } else {
                run = spared = 0;
            }
            if (spared > bestSpared) {
                best = {row - run + 1, run, shift};
                bestSpared = spared;
            }
        }
    return best;
}
}  // namespace

void WebMirrorText()
{
    if (Machine.VideoMode == VideoModeGraphics) {
        SentValid = false;  // the page blanks its rows for a banner
        return;
    }
    RowChars now[TextRows];
    for (int row = 0; row < TextRows; ++row)
        for (int col = 0; col < TextColumns; ++col) now[row][col] = Machine.Text[row][col].Char;
    if (SentValid) {
        // The page's rows turn as its nodes do: the row the run leaves takes the run's other end.
        RowMove move = RowsToMove(now);
        if (move.Count > 0) {
            WebTextMove(move.First, move.Count, move.Shift);
            if (move.Shift > 0) std::rotate(Sent + move.First, Sent + move.First + 1, Sent + move.First + move.Count + 1);
            else std::rotate(Sent + move.First - 1, Sent + move.First + move.Count - 1, Sent + move.First + move.Count);
        }
    }
    std::string utf8;
    for (int row = 0; row < TextRows; ++row) {
        if (SentValid && now[row] == Sent[row]) continue;
        Sent[row] = now[row];
        utf8.clear();
        AppendCp437Utf8(utf8, now[row].data(), TextColumns);
        WebTextRow(row, utf8.data(), static_cast<int>(utf8.size()));
    }
    SentValid = true;
}
