// What the program shows, for the page's label of the canvas and its live region: which banner
// runs (the title, the failure banner or the farewell) or the pager, from the program's own
// state (read, never written), and the three banner texts, read as its manual would quote them.
#include <emscripten.h>

#include <cstring>
#include <string>

#include "../driver/driver.h"
#include "../pager/line_index.h"
#include "../platform/cp437.h"
#include "../platform/machine.h"
#include "../platform/utf8.h"
#include "../runtime/banners.h"

namespace {
// The banner's characters as UTF-8, the runs of blanks that space it on the screen as one.
std::string Readable(const ShortString<255>& banner)
{
    std::string out;
    for (int i = 0; i < banner.Length; ++i) {
        uint8_t c = banner.Chars[i];
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        AppendUtf8(out, Cp437ShownAs(c));
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool Same(const ShortString<255>& a, const ShortString<255>& b)
{
    return a.Length == b.Length && std::memcmp(a.Chars, b.Chars, a.Length) == 0;
}
}  // namespace

// 0 the title, 1 the farewell, 2 the failure banner.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebBannerText(int which)
{
    static const std::string Texts[] = {Readable(TitleBanner), Readable(FarewellBanner), Readable(FailureBanner)};
    return Texts[which >= 0 && which < 3 ? which : 0].c_str();
}

// 0 nothing yet (or a refused issue's text), 1 the title, 2 the failure banner, 3 the pager,
// 4 the farewell.
extern "C" EMSCRIPTEN_KEEPALIVE int WebPhase()
{
    if (Machine.VideoMode == VideoModeGraphics) return FailedCheck != StartCheck::None ? 2 : Same(BannerText, FarewellBanner) ? 4 : 1;
    return LineCount >= 0 ? 3 : 0;
}
