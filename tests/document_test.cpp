// Checks the shipped issue, data/Pelvan37.Dat: its DOS text form, its size, the title page and
// that every line number in the table of contents lands on its article's heading.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the shipped issue and checks it as raw bytes, as lines, and as a table of contents whose
// entries must lead to headings. The first call of Issue() loads the file and the tests then share
// that one read-only Document. Contents() picks the entries out of the lines, and the last test
// follows each of them to the line it names. A file that cannot be opened gives an empty Document,
// not an exception, so the tests report it through their own assertions.
constexpr char CtrlZ = 0x1A;
constexpr std::size_t PagerColumns = 79;   // the pager shows at most 79 characters of a line
constexpr std::size_t ScreenRows = 24;     // document rows on one page
// The title line of an article's heading: "█▓▒░ NN ░▒▓█  Title", the number in stripes.
const std::regex HeadingLine("^\xDB\xB2\xB1\xB0 (\\d\\d) \xB0\xB1\xB2\xDB  \\S.*");

struct Document {
    std::string bytes;                     // the whole file
    std::vector<std::string> lines;        // the lines before the Ctrl-Z, without line ends
};

const Document& Issue() {
    static const Document doc = [] {
        Document d;
        std::ifstream in(PELVAN37_DATA_FILE, std::ios::binary);
        d.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Without a Ctrl-Z, find gives npos and substr takes the whole file, so the lines can
        // still be tested.
        const std::string text = d.bytes.substr(0, d.bytes.find(CtrlZ));
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find("\r\n", at);
            // A last line without CR LF runs to the end of the text, and stepping past it then
            // ends the loop. "A\r\n\r\nB" gives "A", "" and "B"; a final CR LF adds no empty line.
            if (end == std::string::npos) end = text.size();
            d.lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return d;
    }();
    return doc;
}

// Shade and block glyphs of code page 437: B0h-B2h, DBh-DFh.
bool IsBlockGlyph(unsigned char c) { return (c >= 0xB0 && c <= 0xB2) || (c >= 0xDB && c <= 0xDF); }

// Lists at most ten positions, so a badly broken file still gives a readable message: twelve
// positions print as ten numbers and "... (12 in all)".
std::string Describe(const std::vector<std::size_t>& where) {
    std::ostringstream out;
    for (std::size_t i = 0; i < where.size() && i < 10; ++i) out << (i ? ", " : "") << where[i];
    if (where.size() > 10) out << ", ... (" << where.size() << " in all)";
    return out.str();
}

struct ContentsEntry {
    int article;
    std::string title;
    std::size_t line;        // 0-based, as the pager's status row counts
    std::size_t listedAt;    // the contents line itself
};

// A contents line reads "  NN  Title ........ 1234": number, title, dot leaders, line number.
std::vector<ContentsEntry> Contents(const Document& doc) {
    static const std::regex entry(R"(^ +(\d\d) +(\S.*\S) \.{3,} +(\d+)$)");
    std::vector<ContentsEntry> entries;
    std::smatch m;
    // The whole document is searched, so a line of this shape inside an article counts as an entry
    // too.
    for (std::size_t i = 0; i < doc.lines.size(); ++i)
        if (std::regex_match(doc.lines[i], m, entry))
            entries.push_back({std::stoi(m[1]), m[2], std::stoul(m[3]), i});
    return entries;
}

TEST(DocumentTest, FileIsDosText) {
    const std::string& b = Issue().bytes;
    // Stops here on an empty file, because back() below needs at least one byte.
    ASSERT_FALSE(b.empty()) << "cannot read " << PELVAN37_DATA_FILE;

    EXPECT_EQ(std::count(b.begin(), b.end(), CtrlZ), 1) << "Ctrl-Z bytes";
    EXPECT_EQ(b.back(), CtrlZ) << "the last byte is not Ctrl-Z";
    // The size is unsigned: with fewer than three bytes, size() - 3 would wrap around.
    ASSERT_GE(b.size(), 3u);
    EXPECT_EQ(b.substr(b.size() - 3, 2), "\r\n") << "the last line is not ended by CR LF";

    std::vector<std::size_t> lone;
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Each byte is judged by its neighbour, so a reversed pair, LF then CR, is reported at
        // both offsets unless another CR or LF completes it.
        const bool crAlone = b[i] == '\r' && (i + 1 == b.size() || b[i + 1] != '\n');
        const bool lfAlone = b[i] == '\n' && (i == 0 || b[i - 1] != '\r');
        if (crAlone || lfAlone) lone.push_back(i);
    }
    EXPECT_TRUE(lone.empty()) << "lone CR or LF at byte offsets " << Describe(lone);
}

