// Hostile bytes: pelvan37 on the terminal host, on a pseudo-terminal, pages through a document
// of every byte value, escape sequences of every kind, C1 controls and broken UTF-8. What it
// sends the terminal holds nothing but text and the host's own sequences, a real terminal
// (libvterm) shows the document's bytes as their glyphs and is asked nothing, and afterwards
// title, modes, colours and clipboard are as they were. And a terminal that stops reading as
// the run ends: the last words wait for it within a bound, and the run ends with its status.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "../hosts/headless/headless.h"
#include "../platform/cp437.h"
#include "../programs/sim.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Text, escape sequences of every family, C1 controls, and byte strings that are no UTF-8.
std::vector<std::string> HostileLines()
{
    std::vector<std::string> lines;
    std::string every;
    for (int b = 0; b < 256; ++b)
        if (b != 13 && b != 26) every.push_back(static_cast<char>(b));
    for (std::size_t at = 0; at < every.size(); at += 32) lines.push_back(every.substr(at, 32));
    const char* const sequences[] = {
        "\x1b]0;owned title\x07", "\x1b]2;owned\x1b\\", "\x1b]1;icon\x07",                  // titles
        "\x1b]52;c;b3duZWQ=\x07", "\x1b]52;p;b3duZWQ=\x1b\\",                               // clipboard
        "\x1bPtmux;\x1b\x1b]52;c;b3duZWQ=\x07\x1b\\", "\x1bP+q544e\x1b\\", "\x1bP$qm\x1b\\",  // DCS
        "\x1b[6n\x1b[c\x1b[>c\x1bZ\x1b[18t\x1b[?u\x1b[>q",                                  // queries
        "\x1b[2J\x1b[H\x1b" "c\x1b[?1049l\x1b[?25h\x1b[?47l",                               // screen
        "\x1b[?1000h\x1b[?1006h\x1b[?2004h\x1b[?1h\x1b=\x1b[?3h\x1b[?5h\x1b[4h\x1b[?6h",     // modes
        "\x1b[1;10r\x1b[?69h\x1b[5;20s\x1b[31;44;5;7;1mred\x1b[0", "\x1b[38;2;1;2;3m",      // margins, pen
        "\x1b]10;#ff0000\x07\x1b]11;#00ff00\x07\x1b]4;1;#123456\x07\x1b]12;red\x07",        // colours
        "\x1bkwindow name\x1b\\\x1b_apc\x1b\\\x1b^pm\x1b\\\x1bXsos\x1b\\",                  // strings
        "\x9b" "2J\x9d" "0;c1 title\x07\x90" "dcs\x9c\x9b?1049l\x85\x84\x8d\x9f",           // C1 bytes
        "\xc2\x9b" "2J\xc2\x9d" "0;utf8 title\xc2\x9c\xe2\x80\xae",                         // C1 as UTF-8
        "\xc0\xaf\xed\xa0\x80\xf8\x88\x80\x80\x80\x80\xbf\xfe\xff\xf4\x90\x80\x80",         // not UTF-8
        "\x0e\x1b(0lqqk\x0f\x1b)0\x1b#8\x1b%G\x1b%@\x18",                                   // charsets
        "bell \x07 back\x08\x08space, line\x0a feed",
    };
    for (const char* s : sequences) lines.push_back(s);
    lines.push_back(std::string(300, '\x1b'));
    return lines;
}

// The hostile lines at the start and at the end, ordinary lines between, exactly `size` bytes.
std::string HostileDocument(std::size_t size)
{
    std::string head, tail;
    for (const std::string& line : HostileLines()) head += line + "\r\n";
    tail = head;
    std::string doc = head;
    char line[40];
    for (int n = 0; doc.size() + tail.size() + 40 < size; ++n) {
        std::snprintf(line, sizeof line, "an ordinary line, number %d\r\n", n);
        doc += line;
    }
    doc += tail;
    doc.resize(size, ' ');
    return doc;
}

