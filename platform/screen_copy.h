// A copy of what the emulated screen shows, for hosts that draw only when it has changed.
#pragma once
#include "machine.h"

struct ScreenCopy {
    bool Valid;
    uint8_t Mode;
    uint8_t CursorCol, CursorRow, CursorStart, CursorEnd;
    TextCell Text[TextRows][TextColumns];
    uint8_t Palette[256][3];
    uint8_t Frame[FrameBufferSize];  // kept in mode 13h only
};

bool ScreenCopyMatches(const ScreenCopy& copy);  // the machine shows exactly this now
void ScreenCopyTake(ScreenCopy& copy);           // copies what the machine shows now
