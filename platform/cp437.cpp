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

namespace {

// Each code's UTF-8 bytes as one word (its first byte lowest) and their count, for one reading
// of the codes: made once, so that a long run of codes costs three stores a code and no call.
struct Utf8Table {
    uint32_t Bytes[256];
    uint8_t Length[256];
};

Utf8Table MakeTable(Cp437As as)
{
    Utf8Table table{};
    for (int code = 0; code < 256; ++code) {
        auto c = static_cast<uint8_t>(code);
        std::string bytes;
        AppendUtf8(bytes, as == Cp437As::Shown ? Cp437ShownAs(c) : c < 0x80 ? c : Cp437ToUnicode(c));
        for (std::size_t i = 0; i < bytes.size(); ++i) table.Bytes[code] |= uint32_t(uint8_t(bytes[i])) << (8 * i);
        table.Length[code] = static_cast<uint8_t>(bytes.size());
    }
    return table;
}

}  // namespace

void AppendCp437Utf8(std::string& out, const uint8_t* codes, std::size_t count, Cp437As as)
{
    static const Utf8Table shown = MakeTable(Cp437As::Shown), written = MakeTable(Cp437As::Written);
    const Utf8Table& table = as == Cp437As::Shown ? shown : written;
    // Room for three bytes a code, then cut to what was written.
    std::size_t at = out.size();
    out.resize(at + count * 3);
    char* to = out.data() + at;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t word = table.Bytes[codes[i]];
        to[0] = static_cast<char>(word);
        to[1] = static_cast<char>(word >> 8);
        to[2] = static_cast<char>(word >> 16);
        to += table.Length[codes[i]];
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}
