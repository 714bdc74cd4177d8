// The web host's key presses (its one file free of Emscripten, built natively here): the
// browser's key and character through the PC keyboard's decision, and which presses the
// browser keeps for its own shortcuts.
#include <gtest/gtest.h>

#include "../hosts/web/web.h"

namespace {

struct Case {
    const char* What;
    uint16_t Usage;
    uint8_t Modifiers;
    uint32_t Codepoint;  // KeyboardEvent.key when one character
    PcPress Press;
    uint8_t Char, Scan;
};

constexpr Case Cases[] = {
    {"Down", Usage::Down, 0, 0, PcPress::Key, 0, ScanDown},
    {"Ctrl+Down still moves", Usage::Down, WebCtrl, 0, PcPress::Key, 0, ScanDown},
    {"PgDn", Usage::PageDown, 0, 0, PcPress::Key, 0, ScanPgDn},
    {"F12", Usage::Function(12), 0, 0, PcPress::Key, 0, ScanF12},
    {"keypad 8 without NumLock", Usage::Keypad(8), 0, 0, PcPress::Key, 0, ScanUp},
    {"a", Usage::Letter('a'), 0, 'a', PcPress::Key, 'a', 30},
    {"Shift+a", Usage::Letter('a'), WebShift, 'A', PcPress::Key, 'A', 30},
    {"space", Usage::Space, 0, ' ', PcPress::Key, ' ', ScanSpace},
    {"e acute types its code-page code", Usage::Digit(2), 0, 0xE9, PcPress::Key, 0x82, 3},
    {"a no-break space is FFh", Usage::Space, WebShift, 0xA0, PcPress::Key, 0xFF, ScanSpace},
    {"the euro sign has no code", Usage::Letter('e'), 0, 0x20AC, PcPress::Nothing, 0, 0},
    {"Esc", Usage::Escape, 0, 0, PcPress::Key, 27, ScanEsc},
    {"Enter", Usage::Enter, 0, 0, PcPress::Key, 13, ScanEnter},
    {"Shift+Tab", Usage::Tab, WebShift, 0, PcPress::Key, 0, ScanTab},
    {"Ctrl+C breaks", Usage::Letter('c'), WebCtrl, 'c', PcPress::Break, 0, 0},
    {"Ctrl+C by the layout's letter", Usage::Letter('i'), WebCtrl, 'c', PcPress::Break, 0, 0},
    {"Ctrl+Pause breaks", Usage::Pause, WebCtrl, 0, PcPress::Break, 0, 0},
    {"Alt+Enter", Usage::Enter, WebAlt, 0, PcPress::ToggleFullScreen, 0, 0},
    {"Alt+keypad Enter", Usage::KeypadEnter, WebAlt, 0, PcPress::ToggleFullScreen, 0, 0},
    {"Ctrl+R stays the browser's", Usage::Letter('r'), WebCtrl, 'r', PcPress::Nothing, 0, 0},
    {"Alt+F stays the browser's", Usage::Letter('f'), WebAlt, 'f', PcPress::Nothing, 0, 0},
    {"the system key stays the browser's", Usage::Down, WebMeta, 0, PcPress::Nothing, 0, 0},
    {"Shift alone", 0xE1, WebShift, 0, PcPress::Nothing, 0, 0},
};

TEST(WebKeys, PressesAsThePcAndTheBrowserTakeThem)
{
    for (const Case& c : Cases) {
        HostEvent key{HostEventKind::Break, 99, 99};
        PcPress press = WebKeyPress(c.Usage, c.Modifiers, c.Codepoint, &key);
        EXPECT_EQ(press, c.Press) << c.What;
        if (press != PcPress::Key) continue;
        EXPECT_EQ(key.Kind, HostEventKind::Key) << c.What;
        EXPECT_EQ(key.Char, c.Char) << c.What;
        EXPECT_EQ(key.Scan, c.Scan) << c.What;
    }
}

}  // namespace
