// The web host's key presses (its one file free of Emscripten, built natively here): the
// browser's key and character through the PC keyboard's decision, and which presses the
// browser keeps for its own shortcuts.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "../hosts/web/web.h"

namespace {

// Checks WebKeyPress from two sides. The first test runs a table of presses through it and
// compares the decision and, for a key, the character and scan code. The second parses the text of
// WebKeyCodes into a map, compares it with known usages, then feeds its usages back through
// WebKeyPress, so a name that leads to no key shows up. The tests share no state.
struct Case {
    const char* What;
    uint16_t Usage;
    uint8_t Modifiers;
    uint32_t Codepoint;  // KeyboardEvent.key when one character
    PcPress Press;
    // Compared only when Press is Key; in the other rows the zeros are fillers.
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
        // Starts as a Break with 99s, so a Key result that leaves a field unfilled fails below.
        HostEvent key{HostEventKind::Break, 99, 99};
        PcPress press = WebKeyPress(c.Usage, c.Modifiers, c.Codepoint, &key);
        EXPECT_EQ(press, c.Press) << c.What;
        if (press != PcPress::Key) continue;
        EXPECT_EQ(key.Kind, HostEventKind::Key) << c.What;
        EXPECT_EQ(key.Char, c.Char) << c.What;
        EXPECT_EQ(key.Scan, c.Scan) << c.What;
    }
}

// The page's table of the browser's key names: each name once, with the usage the browser's own
// naming gives it; and every key the page names reaches the PC (a scan code, or the break).
TEST(WebKeys, TheBrowsersNamesOfThePcsKeys)
{
    std::map<std::string, int> usages;
    std::istringstream list(WebKeyCodes());
    for (std::string pair; list >> pair;) {
        // Stop at a pair without "=", as the cuts below need its position; the usage after it is
        // read as decimal.
        std::size_t at = pair.find('=');
        ASSERT_NE(at, std::string::npos) << pair;
        // emplace refuses a name already in the map, which is how a repeat is noticed.
        EXPECT_TRUE(usages.emplace(pair.substr(0, at), std::stoi(pair.substr(at + 1))).second) << pair << " twice";
    }
    const std::pair<const char*, int> known[] = {
        {"KeyA", 0x04}, {"KeyZ", 0x1D}, {"Digit1", 0x1E}, {"Digit0", 0x27}, {"Enter", 0x28}, {"Escape", 0x29},
        {"Space", 0x2C}, {"Backquote", 0x35}, {"F1", 0x3A}, {"F12", 0x45}, {"Pause", 0x48}, {"PageDown", 0x4E},
        {"ArrowUp", 0x52}, {"NumpadEnter", 0x58}, {"Numpad1", 0x59}, {"Numpad0", 0x62}, {"NumpadDecimal", 0x63},
        {"IntlBackslash", 0x64},
    };
    // Indexing adds a missing name with usage 0, so it fails here and also raises the size counted
    // next.
    for (auto [code, usage] : known) EXPECT_EQ(usages[code], usage) << code;
    // The sum is 92 names.
    EXPECT_EQ(usages.size(), 34u + 26 + 20 + 12);
    for (const auto& [code, usage] : usages) {
        HostEvent key{};
        PcPress press = WebKeyPress(static_cast<uint16_t>(usage), 0, 0, &key);
        // No character is passed, so a key that needs one may not come back as Key; its scan code
        // is then looked up from the usage alone.
        uint8_t scan = press == PcPress::Key ? key.Scan : PcScanOfUsage(static_cast<uint16_t>(usage));
        // A key without a scan code still passes if Ctrl turns it into the break, as Ctrl+Pause
        // does in Cases. The scan was copied before this second call can change key.
        bool reaches = scan != 0 || WebKeyPress(static_cast<uint16_t>(usage), WebCtrl, 0, &key) == PcPress::Break;
        EXPECT_TRUE(reaches) << code << " reaches the PC as no key";
    }
}

}  // namespace
