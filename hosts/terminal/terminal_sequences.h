// The pieces of ECMA-48 the terminal host's frames are made of: numbers, colours as SGR takes
// them, and control sequences of one number.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t TerminalDefaultColour = 0xFFFFFFFE;  // the pen's colours after SGR 0: the terminal's own

void TerminalAppendNumber(std::string* out, int n);
// SGR's parameters for a colour: a palette index, TerminalRgb | 0xRRGGBB, or the default.
void TerminalAppendColour(std::string* out, uint32_t colour, bool background);
// The same two written at p, which has room for TerminalPutRoom bytes; each returns the end.
// A frame's cells are written through these into a buffer of their own, then appended at once.
constexpr int TerminalPutRoom = 20;
char* TerminalPutNumber(char* p, int n);
char* TerminalPutColour(char* p, uint32_t colour, bool background);
void TerminalCsi(std::string* out, int n, char final);  // CSI n final, n left out when 1
