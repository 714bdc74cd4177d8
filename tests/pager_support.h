// What the pager's tests share: the power-on, a document in the scratch directory, reads and
// screens as text, the documents more than one group of tests uses, and the fixture.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "../hosts/headless/headless.h"
#include "../pager/line_index.h"
#include "../driver/driver.h"
#include "../pager/pager.h"
#include "../pager/text_reader.h"
#include "../platform/console.h"
#include "../platform/dos.h"
#include "../platform/machine.h"
#include "../platform/video.h"
#include "../programs/sim.h"
#include "../runtime/failure.h"
#include "test_support.h"

namespace pager_tests {

inline constexpr char DataName[] = "Pelvan37.Dat";
inline constexpr int64_t Ms = 1000000;
inline const std::regex RuntimeError161("Runtime error 161 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");

// Power-on state of the PC and of every program-wide object these tests touch.
inline void PowerOn() { SimPowerOn(); }

inline void Open(const std::string& bytes)
{
    WriteFile(DataName, bytes);
    ReaderOpen(DataFile, DataName);
    ASSERT_EQ(PendingError, 0);
}

inline std::string Read(uint8_t capacity = 79)
{
    ShortString<79> text;
    ReaderReadText(DataFile, text, capacity);
    return std::string(reinterpret_cast<const char*>(text.Chars), text.Length);
}

// The exit code when `run` ends the program, -1 when it comes back.
inline int EndCode(const std::function<void()>& run)
{
    try {
        run();
    } catch (const ProgramEnded& end) {
        return end.ExitCode;
    }
    return -1;
}

inline std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n")
{
    std::string s;
    for (const std::string& line : lines) s += line + end;
    return s;
}

// Row 1-25 of a screen as its 80 character codes.
inline std::string Row(const TextCell (&text)[TextRows][TextColumns], int row)
{
    std::string s;
    for (const TextCell& cell : text[row - 1]) s.push_back(static_cast<char>(cell.Char));
    return s;
}

inline std::string Padded(std::string s)
{
    s.resize(TextColumns, ' ');
    return s;
}

// A prefix and a number, built without the string concatenation GCC 12 misreads as overlapping.
inline std::string Numbered(const char* prefix, int n)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%d", prefix, n);
    return buf;
}

inline std::string Number5(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%5d", n);
    return buf;
}


struct LineCase {
    const char* Name;
    std::string Bytes;
    std::vector<int32_t> Starts;
    std::vector<std::string> Texts;
    int32_t End;  // where sequential reading stops
};

inline const std::string X127(127, 'x');
inline const std::string L100(100, 'L');

inline std::vector<LineCase> LineCases()
{
    return {
        {"empty", "", {}, {}, 0},
        {"only Ctrl-Z", "\x1a", {}, {}, 0},
        {"two CR LF lines", "ab\r\ncd\r\n", {0, 4}, {"ab", "cd"}, 8},
        {"last line without CR", "ab\r\ncd", {0, 4}, {"ab", "cd"}, 6},
        {"CR at byte 128, LF at 129", X127 + "\r\nnext", {0, 129}, {X127.substr(0, 79), "next"}, 133},
        {"CR CR LF: an empty line between", "ab\r\r\ncd", {0, 3, 5}, {"ab", "", "cd"}, 7},
        {"lone LF is text", "a\nb\r\nc", {0, 5}, {"a\nb", "c"}, 6},
        {"LF alone never ends a line", "a\nb\nc\n", {0}, {"a\nb\nc\n"}, 6},
        {"CR alone ends a line", "a\rb\rc", {0, 2, 4}, {"a", "b", "c"}, 5},
        {"Ctrl-Z in the middle", "ab\r\ncd\x1a" "ef\r\ngh\r\n", {0, 4}, {"ab", "cd"}, 6},
        {"Ctrl-Z right after a line end", "ab\r\n\x1a" "cd", {0}, {"ab"}, 4},
        {"100 characters give 79", L100 + "\r\nz", {0, 102}, {L100.substr(0, 79), "z"}, 103},
        {"exactly 79 characters", std::string(79, 'q') + "\r\nz", {0, 81}, {std::string(79, 'q'), "z"}, 82},
        {"TAB, NUL, BEL and BS are text", std::string("a\tb\0c\ad\be\r\n", 11), {0}, {std::string("a\tb\0c\ad\be", 9)}, 11},
        {"lines across several fills", Lines({std::string(200, 'a'), std::string(126, 'b'), "c"}), {0, 202, 330}, {std::string(79, 'a'), std::string(79, 'b'), "c"}, 333},
    };
}

struct RefusalCase {
    const char* Name;
    std::string Bytes;
    bool SizeGatePasses;
    const char* Reason;  // nullptr: the document is indexed
};

inline std::string ManyLines(int count) { return std::string(static_cast<std::size_t>(count), '\r'); }

inline std::string FilledDocument(std::size_t size)
{
    std::string line = std::string(68, 'A') + "\r\n";
    std::string bytes;
    while (bytes.size() < size) bytes += line;
    bytes.resize(size);
    return bytes;
}

inline std::vector<RefusalCase> RefusalCases()
{
    return {
        {"750,000 bytes", FilledDocument(750000), true, nullptr},
        {"750,001 bytes", FilledDocument(750001), false, "File Size Larger Than 750,000"},
        {"a Ctrl-Z does not shorten the size", std::string(1, '\x1a').append(750000, 'z'), false, "File Size Larger Than 750,000"},
        {"15,002 lines", ManyLines(15002), true, "File Has More Than 15,001 Lines"},
        {"far more lines than the table, far below the size", ManyLines(700000), true, "File Has More Than 15,001 Lines"},
    };
}

// The key help the driver puts on the status row, as its set-up writes it.
inline std::string StatusHelp()
{
    StatusRowSetUp();
    return std::string(reinterpret_cast<const char*>(StatusText.Chars), StatusText.Length);
}

// The line the status row of a snapshot reads, where the pager writes its number.
inline int StatusNumberShown(const TextCell (&text)[TextRows][TextColumns])
{
    return std::stoi(Row(text, StatusRow).substr(StatusNumberColumn - 1, StatusNumberWidth));
}

class PagerFixture : public ::testing::Test {
protected:
    void SetUp() override { PowerOn(); }
    void TearDown() override { DosReset(); }
    ScratchDir dir;
};
using TextReaderTest = PagerFixture;
using LineIndexTest = PagerFixture;
using PagerTest = PagerFixture;

}  // namespace pager_tests
