// Code page 437, the PC's character set, both ways: the glyph a code shows as a Unicode
// scalar, and the code of a Unicode character that a PC can type or show.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The Unicode scalar of the glyph code `code` shows; 00h gives U+0000 and FFh U+00A0, both blank.
uint32_t Cp437ToUnicode(uint8_t code);
// The character a screen of text shows for `code`: the glyph, with 00h and FFh as a space.
uint32_t Cp437ShownAs(uint8_t code);
// The code that shows `scalar`, searched from 01h (a typed no-break space is FFh); false when the
// code page has no such glyph.
bool Cp437FromUnicode(uint32_t scalar, uint8_t* code);

// Codes as UTF-8, the one conversion of the hosts, the simulator and the aids. Shown: each code
// as a screen of text shows it (Cp437ShownAs). Written: as the program's standard output prints
// it, ASCII (its control codes included) as itself and every other code as its glyph
// (Cp437ToUnicode).
enum class Cp437As : uint8_t { Shown, Written };
void AppendCp437Utf8(std::string& out, const uint8_t* codes, std::size_t count, Cp437As as = Cp437As::Shown);
inline std::string Cp437Utf8(const uint8_t* codes, std::size_t count, Cp437As as = Cp437As::Shown)
{
    std::string out;
    AppendCp437Utf8(out, codes, count, as);
    return out;
}
