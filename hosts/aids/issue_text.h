// The issue as plain UTF-8 text: every line as the pager shows it, but whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The document in `bytes` (the data file's contents) as UTF-8: up to the first Ctrl-Z, each
// line's codes as the screen shows them (code page 437), each line ended by one LF. A CR ends
// a line, with the one LF right after it; an LF alone stays in the line, shown as its glyph.
std::string IssueAsText(const uint8_t* bytes, std::size_t size);
