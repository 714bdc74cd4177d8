// UTF-8 both ways: one Unicode scalar of the Basic Multilingual Plane as UTF-8 (every
// code-page-437 glyph is one), and the one decoder of the hosts' and the simulator's text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

inline void AppendUtf8(std::string& out, uint32_t scalar)
{
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | scalar >> 6));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | scalar >> 12));
        out.push_back(static_cast<char>(0x80 | (scalar >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

enum class Utf8Status : uint8_t {
    Scalar,      // a whole character of Length bytes
    Malformed,   // Length bytes that are no character: skip them and go on
    Incomplete,  // all n bytes begin one character: more may come
};

struct Utf8Step {
    Utf8Status Status;
    std::size_t Length;
    uint32_t Scalar;  // for Status::Scalar
};

// Decodes the character at s[0..n), n >= 1. Strict: overlong forms, surrogates and scalars
// past U+10FFFF are malformed, and a bad continuation byte ends the malformed part before it.
inline Utf8Step DecodeUtf8(const uint8_t* s, std::size_t n)
{
    uint8_t lead = s[0];
    if (lead < 0x80) return {Utf8Status::Scalar, 1, lead};
    std::size_t length;
    uint32_t scalar, minimum;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, scalar = lead & 0x1Fu, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, scalar = lead & 0x0Fu, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, scalar = lead & 0x07u, minimum = 0x10000;
    else return {Utf8Status::Malformed, 1, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= n) return {Utf8Status::Incomplete, n, 0};
        if ((s[i] & 0xC0) != 0x80) return {Utf8Status::Malformed, i, 0};
        scalar = scalar << 6 | (s[i] & 0x3Fu);
    }
    bool surrogate = scalar >= 0xD800 && scalar <= 0xDFFF;
    if (scalar < minimum || scalar > 0x10FFFF || surrogate) return {Utf8Status::Malformed, length, 0};
    return {Utf8Status::Scalar, length, scalar};
}
