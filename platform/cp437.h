// Code page 437, the PC's character set, both ways: the glyph a code shows as a Unicode
// scalar, and the code of a Unicode character that a PC can type or show.
#pragma once
#include <cstdint>

// The Unicode scalar of the glyph code `code` shows; 00h gives U+0000 and FFh U+00A0, both blank.
uint32_t Cp437ToUnicode(uint8_t code);
// The character a screen of text shows for `code`: the glyph, with 00h and FFh as a space.
uint32_t Cp437ShownAs(uint8_t code);
// The code that shows `scalar`, searched from 01h (a typed no-break space is FFh); false when the
// code page has no such glyph.
bool Cp437FromUnicode(uint32_t scalar, uint8_t* code);
