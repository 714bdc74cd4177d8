// The buffered text reader on the DOS layer: what a line is, the buffer, seeks, guards and
// failures of the operating system.
#include "pager_support.h"

using namespace pager_tests;

namespace {

struct LineWalk {
    std::vector<int32_t> Starts;
    std::vector<std::string> Texts;
    int32_t End = -1;
};

// Reads the open document as the index build and a redraw do: position, text, skip.
LineWalk WalkLines()
{
    LineWalk walk;
    for (int guard = 0; guard < 100000 && !ReaderAtEnd(DataFile); ++guard) {
        walk.Starts.push_back(ReaderPosition(DataFile));
        walk.Texts.push_back(Read());
        ReaderSkipLine(DataFile);
    }
    walk.End = ReaderPosition(DataFile);
    return walk;
}

TEST_F(TextReaderTest, WhatALineIs)
{
    for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(c.Name);
        PowerOn();
        Open(c.Bytes);
        EXPECT_EQ(ReaderPosition(DataFile), 0);
        LineWalk walk = WalkLines();
        EXPECT_EQ(walk.Starts, c.Starts);
        EXPECT_EQ(walk.Texts, c.Texts);
        EXPECT_EQ(walk.End, c.End);
        // No sequence of sequential operations gets past the end.
        ReaderSkipLine(DataFile);
        EXPECT_EQ(Read(), "");
        EXPECT_TRUE(ReaderAtEnd(DataFile));
        EXPECT_EQ(ReaderPosition(DataFile), c.End);
        EXPECT_EQ(ReaderSize(DataFile), static_cast<int32_t>(c.Bytes.size()));
        EXPECT_EQ(PendingError, 0);
    }
}

TEST_F(TextReaderTest, BufferIsFilledLazilyAndPositionCountsBufferedBytes)
{
    Open(std::string(300, 'a') + "\r\n");
    EXPECT_EQ(DataFile.BufferSize, 128);
    EXPECT_EQ(DataFile.DataEnd, 0);  // nothing read before the first peek
    EXPECT_EQ(Read(79).size(), 79u);
    EXPECT_EQ(DataFile.DataEnd, 128);
    EXPECT_EQ(Read(49).size(), 49u);
    // 128 bytes consumed and no further fill yet: the file position runs 0 bytes ahead.
    EXPECT_EQ(DataFile.ReadIndex, 128);
    EXPECT_EQ(ReaderPosition(DataFile), 128);
    EXPECT_EQ(Read(1), "a");
    EXPECT_EQ(ReaderPosition(DataFile), 129);
    EXPECT_EQ(DataFile.ReadIndex, 1);
    EXPECT_EQ(PendingError, 0);
}

