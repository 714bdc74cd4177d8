// The three banner texts for the page's label of the canvas while a banner runs. They are the
// program's constants, read as its manual would quote them; which banner runs, the program's
// view handed to the host says.
#include <emscripten.h>

#include <string>

#include "../platform/cp437.h"
#include "../runtime/banners.h"

namespace {
// The banner's characters as UTF-8, the runs of blanks that space it on the screen as one.
std::string Readable(const ShortString<255>& banner)
{
    std::string codes;
    for (int i = 0; i < banner.Length; ++i) {
        uint8_t c = banner.Chars[i];
        if (c == ' ' && (codes.empty() || codes.back() == ' ')) continue;
        codes.push_back(static_cast<char>(c));
    }
    while (!codes.empty() && codes.back() == ' ') codes.pop_back();
    return Cp437Utf8(reinterpret_cast<const uint8_t*>(codes.data()), codes.size());
}
}  // namespace

// 0 the title, 1 the farewell, 2 the failure banner.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebBannerText(int which)
{
    static const std::string Texts[] = {Readable(TitleBanner), Readable(FarewellBanner), Readable(FailureBanner)};
    return Texts[which >= 0 && which < 3 ? which : 0].c_str();
}