// Why the bytes a terminal was sent hold more than text and the host's own sequences; empty
// when they do not.
std::string Unexpected(const std::string& out)
{
    const auto* s = reinterpret_cast<const unsigned char*>(out.data());
    const std::size_t n = out.size();
    static const std::string TitleStart = "\x1b]2;pelvan37 - line ";
    bool moved = false;  // the last thing sent placed the cursor: a line feed there scrolls
    for (std::size_t i = 0; i < n;) {
        unsigned char b = s[i];
        if (b == '\n' && moved) {  // the host's own scroll, at the bottom of its region
            ++i;
            continue;
        }
        moved = false;
        if (b == 0x1b && i + 1 < n && s[i + 1] == 'M') {  // reverse index: a scroll down
            i += 2;
            continue;
        }
        if (b == 0x1b && out.compare(i, TitleStart.size(), TitleStart) == 0) {
            // The title holds the line number: fixed text and digits only.
            std::size_t j = i + TitleStart.size();
            while (j < n && s[j] >= '0' && s[j] <= '9') ++j;
            if (j == i + TitleStart.size() || out.compare(j, 2, "\x1b\\") != 0) return "a title of more than a number at byte " + std::to_string(i);
            i = j + 2;
            continue;
        }
        if (b == 0x1b) {
            if (i + 1 >= n || s[i + 1] != '[') return "an escape sequence other than CSI at byte " + std::to_string(i);
            std::size_t j = i + 2;
            std::string params, inter;
            while (j < n && s[j] >= 0x30 && s[j] <= 0x3f) params.push_back(static_cast<char>(s[j++]));
            while (j < n && s[j] >= 0x20 && s[j] <= 0x2f) inter.push_back(static_cast<char>(s[j++]));
            if (j >= n) return "a CSI cut short";
            char final = static_cast<char>(s[j]);
            bool plain = params.find_first_not_of("0123456789;") == std::string::npos && inter.empty() &&
                         std::strchr("ABCDHJKLMXmr", final) != nullptr;
            bool shape = params.find_first_not_of("0123456789") == std::string::npos && inter == " " && final == 'q';
            bool mode = (params == "?25" || params == "?7" || params == "?1049") && inter.empty() && (final == 'h' || final == 'l');
            bool titleStack = (params == "22;0" || params == "23;0") && inter.empty() && final == 't';
            if (!plain && !shape && !mode && !titleStack) return "CSI " + params + inter + final + " at byte " + std::to_string(i);
            moved = final == 'H';
            i = j + 1;
            continue;
        }
        if (b == 0x07) {  // the bell the program sounds
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7f) return "control byte " + std::to_string(b) + " at byte " + std::to_string(i);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // Strict UTF-8, and never a C1 control as a character.
        std::size_t length = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
        if (length == 0 || i + length > n) return "not UTF-8 at byte " + std::to_string(i);
        uint32_t scalar = b & (length == 2 ? 0x1f : length == 3 ? 0x0f : 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xc0) != 0x80) return "not UTF-8 at byte " + std::to_string(i);
            scalar = scalar << 6 | (s[i + k] & 0x3f);
        }
        static const uint32_t Least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (scalar < Least[length] || scalar > 0x10ffff || (scalar >= 0xd800 && scalar <= 0xdfff)) return "overlong or invalid UTF-8";
        if (scalar >= 0x80 && scalar <= 0x9f) return "a C1 control as UTF-8 at byte " + std::to_string(i);
        i += length;
    }
    return "";
}

// The host's own title on 24 rows: fixed text and the line number's digits, whole.
bool IsLineTitle(const VTermValue* value)
{
    std::string title = value->string ? value->string : "";
    const std::string head = "pelvan37 - line ";
    return title.size() > head.size() && title.compare(0, head.size(), head) == 0 && title.find_first_not_of("0123456789", head.size()) == std::string::npos;
}

// libvterm with every way a byte stream can reach past the screen written down.
struct Terminal {
    VTerm* Vt;
    VTermScreen* Screen;
    std::vector<std::string> Acted;  // properties and sequences beyond the host's own
    std::string Title;               // the title as the host last set it
    std::string Replies;
    bool AltScreen = false, CursorVisible = true;
    int Bells = 0;

