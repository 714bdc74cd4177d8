// libvterm as the terminal under test: cells, cursor and modes of what the host drew.
#include "terminal_vterm.h"

#include <vterm.h>

#include "../hosts/terminal/terminal.h"
#include "../platform/utf8.h"

namespace {

// The default test comes first because libvterm marks a default colour with an extra flag on an
// ordinary colour, which would otherwise come back as its index or RGB value. Red 0x12, green
// 0x34, blue 0x56 give TerminalRgb | 0x123456.
uint32_t Colour(const VTermColor& c, bool background)
{
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) return VtDefaultColour;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return TerminalRgb | uint32_t(c.rgb.red) << 16 | uint32_t(c.rgb.green) << 8 | c.rgb.blue;
}

int OnProp(VTermProp prop, VTermValue* value, void* user)
{
    auto* s = static_cast<VtScreen*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: s->CursorVisible = value->boolean; break;
    case VTERM_PROP_ALTSCREEN: s->AltScreen = value->boolean; break;
    case VTERM_PROP_CURSORSHAPE: s->CursorShape = value->number; break;
    case VTERM_PROP_CURSORBLINK: s->CursorBlink = value->boolean; break;
    // A null title is recorded as "title " with nothing after it.
    case VTERM_PROP_TITLE: s->OtherProps.push_back(std::string("title ") + (value->string ? value->string : "")); break;
    case VTERM_PROP_ICONNAME: s->OtherProps.push_back("icon name"); break;
    case VTERM_PROP_REVERSE: s->OtherProps.push_back("reverse video"); break;
    case VTERM_PROP_MOUSE: s->OtherProps.push_back("mouse"); break;
    default: s->OtherProps.push_back("prop " + std::to_string(int(prop))); break;
    }
    return 1;
}

int OnBell(void* user)
{
    ++static_cast<VtScreen*>(user)->Bells;
    return 1;
}

void OnOutput(const char* bytes, size_t length, void* user) { static_cast<VtScreen*>(user)->Replies.append(bytes, length); }

// libvterm keeps a pointer to this table rather than a copy, so it must outlive the terminals.
// They share it; the user pointer tells the screens apart.
VTermScreenCallbacks Callbacks = {};

}  // namespace

VtScreen::VtScreen(int rows, int cols)
{
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, OnOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    Callbacks.settermprop = OnProp;
    Callbacks.bell = OnBell;
    vterm_screen_set_callbacks(screen_, &Callbacks, this);
    // Without this libvterm has no second buffer and ignores a switch to the alternate screen.
    vterm_screen_enable_altscreen(screen_, 1);
    // Reset runs after the callbacks are set, so the cursor properties it sets reach the fields.
    vterm_screen_reset(screen_, 1);
}

// Freeing the terminal also frees screen_, which it owns.
VtScreen::~VtScreen() { vterm_free(vt_); }

void VtScreen::Feed(const std::string& bytes)
{
    // Callbacks run inside this call, and a sequence cut short here continues with the next Feed.
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
}

void VtScreen::Resize(int rows, int cols) { vterm_set_size(vt_, rows, cols); }

// The position must lie inside the current size. Only the cell's first code point is kept;
// combining marks are dropped.
VtCell VtScreen::Cell(int row, int col) const
{
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    // An erased cell holds no character: on the screen it is a blank.
    return {cell.chars[0] ? cell.chars[0] : 0x20, Colour(cell.fg, false), Colour(cell.bg, true), cell.attrs.blink != 0, cell.attrs.bold != 0};
}

// Trailing blanks stay: fromCol 2 and cols 3 read columns 2, 3 and 4.
std::string VtScreen::RowText(int row, int fromCol, int cols) const
{
    std::string text;
    for (int c = fromCol; c < fromCol + cols; ++c) {
        AppendUtf8(text, Cell(row, c).Glyph);
    }
    return text;
}

// Zero-based, read from libvterm's state layer, which tracks the cursor.
int VtScreen::CursorRow() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int VtScreen::CursorCol() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}
