// Code page 437 both ways, over the table generated from data/cp437-unicode.txt.
#include "cp437.h"

#include "pc_tables.h"
#include "utf8.h"

uint32_t Cp437ToUnicode(uint8_t code) { return Cp437Unicode[code]; }

uint32_t Cp437ShownAs(uint8_t code) { return code == 0x00 || code == 0xFF ? 0x20 : Cp437Unicode[code]; }

bool Cp437FromUnicode(uint32_t scalar, uint8_t* code)
{
    // Code 00h shows blank and is never typed: a key gives it as 0 with a scan code.
    for (int c = 1; c < 256; ++c)
        if (Cp437Unicode[c] == scalar) {
            *code = static_cast<uint8_t>(c);
            return true;
        }
    return false;
}

void AppendCp437Utf8(std::string& out, const uint8_t* codes, std::size_t count, Cp437As as)
{
    for (std::size_t i = 0; i < count; ++i) {
        uint8_t c = codes[i];
        AppendUtf8(out, as == Cp437As::Shown ? Cp437ShownAs(c) : c < 0x80 ? c : Cp437ToUnicode(c));
    }
}