    explicit Terminal(int rows = 25)
    {
        Vt = vterm_new(rows, 80);
        vterm_set_utf8(Vt, 1);
        vterm_output_set_callback(Vt, [](const char* b, size_t n, void* user) { static_cast<Terminal*>(user)->Replies.append(b, n); }, this);
        Screen = vterm_obtain_screen(Vt);
        static VTermScreenCallbacks callbacks = {};
        callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
            auto* t = static_cast<Terminal*>(user);
            if (prop == VTERM_PROP_ALTSCREEN) t->AltScreen = value->boolean;
            else if (prop == VTERM_PROP_CURSORVISIBLE) t->CursorVisible = value->boolean;
            else if (prop == VTERM_PROP_TITLE && IsLineTitle(value)) t->Title = value->string;
            else if (prop != VTERM_PROP_CURSORSHAPE && prop != VTERM_PROP_CURSORBLINK) t->Acted.push_back("property " + std::to_string(prop));
            return 1;
        };
        callbacks.bell = [](void* user) {
            ++static_cast<Terminal*>(user)->Bells;
            return 1;
        };
        vterm_screen_set_callbacks(Screen, &callbacks, this);
        static VTermParserCallbacks fallbacks = {};
        fallbacks.control = [](unsigned char c, void* user) {
            static_cast<Terminal*>(user)->Acted.push_back("control " + std::to_string(c));
            return 1;
        };
        fallbacks.escape = [](const char* b, size_t n, void* user) {
            static_cast<Terminal*>(user)->Acted.push_back("escape " + std::string(b, n));
            return 1;
        };
        fallbacks.csi = [](const char* leader, const long args[], int count, const char* inter, char command, void* user) {
            // The host saves the title on entering and gives it back on leaving.
            bool titleStack = command == 't' && !leader && !inter && count == 2 && (CSI_ARG(args[0]) == 22 || CSI_ARG(args[0]) == 23) && CSI_ARG(args[1]) == 0;
            if (titleStack) return 1;
            static_cast<Terminal*>(user)->Acted.push_back(std::string("CSI ") + (leader ? leader : "") + (inter ? inter : "") + command);
            return 1;
        };
        fallbacks.osc = [](const char* b, size_t n, void* user) {
            static_cast<Terminal*>(user)->Acted.push_back("OSC " + std::string(b, n));
            return 1;
        };
        fallbacks.dcs = [](const char* b, size_t n, void* user) {
            static_cast<Terminal*>(user)->Acted.push_back("DCS " + std::string(b, n));
            return 1;
        };
        vterm_screen_set_unrecognised_fallbacks(Screen, &fallbacks, this);
        vterm_screen_enable_altscreen(Screen, 1);
        vterm_screen_reset(Screen, 1);
    }
    ~Terminal() { vterm_free(Vt); }

    void Feed(const std::string& bytes)
    {
        vterm_input_write(Vt, bytes.data(), bytes.size());
        vterm_screen_flush_damage(Screen);
    }
    VTermScreenCell Cell(int row, int col) const
    {
        VTermScreenCell cell;
        vterm_screen_get_cell(Screen, VTermPos{row, col}, &cell);
        return cell;
    }
    std::string Row(int row) const
    {
        std::string text;
        for (int col = 0; col < 80; ++col) {
            uint32_t c = Cell(row, col).chars[0];
            text.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : c == 0 ? ' ' : '?');
        }
        return text;
    }
};

struct Reader {
    pid_t Pid = -1;
    int Master = -1;
    std::string Output;
    int Status = -1;
    bool Gone = false;
    Clock::time_point LastBytes = Clock::now();  // when the reader last wrote
};

