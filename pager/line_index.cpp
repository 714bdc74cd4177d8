// The line index: the size gate with its refusal text, and the one pass over the document
// that records where every line starts.
#include "line_index.h"

#include "../runtime/failure.h"
#include "../platform/console.h"
#include "pager.h"

int32_t LineCount = -1;
int32_t LineStart[LineStartCapacity];

static_assert(sizeof LineStart / sizeof LineStart[0] == 15001, "entries 0 to 15,000");

namespace {

template <std::size_t N>
void Write(const char (&text)[N])
{
    WriteText(reinterpret_cast<const uint8_t*>(text), N - 1);
}

// Rows 1 and 3 stay empty, "ERROR..." stands on row 2 and the reason on row 4.
template <std::size_t N>
void WriteRefusal(const char (&reason)[N])
{
    NewLine();
    TestPendingError();
    Write("ERROR...");
    NewLine();
    TestPendingError();
    NewLine();
    TestPendingError();
    Write(reason);
    NewLine();
    TestPendingError();
}

}  // namespace

bool CheckDocumentSize(TextReader& reader)
{
    // The whole file counts, bytes behind a Ctrl-Z included.
    int32_t size = ReaderSize(reader);
    if (size > MaxDocumentSize) {
        WriteRefusal(TooLargeRefusal);
        return false;
    }
    return true;
}

bool BuildLineIndex(TextReader& reader)
{
    for (;;) {
        bool atEnd = ReaderAtEnd(reader);
        TestPendingError();
        if (atEnd) break;
        // A line start beyond the table has no place in it: the document is refused.
        if (LineCount + 1 == LineStartCapacity) {
            WriteRefusal(TooManyLinesRefusal);
            return false;
        }
        ++LineCount;
        LineStart[LineCount] = ReaderPosition(reader);
        ReaderSkipLine(reader);
        TestPendingError();
    }
    ++LineCount;
    // The entries past the last line lead to the end of the document, where a page reads nothing:
    // as many as a page reads past it (a document shorter than a page). The table's pages beyond
    // are never touched, so a run keeps resident only the part its document fills.
    int32_t end = ReaderPosition(reader);
    TestPendingError();
    for (int32_t i = LineCount; i < LineStartCapacity && i < LineCount + PageRows; ++i) LineStart[i] = end;
    return true;
}
