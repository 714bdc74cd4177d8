// Comparing the emulated screen with a host's copy of what it last showed.
#include "screen_copy.h"

#include <cstring>

// Compares a host's snapshot with the global Machine and FrameBuffer, and refreshes it from them.
// Both functions must cover the same fields, or a change goes unseen; the blink phase is not among
// them.
bool ScreenCopyMatches(const ScreenCopy& copy)
{
    // Valid is tested first, so short-circuiting leaves the rest of an untaken copy unread.
    return copy.Valid && copy.Mode == Machine.VideoMode && copy.CursorCol == Machine.CursorCol &&
           copy.CursorRow == Machine.CursorRow && copy.CursorStart == Machine.CursorStart &&
           copy.CursorEnd == Machine.CursorEnd && std::memcmp(copy.Text, Machine.Text, sizeof copy.Text) == 0 &&
           std::memcmp(copy.Palette, Machine.Palette, sizeof copy.Palette) == 0 &&
           (Machine.VideoMode != VideoModeGraphics || std::memcmp(copy.Frame, FrameBuffer, sizeof copy.Frame) == 0);
}

void ScreenCopyTake(ScreenCopy& copy)
{
    copy.Valid = true;
    copy.Mode = Machine.VideoMode;
    copy.CursorCol = Machine.CursorCol;
    copy.CursorRow = Machine.CursorRow;
    copy.CursorStart = Machine.CursorStart;
    copy.CursorEnd = Machine.CursorEnd;
    std::memcpy(copy.Text, Machine.Text, sizeof copy.Text);
    std::memcpy(copy.Palette, Machine.Palette, sizeof copy.Palette);
    // In text mode Frame keeps stale bytes; the Mode test in ScreenCopyMatches fails before they
    // could be compared.
    if (Machine.VideoMode == VideoModeGraphics) std::memcpy(copy.Frame, FrameBuffer, sizeof copy.Frame);
}
