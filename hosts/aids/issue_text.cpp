// The issue as text: the same lines the line index finds, in the glyphs the screen shows.
#include "issue_text.h"

#include <cstring>

#include "../../platform/cp437.h"
#include "../../platform/utf8.h"

namespace {

// Each code's UTF-8 bytes as one word (its first byte lowest) and their count: made once, so
// that a character costs three stores and no call.
struct Glyphs {
    uint32_t Bytes[256];
    uint8_t Length[256];
};
Glyphs MakeGlyphs()
{
    Glyphs glyphs{};
    for (int code = 0; code < 256; ++code) {
        std::string bytes;
        AppendUtf8(bytes, Cp437ShownAs(static_cast<uint8_t>(code)));
        uint8_t word[4] = {};
        std::memcpy(word, bytes.data(), bytes.size());
        glyphs.Bytes[code] = uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16;
        glyphs.Length[code] = static_cast<uint8_t>(bytes.size());
    }
    return glyphs;
}

}  // namespace

std::string IssueAsText(const uint8_t* bytes, std::size_t size)
{
    static const Glyphs glyphs = MakeGlyphs();
    const void* ctrlZ = std::memchr(bytes, 26, size);
    const uint8_t* end = ctrlZ ? static_cast<const uint8_t*>(ctrlZ) : bytes + size;
    std::string out;
    out.reserve(static_cast<std::size_t>(end - bytes) * 3 + 1);
    // Written a thousand codes at a time into a small buffer (three bytes a code at most), then
    // appended.
    constexpr std::size_t Codes = 1024;
    char piece[Codes * 3];
    bool lineOpen = false;
    for (const uint8_t* at = bytes; at < end;) {
        const uint8_t* stop = end - at < std::ptrdiff_t(Codes) ? end : at + Codes;
        char* to = piece;
        while (at < stop) {
            uint8_t code = *at++;
            if (code == 13) {
                *to++ = '\n';
                lineOpen = false;
                if (at < end && *at == 10) ++at;
                continue;
            }
            uint32_t word = glyphs.Bytes[code];
            to[0] = static_cast<char>(word);
            to[1] = static_cast<char>(word >> 8);
            to[2] = static_cast<char>(word >> 16);
            to += glyphs.Length[code];
            lineOpen = true;
        }
        out.append(piece, static_cast<std::size_t>(to - piece));
    }
    if (lineOpen) out.push_back('\n');  // a last line without its CR is a line still
    return out;
}
