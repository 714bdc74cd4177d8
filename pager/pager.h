// The pager: 24 lines of the document and a status row, moved by the keys until ESC.
#pragma once
#include <cstdint>

#include "../platform/short_string.h"

extern int32_t TopLine;
extern ShortString<79> StatusText;  // set once by the driver before the pager starts

void RunPager();
void RedrawPage();
