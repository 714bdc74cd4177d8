// The pager: 24 lines of the document and a status row, moved by the keys until ESC.
#pragma once
#include <cstdint>

#include "../platform/short_string.h"

constexpr int32_t PageRows = 24;  // document rows 1 to 24; row 25 is the status row

extern int32_t TopLine;             // the document line shown on row 1
extern ShortString<79> PageBuffer[PageRows];
extern ShortString<79> StatusText;  // set once by the driver before the pager starts
extern ShortString<5> LineNumberText;
extern uint16_t PagerAttribute;     // the attribute found when a redraw begins
extern uint8_t LastKey;             // the code last read by the key loop

// Puts every object of pager/ (the reader, the line index, the page) back as at program start.
void PagerReset();

void RunPager();
void RedrawPage();
