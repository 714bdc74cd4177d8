// Length-prefixed texts of fixed capacity, the program's one string type.
#pragma once
#include <cstddef>
#include <cstdint>

template <std::size_t Capacity>
struct ShortString {
    static_assert(Capacity >= 1 && Capacity <= 255, "a length byte holds at most 255");
    uint8_t Length = 0;
    uint8_t Chars[Capacity] = {};
};

// Stores text into a short string; a longer text keeps only its first Capacity characters.
template <std::size_t Capacity>
void AssignShortString(ShortString<Capacity>& to, const uint8_t* text, std::size_t length)
{
    if (length > Capacity) length = Capacity;
    for (std::size_t i = 0; i < length; ++i) to.Chars[i] = text[i];
    to.Length = static_cast<uint8_t>(length);
}

template <std::size_t Capacity, std::size_t N>
void AssignShortString(ShortString<Capacity>& to, const char (&literal)[N])
{
    AssignShortString(to, reinterpret_cast<const uint8_t*>(literal), N - 1);
}

template <std::size_t To, std::size_t From>
void AssignShortString(ShortString<To>& to, const ShortString<From>& from)
{
    AssignShortString(to, from.Chars, from.Length);
}
