// The banner texts, byte for byte; every blank counts.
#include "banners.h"

namespace {
template <std::size_t N>
constexpr ShortString<255> Banner(const char (&text)[N])
{
    static_assert(N - 1 == 84, "every banner holds 84 characters");
    ShortString<255> s;
    s.Length = N - 1;
    for (std::size_t i = 0; i + 1 < N; ++i) s.Chars[i] = static_cast<uint8_t>(text[i]);
    return s;
}
}  // namespace

const ShortString<255> TitleBanner =
    Banner("  Vosk Pelvane-Dorix #37  -  June 94        KuMQuaDRo Lives Somewhere In Time...    ");
const ShortString<255> FarewellBanner =
    Banner("  ...And Then There Were None!                      KuMQuaDRo [Vosk]                ");
const ShortString<255> FailureBanner =
    Banner("  ...You Have Boogered Something Up!                KuMQuaDRo [Vosk]                ");

ShortString<255> BannerText = TitleBanner;
