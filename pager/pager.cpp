// The pager: 24 document lines read afresh from the data file on every redraw, the status
// row with the line number and the key help, and the keys that move the page.
#include "pager.h"

#include "../runtime/failure.h"
#include "../platform/console.h"
#include "../platform/pc_keys.h"
#include "../platform/video.h"
#include "line_index.h"
#include "text_reader.h"

int32_t TopLine = 0;
ShortString<LineColumns> PageBuffer[PageRows];
ShortString<79> StatusText;
ShortString<5> LineNumberText;
uint16_t PagerAttribute = 0;
uint8_t LastKey = 0;

static_assert(sizeof LineNumberText.Chars == StatusNumberWidth, "the line number fills its columns");

void PagerReset()
{
    DataFile = TextReader{};
    LineCount = -1;
    for (int32_t& start : LineStart) start = 0;
    TopLine = 0;
    for (auto& row : PageBuffer) row = {};
    StatusText = {};
    LineNumberText = {};
    PagerAttribute = 0;
    LastKey = 0;
}

namespace {

constexpr uint8_t LineNumberColour = 11;  // light cyan
constexpr uint8_t KeyHelpColour = 15;     // white

// The key codes the pager acts on; the moving ones are scan codes and capital letters alike.
enum : uint8_t { KeyEsc = PcKeys::Esc.Char, KeyUp = ScanUp, KeyDown = ScanDown, KeyPgUp = ScanPgUp, KeyPgDn = ScanPgDn, KeyHome = ScanHome, KeyEnd = ScanEnd };

ShortString<LineColumns> LineText;  // each line as it is read, before it goes into its slot

// The number right-aligned in 5 columns with leading blanks.
void FormatLineNumber(int32_t number)
{
    uint8_t digits[12];
    std::size_t count = 0;
    uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    do {
        digits[count++] = static_cast<uint8_t>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) digits[count++] = '-';
    uint8_t text[12];
    std::size_t length = 0;
    for (std::size_t pad = count; pad < sizeof LineNumberText.Chars; ++pad) text[length++] = ' ';
    while (count > 0) text[length++] = digits[--count];
    AssignShortString(LineNumberText, text, length);
}

// The last line of the page may not run past the last line of the document, and a document
// shorter than a page starts at its first line.
void BoundBottom()
{
    if (LineCount - FirstStatusLine <= TopLine) TopLine = LineCount - PageRows;
    if (TopLine < 0) TopLine = 0;
}

}  // namespace

void RedrawPage()
{
    const int32_t last = TopLine + FirstStatusLine;
    for (int32_t i = TopLine; i <= last; ++i) {
        ReaderSeek(DataFile, LineStart[i]);
        ReaderReadText(DataFile, LineText, LineColumns);
        ReaderSkipLine(DataFile);
        TestPendingError();
        PageBuffer[i - TopLine] = LineText;
    }

    MoveCursor(1, 1);
    PagerAttribute = CurrentAttribute;
    FormatLineNumber(last);
    // One wait: a retrace already in progress is good enough to start drawing.
    while (!InVerticalRetrace()) {}
    for (const ShortString<LineColumns>& row : PageBuffer) {
        ClearToLineEnd();
        WriteText(row);
        NewLine();
        TestPendingError();
    }
    MoveCursor(StatusNumberColumn, StatusRow);
    SetForeground(LineNumberColour);
    WriteText(LineNumberText);
    TestPendingError();
    MoveCursor(StatusTextColumn, StatusRow);
    SetForeground(KeyHelpColour);
    WriteText(StatusText);
    TestPendingError();
    CurrentAttribute = static_cast<uint8_t>(PagerAttribute & 0xFF);
    WaitMilliseconds(1);
}

void RunPager()
{
    TopLine = 0;
    RedrawPage();
    for (;;) {
        while (!KeyWaiting()) {}
        LastKey = NextKey();
        switch (LastKey) {
        case KeyEsc:
            return;
        case KeyUp:
            if (TopLine > 0) --TopLine;
            break;
        case KeyDown:
            ++TopLine;
            BoundBottom();
            break;
        case KeyPgUp:
            TopLine -= PageRows;
            if (TopLine < 1) TopLine = 0;
            break;
        case KeyPgDn:
            TopLine += PageRows;
            BoundBottom();
            break;
        case KeyHome:
            TopLine = 0;
            break;
        case KeyEnd:
            TopLine = LineCount - PageRows;
            if (TopLine < 0) TopLine = 0;
            break;
        default:
            continue;  // not a moving key: no redraw
        }
        RedrawPage();
    }
}
