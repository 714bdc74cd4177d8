// How the program's messages say a figure or a value from outside, for every line it writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// 264890 as "264,890".
inline std::string Grouped(int64_t n)
{
    std::string digits = std::to_string(n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n)), out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// A value from outside (an argument, the environment) as a message shows it: its first `shown`
// bytes, each that is not printable ASCII as '?', between `quote`s (none for 0), and "..." after
// them for the rest.
inline std::string Quoted(std::string_view value, char quote = '"', std::size_t shown = 40)
{
    std::string out;
    if (quote) out.push_back(quote);
    for (std::size_t i = 0; i < value.size() && i < shown; ++i) out.push_back(value[i] >= 0x20 && value[i] < 0x7f ? value[i] : '?');
    if (quote) out.push_back(quote);
    if (value.size() > shown) out += "...";
    return out;
}
