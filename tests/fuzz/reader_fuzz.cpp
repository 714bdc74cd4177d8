// Fuzzes the text reader, the line index and the pager over arbitrary documents and keys, on
// the headless host, against a model of what a line is and of what each row must show.
//
// Input: a flags byte, the document's length (3 bytes, little-endian), a cut byte, the
// document, then the keys. Flag 1 truncates the file after the index is built (to cut/255 of
// its size), flag 2 appends the key bytes to it: the pager must then show what the file holds.
// Only the first 300 keys count.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../driver/driver.h"
#include "../../hosts/headless/headless.h"
#include "../../pager/line_index.h"
#include "../../pager/pager.h"
#include "../../pager/text_reader.h"
#include "../../platform/console.h"
#include "../../platform/dos.h"
#include "../../platform/machine.h"
#include "../../platform/video.h"
#include "../../programs/sim.h"
#include "../../runtime/failure.h"

namespace {

// Key bytes below 16 name the keys without a character (and the break key); the rest are
// characters, so ESC (27) and the capital letters H P I Q G O come as themselves.
struct FuzzKey {
    uint8_t Char, Scan;
    bool Break;
};
constexpr FuzzKey SmallKeys[16] = {
    {0, 72, false}, {0, 80, false}, {0, 73, false}, {0, 81, false}, {0, 71, false}, {0, 79, false},
    {0, 75, false}, {0, 77, false}, {0, 82, false}, {0, 83, false}, {0, 59, false}, {13, 28, false},
    {9, 15, false}, {8, 14, false}, {0, 0, true},   {0, 1, false},
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "reader_fuzz: %s\n", what);
    std::abort();
}

// Line starts by the rules: CR ends a line and takes one LF after it, Ctrl-Z or the end ends
// the document, a last line without CR counts, nothing after a final line end does.
std::vector<int32_t> ModelLineStarts(const std::string& doc)
{
    std::size_t end = doc.find('\x1a');
    if (end == std::string::npos) end = doc.size();
    std::vector<int32_t> starts;
    std::size_t i = 0;
    while (i < end) {
        starts.push_back(static_cast<int32_t>(i));
        while (i < end && doc[i] != '\r') ++i;
        if (i < end) {
            ++i;
            if (i < end && doc[i] == '\n') ++i;
        }
    }
    return starts;
}

// What a row must hold: the file's bytes from the line start up to a CR, a Ctrl-Z, the end
// of the file or 79 of them.
std::string ModelRow(const std::string& file, int32_t start)
{
    std::string row;
    for (std::size_t i = static_cast<std::size_t>(start); i < file.size() && row.size() < 79; ++i) {
        if (file[i] == '\r' || file[i] == '\x1a') break;
        row.push_back(file[i]);
    }
    return row;
}

