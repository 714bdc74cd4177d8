// What a line of the document is, stated once for the reader, the aids and the tools: a CR ends
// a line, with one LF right after it belonging to that end (an LF alone is a character of the
// line, shown as its glyph); a Ctrl-Z, or the physical end, ends the document; a last line
// without its CR is a line still. (tools/make-contents.py follows this rule in Python; a test
// compares the two.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t LineFeed = 10;
constexpr uint8_t EndOfDocument = 26;  // Ctrl-Z

// Calls each(start, length) for every line of the document held whole in bytes[0..size). The
// ends are found by memchr, many bytes a step.
template <class Each>
void ForEachDocumentLine(const uint8_t* bytes, std::size_t size, Each each)
{
    if (const void* end = std::memchr(bytes, EndOfDocument, size)) size = static_cast<std::size_t>(static_cast<const uint8_t*>(end) - bytes);
    for (std::size_t start = 0; start < size;) {
        const void* found = std::memchr(bytes + start, CarriageReturn, size - start);
        if (found == nullptr) {
            each(start, size - start);
            return;
        }
        std::size_t i = static_cast<std::size_t>(static_cast<const uint8_t*>(found) - bytes);
        each(start, i - start);
        if (i + 1 < size && bytes[i + 1] == LineFeed) ++i;
        start = i + 1;
    }
}