TEST_F(TextReaderTest, SizeBetweenReadsChangesNothing)
{
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes += Numbered("line ", i) + "\r\n";
    bytes.append(1, '\x1a').append(50, 't');  // bytes behind the Ctrl-Z count for the size
    Open(bytes);
    std::vector<std::string> plain, measured;
    while (!ReaderAtEnd(DataFile)) {
        plain.push_back(Read(3));
        ReaderSkipLine(DataFile);
    }
    ReaderSeek(DataFile, 0);
    while (!ReaderAtEnd(DataFile)) {
        int32_t before = ReaderPosition(DataFile);
        EXPECT_EQ(ReaderSize(DataFile), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(ReaderPosition(DataFile), before);
        measured.push_back(Read(3));
        EXPECT_EQ(ReaderSize(DataFile), static_cast<int32_t>(bytes.size()));
        ReaderSkipLine(DataFile);
    }
    EXPECT_EQ(measured, plain);
    EXPECT_EQ(plain.size(), 40u);
    EXPECT_EQ(PendingError, 0);
}

TEST_F(TextReaderTest, SeekAlwaysReadsAgainFromTheFile)
{
    Open("abcdefgh\r\nsecond\r\n");
    EXPECT_EQ(Read(2), "ab");
    {
        // The file changes under the reader: buffered bytes stay, a seek reads the new ones.
        std::fstream f(DataName, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(2);
        f << "WXYZ";
    }
    EXPECT_EQ(Read(2), "cd");
    EXPECT_EQ(ReaderPosition(DataFile), 4);
    ReaderSeek(DataFile, 4);
    EXPECT_EQ(DataFile.ReadIndex, DataFile.DataEnd);
    EXPECT_EQ(ReaderPosition(DataFile), 4);
    EXPECT_EQ(Read(2), "YZ");
    ReaderSeek(DataFile, 10);
    EXPECT_EQ(Read(), "second");
    ReaderSeek(DataFile, 1);
    EXPECT_EQ(Read(), "bWXYZgh");
    for (int32_t past : {18, 19, 5000}) {
        ReaderSeek(DataFile, past);
        EXPECT_EQ(ReaderPosition(DataFile), past);
        EXPECT_TRUE(ReaderAtEnd(DataFile));
        EXPECT_EQ(Read(), "");
    }
    EXPECT_EQ(PendingError, 0);
}

TEST_F(TextReaderTest, ClosedReaderGuardsAndPendingCodes)
{
    ShortString<79> text;
    text.Length = 5;
    struct GuardCase {
        const char* Name;
        std::function<int32_t()> Call;
        uint16_t Code;
    };
    const GuardCase closed[] = {
        {"AtEnd", [] { return int32_t(ReaderAtEnd(DataFile)); }, 104},
        {"ReadText", [&] { ReaderReadText(DataFile, text, 79); return int32_t(text.Length); }, 104},
        {"SkipLine", [] { ReaderSkipLine(DataFile); return 0; }, 104},
        {"Position", [] { return ReaderPosition(DataFile); }, 104},
        {"Size", [] { return ReaderSize(DataFile); }, 104},
        {"Seek", [] { ReaderSeek(DataFile, 3); return 0; }, 104},
        {"Close", [] { ReaderClose(DataFile); return 0; }, 103},
    };
    for (const GuardCase& c : closed) {
        SCOPED_TRACE(c.Name);
        PendingError = 0;
        EXPECT_EQ(c.Call(), 0);
        EXPECT_EQ(PendingError, c.Code);
    }
    // A reader closed after use refuses the same way.
    PendingError = 0;
    Open("ab\r\n");
    ReaderClose(DataFile);
    EXPECT_EQ(PendingError, 0);
    EXPECT_EQ(DataFile.OpenMode, ReaderMode::Closed);
    ReaderClose(DataFile);
    EXPECT_EQ(PendingError, 103);
    PendingError = 0;
    EXPECT_FALSE(ReaderAtEnd(DataFile));
    EXPECT_EQ(PendingError, 104);

    // With a code pending the sequential operations do nothing and keep it; the positioning
    // ones work.
    PowerOn();
    Open("abc\r\ndef\r\n");
    PendingError = 7;
    EXPECT_FALSE(ReaderAtEnd(DataFile));
    EXPECT_EQ(Read(), "");
    ReaderSkipLine(DataFile);
    EXPECT_EQ(DataFile.DataEnd, 0);
    EXPECT_EQ(ReaderSize(DataFile), 10);
    ReaderSeek(DataFile, 5);
    EXPECT_EQ(ReaderPosition(DataFile), 5);
    EXPECT_EQ(PendingError, 7);
    PendingError = 0;
    EXPECT_EQ(Read(), "def");
}

TEST_F(TextReaderTest, OpenAndOperatingSystemFailures)
{
    ReaderOpen(DataFile, "Missing.Dat");
    EXPECT_EQ(PendingError, DosFileNotFound);
    EXPECT_EQ(DataFile.OpenMode, ReaderMode::Closed);

    // Opening an open reader closes it first: the handle is given back and taken again.
    PowerOn();
    Open("ab\r\n");
    uint16_t handle = DataFile.FileHandle;
    EXPECT_EQ(Read(), "ab");
    ReaderOpen(DataFile, DataName);
    EXPECT_EQ(DataFile.FileHandle, handle);
    EXPECT_EQ(ReaderPosition(DataFile), 0);
    EXPECT_EQ(Read(), "ab");

    // A name is kept to its first 79 characters, and the file opened is the one it names.
    PowerOn();
    std::string longName(79, 'n');
    WriteFile(longName, "long\r\n");
    ReaderOpen(DataFile, (longName + "-tail").c_str());
    EXPECT_EQ(DataFile.FileName.Length, 79);
    EXPECT_EQ(PendingError, 0);
    EXPECT_EQ(Read(), "long");

    // A failed fill: the data counts as ended and the code is pending.
    PowerOn();
    Open("abc\r\n");
    DosFailFileOperation(1, EIO);
    EXPECT_TRUE(ReaderAtEnd(DataFile));
    EXPECT_EQ(PendingError, DosReadFault);
    EXPECT_EQ(DataFile.DataEnd, 0);
    EXPECT_EQ(DataFile.ReadIndex, 0);

    // A failed seek leaves the buffer and its indices alone.
    PowerOn();
    Open("abcdef\r\n");
    EXPECT_EQ(Read(2), "ab");
    DosFailFileOperation(1, EIO);
    ReaderSeek(DataFile, 0);
    EXPECT_EQ(PendingError, DosReadFault);
    EXPECT_EQ(DataFile.ReadIndex, 2);
    EXPECT_EQ(DataFile.DataEnd, 8);
    PendingError = 0;
    EXPECT_EQ(Read(2), "cd");
    // A negative offset is refused by the system as a seek error.
    ReaderSeek(DataFile, -1);
    EXPECT_EQ(PendingError, DosSeekError);
    PendingError = 0;

    // Each of the three seeks of ReaderSize reports its failure.
    for (uint32_t nth = 1; nth <= 3; ++nth) {
        PowerOn();
        Open("abc\r\n");
        DosFailFileOperation(nth, ENOENT);
        ReaderSize(DataFile);
        EXPECT_EQ(PendingError, DosFileNotFound) << "seek " << nth;
    }

    // A failed close still closes.
    PowerOn();
    Open("abc\r\n");
    DosFailFileOperation(1, EIO);
    ReaderClose(DataFile);
    EXPECT_EQ(PendingError, DosReadFault);
    EXPECT_EQ(DataFile.OpenMode, ReaderMode::Closed);
}

}  // namespace