void WriteWhole(const std::string& bytes, int flags)
{
    int fd = open(DataFileName, O_WRONLY | O_CREAT | flags | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot write the data file");
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) Fail("short write of the data file");
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

void ResetProgramState() { SimPowerOn(); }

// The driver's pager set-up, then the size gate and the index.
enum class Built { Shown, Refused };
Built SetUpAndIndex()
{
    PagerSetUp();
    if (!CheckDocumentSize(DataFile)) return Built::Refused;
    if (!BuildLineIndex(DataFile)) return Built::Refused;
    return Built::Shown;
}

void CheckScreen(const std::string& file)
{
    for (int k = 0; k < PageRows; ++k) {
        const ShortString<79>& row = PageBuffer[k];
        std::string want = ModelRow(file, LineStart[TopLine + k]);
        if (std::string(row.Chars, row.Chars + row.Length) != want) Fail("a row differs from the file's line");
    }
    // Rows that hold no console control (BEL, BS, LF) stand on the screen as they are, in green.
    for (int k = 0; k < PageRows; ++k)
        for (int i = 0; i < PageBuffer[k].Length; ++i) {
            uint8_t c = PageBuffer[k].Chars[i];
            if (c == 7 || c == 8 || c == 10) return;
        }
    for (int k = 0; k < PageRows; ++k) {
        const ShortString<79>& row = PageBuffer[k];
        for (int col = 0; col < TextColumns; ++col) {
            TextCell cell = Machine.Text[k][col];
            uint8_t want = col < row.Length ? row.Chars[col] : 0x20;
            if (cell.Char != want || cell.Attr != 0x02) Fail("a screen row differs from its line");
        }
    }
}

char ScratchPath[] = "/tmp/pelvan37-reader-fuzz-XXXXXX";
int ScratchFd = -1;  // the data file's directory, made once
int HomeFd = -1;     // where libFuzzer's own paths are relative to

// The program looks in the current directory; libFuzzer's paths must keep theirs.
struct InScratch {
    InScratch()
    {
        if (fchdir(ScratchFd) != 0) Fail("cannot enter the scratch directory");
    }
    ~InScratch()
    {
        if (fchdir(HomeFd) != 0) Fail("cannot leave the scratch directory");
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!mkdtemp(ScratchPath)) Fail("no scratch directory");
    ScratchFd = open(ScratchPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    HomeFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ScratchFd < 0 || HomeFd < 0) Fail("no scratch directory");
    std::atexit([] {
        unlinkat(ScratchFd, DataFileName, 0);
        rmdir(ScratchPath);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 5) return 0;
    const uint8_t flags = data[0];
    std::size_t docLength = data[1] | std::size_t(data[2]) << 8 | std::size_t(data[3]) << 16;
    const uint8_t cut = data[4];
    data += 5;
    size -= 5;
    if (docLength > size) docLength = size;
    const std::string doc(reinterpret_cast<const char*>(data), docLength);
    const uint8_t* keys = data + docLength;
    // Each moving key redraws the page: a few hundred keep one run short.
    const std::size_t keyCount = std::min<std::size_t>(size - docLength, 300);

    InScratch inScratch;
    ResetProgramState();
    WriteWhole(doc, O_TRUNC);
    int64_t at = RetraceStartNs(1);
    for (std::size_t i = 0; i < keyCount; ++i, at += 3000000) {
        uint8_t b = keys[i];
        if (b < 16 && SmallKeys[b].Break) HeadlessAddBreak(at);
        else if (b < 16) HeadlessAddKey(at, SmallKeys[b].Char, SmallKeys[b].Scan);
        else HeadlessAddKey(at, b, 0);
    }
    HeadlessAddKey(at, 27, 1);  // the pager always ends

    const std::vector<int32_t> starts = ModelLineStarts(doc);
    std::string file = doc;
    try {
        Built built = SetUpAndIndex();
        if (built == Built::Refused) {
            if (doc.size() <= 750000 && starts.size() <= 15001) Fail("a document was refused that fits");
            return 0;
        }
        if (doc.size() > 750000) Fail("a document larger than 750,000 bytes was indexed");
        if (LineCount != static_cast<int32_t>(starts.size())) Fail("LineCount differs from the lines of the document");
        for (std::size_t i = 0; i < starts.size(); ++i)
            if (LineStart[i] != starts[i]) Fail("a line start differs");
        if (flags & 1) {
            file.resize(file.size() * cut / 255);
            if (truncate(DataFileName, static_cast<off_t>(file.size())) != 0) Fail("cannot truncate");
        }
        if (flags & 2) {
            file.append(reinterpret_cast<const char*>(keys), keyCount);
            WriteWhole(std::string(reinterpret_cast<const char*>(keys), keyCount), O_APPEND);
        }
        RunPager();
    } catch (const ProgramEnded& end) {
        // Only the break key may end the program here: no file operation fails.
        if (end.Stalled || end.Kind != EndKind::Break || end.ExitCode != 255) Fail("the program ended other than by a break");
        return 0;
    }
    const int32_t highest = LineCount > PageRows ? LineCount - PageRows : 0;
    if (TopLine < 0 || TopLine > highest) Fail("TopLine out of bounds");
    // The reader reads the file as its open found it: bytes appended since lie past its end.
    CheckScreen(file.substr(0, std::min(file.size(), doc.size())));
    return 0;
}