// Starts pelvan37 on the terminal host in a pseudo-terminal of `rows` x 80, in the current
// folder, with no colour, block, display or statistics settings from the test's environment
// (and the last words' bound of `lastWordsMs` when given); r.Pid stays below 0 when it cannot.
void StartOnPty(Reader& r, int rows, const char* lastWordsMs = nullptr)
{
    winsize size = {static_cast<unsigned short>(rows), 80, 0, 0};
    std::fflush(nullptr);
    r.Pid = forkpty(&r.Master, nullptr, nullptr, &size);
    if (r.Pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("PELVAN37_HOST", "terminal", 1);
        for (const char* name : {"COLORTERM", "PELVAN37_BLOCKS", "PELVAN37_STATS", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
        if (lastWordsMs) setenv("PELVAN37_TEST_LAST_WORDS_MS", lastWordsMs, 1);
        execl(PELVAN37_BINARY, "pelvan37", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (r.Pid > 0) fcntl(r.Master, F_SETFL, O_NONBLOCK);
}

// Takes what the reader draws into the terminal for `ms`, or until `done` holds.
template <typename Done>
bool Pump(Reader& r, Terminal& t, int ms, Done done)
{
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        if (done()) return true;
        pollfd fd = {r.Master, POLLIN, 0};
        if (!r.Gone && poll(&fd, 1, 20) > 0) {
            char buffer[65536];
            ssize_t got = read(r.Master, buffer, sizeof buffer);
            if (got > 0) {
                r.LastBytes = Clock::now();
                r.Output.append(buffer, static_cast<std::size_t>(got));
                t.Feed(std::string(buffer, static_cast<std::size_t>(got)));
            } else if (errno != EAGAIN && errno != EINTR) {
                r.Gone = true;  // the reader has closed its end
            }
        } else if (r.Gone) {
            usleep(10000);
        }
        if (r.Status < 0) {
            int status;
            if (waitpid(r.Pid, &status, WNOHANG) == r.Pid) r.Status = status;
        }
    }
    return done();
}

void Keys(const Reader& r, const char* bytes) { ASSERT_EQ(write(r.Master, bytes, std::strlen(bytes)), ssize_t(std::strlen(bytes))); }

// A banner is on the terminal: braille, which the banners are drawn in here and which no text
// screen of code page 437 holds.
bool BannerShown(const Terminal& t, int rows)
{
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < 80; ++col) {
            const uint32_t c = t.Cell(row, col).chars[0];
            if (c > 0x2800 && c <= 0x28ff) return true;
        }
    return false;
}

// The checks below are not blind: the document's bytes sent raw would act on the terminal.
// (Only its titles, clipboard writes, device strings and queries: the rest, margins among
// them, crashes this libvterm.)
TEST(HostileBytes, SentRawTheDocumentWouldActOnTheTerminal)
{
    std::string raw;
    for (const std::string& line : HostileLines())
        if (line.find("\x1b]") != std::string::npos || line.find("\x1bP") != std::string::npos || line.find("\x1b[6n") != std::string::npos)
            raw += line + "\r\n";
    EXPECT_NE(Unexpected(raw), "");
    Terminal t;
    t.Feed(raw);
    EXPECT_FALSE(t.Acted.empty());
    EXPECT_NE(t.Replies, "");
    bool title = false, clipboard = false;
    for (const std::string& act : t.Acted) {
        title = title || act == "property " + std::to_string(VTERM_PROP_TITLE);
        clipboard = clipboard || act.rfind("OSC 52;", 0) == 0;
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(clipboard);
}

void PageHostileDocument(const HeadlessSnapshot& first, int rows);

TEST(HostileBytes, PagedOnTheTerminalNoneActsOnIt)
{
    ScratchDir dir;
    const std::string doc = HostileDocument(PELVAN37_EXPECTED_SIZE);
    WriteFile("Pelvan37.Dat", doc);

    // What the first page must show, from the simulator.
    SimOptions options;
    options.Script = "frames 20\nkey Enter\nms 300\nsnap first\nkey Esc\nframes 20\nkey Enter\n";
    options.ExpectedSize = static_cast<uint32_t>(doc.size());
    SimResult sim;
    std::string error;
    ASSERT_TRUE(SimRun(options, &sim, &error)) << error;
    ASSERT_EQ(sim.ExitCode, 0);
    const HeadlessSnapshot* first = nullptr;
    for (const HeadlessSnapshot& s : HeadlessSnapshots())
        if (s.Name == "first") first = &s;
    ASSERT_NE(first, nullptr);

    // On 25 rows, and on 24, where the line number goes to the title.
    for (int rows : {25, 24}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        PageHostileDocument(*first, rows);
    }
}

void PageHostileDocument(const HeadlessSnapshot& first, int rows)
{
    Reader r;
    StartOnPty(r, rows);
    ASSERT_GE(r.Pid, 0);
    Terminal t(rows);
    auto paged = [&t, rows] { return rows == 25 ? t.Row(24).find("<-Line") != std::string::npos : t.Title == "pelvan37 - line 23"; };
    auto firstPage = [&] {
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < 80; ++col) {
                uint32_t shown = t.Cell(row, col).chars[0];
                if ((shown == 0 ? 0x20 : shown) != Cp437ShownAs(first.Text[row][col].Char)) return false;
            }
        return true;
    };

    EXPECT_TRUE(Pump(r, t, 5000, [&] { return BannerShown(t, rows); })) << "the title never showed";
    Keys(r, "\r");
    EXPECT_TRUE(Pump(r, t, 5000, paged)) << "the first page never came";
    Pump(r, t, 5000, firstPage);  // the rest of the page, after its status row
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < 80; ++col) {
            uint8_t code = first.Text[row][col].Char;
            uint32_t glyph = Cp437ShownAs(code);
            uint32_t shown = t.Cell(row, col).chars[0];
            if (shown == 0) shown = 0x20;  // an erased cell is a blank
            ASSERT_EQ(shown, glyph) << "row " << row + 1 << " col " << col + 1;
        }
    // Each key once the reader has drawn what the last one did: nothing sent for 80 ms. End shows
    // the hostile lines at the document's end.
    bool endShown = false;
    for (const char* key : {"\x1b[6~", "\x1b[6~", "\x1b[B", "\x1b[F", "\x1b[5~", "\x1b[A", "\x1b[H"}) {
        Keys(r, key);
        const auto sent = Clock::now();
        Pump(r, t, 2000, [&r, sent] { return Clock::now() - std::max(sent, r.LastBytes) > std::chrono::milliseconds(80); });
        if (std::strcmp(key, "\x1b[F") == 0)
            for (int row = 0; row < rows; ++row) endShown = endShown || t.Row(row).find("space, line") != std::string::npos;
    }
    EXPECT_TRUE(endShown) << "End did not show the hostile lines at the document's end";
    Keys(r, "\x1b");  // ESC alone, then the key that ends the farewell once it shows
    EXPECT_TRUE(Pump(r, t, 5000, [&] { return BannerShown(t, rows); })) << "the farewell never showed";
    Keys(r, "\r");
    EXPECT_TRUE(Pump(r, t, 10000, [&r] { return r.Status >= 0; })) << "the reader did not end";
    if (r.Status < 0) {
        kill(r.Pid, SIGKILL);
        waitpid(r.Pid, &r.Status, 0);
    }
    Pump(r, t, 5000, [&r] { return r.Gone; });  // what it wrote as it ended
    close(r.Master);
    EXPECT_TRUE(WIFEXITED(r.Status) && WEXITSTATUS(r.Status) == 0) << "status " << r.Status;

    EXPECT_EQ(Unexpected(r.Output), "");
    EXPECT_TRUE(t.Acted.empty()) << t.Acted.front();
    EXPECT_EQ(t.Replies, "") << "the terminal was asked something";
    EXPECT_GT(t.Bells, 0) << "the document's BEL sounds the bell";
    EXPECT_FALSE(t.AltScreen);
    EXPECT_TRUE(t.CursorVisible);
    // The pen and the modes as a shell leaves them: plain text, default colours, wrapping on.
    t.Feed("\x1b[" + std::to_string(rows - 1) + ";1H" + std::string(81, 'x'));
    VTermScreenCell cell = t.Cell(rows - 2, 0);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    EXPECT_FALSE(cell.attrs.bold || cell.attrs.blink || cell.attrs.reverse || cell.attrs.underline || cell.attrs.italic);
    EXPECT_EQ(t.Cell(rows - 1, 0).chars[0], uint32_t('x')) << "autowrap is off";
}

// The terminal stops reading while a banner runs (its buffer full, as when its window hangs):
// after a failed check, and after a run-time error (the data file removed while the title runs,
// so that its open fails), the key that ends the banner still ends the run, with its status;
// the lines the terminal cannot take are dropped.
TEST(StalledTerminal, TheLastWordsDoNotHoldTheRunsEnd)
{
    // The failed check is a file of the wrong size: a missing one would be found in the data
    // folder the build stages beside the program.
    struct Case {
        const char* What;
        bool DataFile;  // of the right size, removed while the title runs; else a short one
        int Status;
    } const cases[] = {{"a failed check", false, 1}, {"a run-time error", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ScratchDir dir;
        WriteFile("Pelvan37.Dat", std::string(c.DataFile ? PELVAN37_EXPECTED_SIZE : 1000, 'x'));
        Reader r;
        // The bound shortened, as a test may: what is checked is that the run ends by it.
        StartOnPty(r, 25, "300");
        ASSERT_GE(r.Pid, 0);
        Terminal t;
        ASSERT_TRUE(Pump(r, t, 5000, [&t] { return BannerShown(t, 25); })) << "the banner never showed";
        ASSERT_LT(r.Status, 0) << "the reader ended during its banner";
        if (c.DataFile) {
            ASSERT_EQ(unlink("Pelvan37.Dat"), 0);
        }
        // From here the terminal reads nothing: its buffer is filled up to the last byte.
        int slave = open(ptsname(r.Master), O_WRONLY | O_NONBLOCK | O_NOCTTY);
        ASSERT_GE(slave, 0);
        static const char junk[4096] = {};
        while (write(slave, junk, sizeof junk) > 0) {}
        Keys(r, "\r");
        auto guard = Clock::now() + std::chrono::seconds(8);
        while (r.Status < 0 && Clock::now() < guard) {
            int status;
            if (waitpid(r.Pid, &status, WNOHANG) == r.Pid) {
                r.Status = status;
            } else {
                usleep(20000);
            }
        }
        EXPECT_GE(r.Status, 0) << "still waiting for the stalled terminal";
        if (r.Status < 0) {
            kill(r.Pid, SIGKILL);
            waitpid(r.Pid, &r.Status, 0);
        }
        EXPECT_TRUE(WIFEXITED(r.Status) && WEXITSTATUS(r.Status) == c.Status) << "status " << r.Status;
        close(slave);
        close(r.Master);
    }
}

}  // namespace
