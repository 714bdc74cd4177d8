// The pager: 24 lines of the document and a status row, moved by the keys until ESC.
#pragma once
#include <cstdint>

#include "../platform/short_string.h"

// The page's geometry, stated here alone: the document on rows 1 to 24, the status row on
// row 25 reading the bottom row's line (0-based), so 23 on the first page.
constexpr int32_t PageRows = 24;
constexpr int32_t FirstStatusLine = PageRows - 1;
constexpr uint8_t LineColumns = 79;  // a line's first codes the page shows; the rest is not read
// The status row's layout (screen columns and rows 1-based): the line number right-aligned in
// columns 2-6, the driver's key help (StatusText) from column 8.
constexpr uint8_t StatusRow = PageRows + 1;
constexpr uint8_t StatusNumberColumn = 2;
constexpr uint8_t StatusNumberWidth = 5;
constexpr uint8_t StatusTextColumn = 8;

extern int32_t TopLine;             // the document line shown on row 1
extern ShortString<LineColumns> PageBuffer[PageRows];
extern ShortString<79> StatusText;  // set once by the driver before the pager starts
extern ShortString<5> LineNumberText;
extern uint16_t PagerAttribute;     // the attribute found when a redraw begins
extern uint8_t LastKey;             // the code last read by the key loop

// Puts every object of pager/ (the reader, the line index, the page) back as at program start.
void PagerReset();

void RunPager();
void RedrawPage();
