// The pieces of ECMA-48 the terminal host's frames are made of: numbers, colours as SGR takes
// them, and control sequences of one number.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t TerminalDefaultColour = 0xFFFFFFFE;  // the pen's colours after SGR 0: the terminal's own

void TerminalAppendNumber(std::string* out, int n);
// SGR's parameters for a colour: a palette index, TerminalRgb | 0xRRGGBB, or the default.
void TerminalAppendColour(std::string* out, uint32_t colour, bool background);
void TerminalCsi(std::string* out, int n, char final);  // CSI n final, n left out when 1
