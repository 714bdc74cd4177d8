// The three banner texts for the page's label of the canvas while a banner runs. They are the
// program's constants, read as its manual would quote them; which banner runs, the program's
// view handed to the host says.
#include <emscripten.h>

#include <string>

#include "../platform/cp437.h"
#include "../platform/host.h"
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

// The banner of a phase (a ProgramPhase): the title's, the farewell's or the failure's; the
// title's for any other.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebBannerText(int phase)
{
    static const std::string Title = Readable(TitleBanner), Farewell = Readable(FarewellBanner), Failure = Readable(FailureBanner);
    return phase == static_cast<int>(ProgramPhase::Farewell)  ? Farewell.c_str()
           : phase == static_cast<int>(ProgramPhase::Failure) ? Failure.c_str()
                                                               : Title.c_str();
}