TEST(DocumentTest, LinesFitThePagerAndHoldNoControlBytes) {
    const Document& doc = Issue();
    std::vector<std::size_t> tooLong, control;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const std::string& line = doc.lines[i];
        if (line.size() > PagerColumns) tooLong.push_back(i);
        // The bytes are read as unsigned: as signed char, the block glyphs from 80h up would be
        // negative and pass for control bytes.
        for (unsigned char c : line)
            if (c < 0x20 || c == 0x7F) {
                control.push_back(i);
                break;
            }
    }
    EXPECT_TRUE(tooLong.empty()) << "lines over 79 columns: " << Describe(tooLong);
    EXPECT_TRUE(control.empty()) << "lines with control bytes: " << Describe(control);
}

TEST(DocumentTest, SizeAndLineCountAreInRange) {
    const Document& doc = Issue();
    struct Range {
        const char* what;
        std::size_t value, low, high;
    };
    const Range ranges[] = {
        {"bytes", doc.bytes.size(), 150'000, 400'000},
        {"lines", doc.lines.size(), 2'500, 8'000},
    };
    for (const Range& r : ranges) {
        EXPECT_GE(r.value, r.low) << r.what;
        EXPECT_LE(r.value, r.high) << r.what;
    }
}

TEST(DocumentTest, FirstScreenIsBlockArt) {
    const Document& doc = Issue();
    // The loop below indexes the first 24 lines without a check of its own.
    ASSERT_GE(doc.lines.size(), ScreenRows);
    std::size_t glyphs = 0;
    std::vector<std::size_t> bare;
    for (std::size_t i = 0; i < ScreenRows; ++i) {
        const std::string& line = doc.lines[i];
        const auto n = std::count_if(line.begin(), line.end(),
                                     [](char c) { return IsBlockGlyph(static_cast<unsigned char>(c)); });
        if (n == 0) bare.push_back(i);
        glyphs += static_cast<std::size_t>(n);
    }
    EXPECT_TRUE(bare.empty()) << "title rows without block or shade glyphs: " << Describe(bare);
    // 400 glyphs over 24 rows is about 17 a row, so one glyph in each row is not enough.
    EXPECT_GE(glyphs, 400u) << "the title page is thin on art";
}

TEST(DocumentTest, ContentsPointAtArticleHeadings) {
    const Document& doc = Issue();
    const std::vector<ContentsEntry> toc = Contents(doc);
    ASSERT_GE(toc.size(), 12u) << "a contents list with at least the contents, editorial and ten articles";

    for (std::size_t i = 0; i < toc.size(); ++i) {
        const ContentsEntry& e = toc[i];
        SCOPED_TRACE("contents line " + std::to_string(e.listedAt) + ": " + e.title);
        EXPECT_EQ(e.article, static_cast<int>(i) + 1) << "articles are listed in order, from 01";
        if (i > 0) {
            // Strictly greater, so two entries cannot point at the same heading.
            EXPECT_GT(e.line, toc[i - 1].line) << "articles follow each other in the file";
        }
        ASSERT_LT(e.line, doc.lines.size());
        // A named reference, since the match results keep iterators into this string.
        const std::string& heading = doc.lines[e.line];
        std::smatch m;
        ASSERT_TRUE(std::regex_match(heading, m, HeadingLine)) << "not a heading: " << heading;
        EXPECT_EQ(std::stoi(m[1]), e.article) << "heading: " << heading;
        // The blanks on both sides make the title match as a whole: "Edit" is not found in "
        // Editorial ".
        EXPECT_NE(heading.find("  " + e.title + " "), std::string::npos) << "heading: " << heading;
    }
    EXPECT_GE(toc.front().listedAt, ScreenRows) << "the contents come after the title page";

    // Every heading in the file is listed, so no article hides from the reader.
    std::size_t headings = 0;
    for (const std::string& line : doc.lines) headings += std::regex_match(line, HeadingLine);
    // The entries point at different headings, so equal counts mean that none is left unlisted.
    EXPECT_EQ(headings, toc.size()) << "headings in the file versus entries in the contents";
}

}  // namespace
