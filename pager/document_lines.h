// What a line of the document is, stated once for the reader, the aids and the tools: a CR ends
// a line, with one LF right after it belonging to that end (an LF alone is a character of the
// line, shown as its glyph); a Ctrl-Z, or the physical end, ends the document; a last line
// without its CR is a line still. (tools/make-contents.py follows this rule in Python; a test
// compares the two.)
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t LineFeed = 10;
constexpr uint8_t EndOfDocument = 26;  // Ctrl-Z

// Calls each(start, length) for every line of the document held whole in bytes[0..size).
template <class Each>
void ForEachDocumentLine(const uint8_t* bytes, std::size_t size, Each each)
{
    std::size_t start = 0, i = 0;
    for (; i < size && bytes[i] != EndOfDocument; ++i) {
        if (bytes[i] != CarriageReturn) continue;
        each(start, i - start);
        if (i + 1 < size && bytes[i + 1] == LineFeed) ++i;
        start = i + 1;
    }
    if (start < i) each(start, i - start);
}
