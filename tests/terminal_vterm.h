// A real terminal for the terminal host's tests: libvterm fed with the host's bytes, read
// back as cells, cursor and the terminal's modes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

// A cell as the terminal holds it; colours coded as TerminalCell's (index, or TerminalRgb |
// 0xRRGGBB), or VtDefaultColour.
struct VtCell {
    uint32_t Glyph;  // a blank for a cell erased or never written
    uint32_t Fg, Bg;
    bool Blink, Bold;
};
constexpr uint32_t VtDefaultColour = 0xFFFFFFFF;

class VtScreen {
public:
    VtScreen(int rows, int cols);
    ~VtScreen();
    VtScreen(const VtScreen&) = delete;
    VtScreen& operator=(const VtScreen&) = delete;

    void Feed(const std::string& bytes);
    void Resize(int rows, int cols);
    VtCell Cell(int row, int col) const;
    std::string RowText(int row, int fromCol, int cols) const;  // UTF-8
    int CursorRow() const;
    int CursorCol() const;

    bool CursorVisible = true;
    bool AltScreen = false;
    int CursorShape = 0;    // as last set: VTERM_PROP_CURSORSHAPE_*, 0 never set
    bool CursorBlink = true;
    int Bells = 0;
    std::vector<std::string> OtherProps;  // title, icon name, mouse, reverse video...
    std::string Replies;                  // what the terminal answered (it never should)

private:
    VTerm* vt_;
    VTermScreen* screen_;
};
