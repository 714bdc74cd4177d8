// The buffered text reader: a 128-byte buffer over a read-only DOS file, lines ended by CR or
// CR LF, the document ended by Ctrl-Z or the physical end (document_lines.h), and positioning
// by byte offset.
#include "text_reader.h"

#include "../runtime/failure.h"
#include "../platform/dos.h"
#include "document_lines.h"

TextReader DataFile = {};

namespace {

constexpr uint16_t ReaderBufferSize = 128;
constexpr uint16_t NotOpen = 104;      // the reader's own code: not open for input
constexpr uint16_t CloseNotOpen = 103; // the reader's own code: closing a reader that is not open

static_assert(sizeof(TextReader::ReadBuffer) == ReaderBufferSize, "one fill reads at most 128 bytes");

// Only called with the buffer used up; a failed read leaves it empty and the data ended.
void ReaderFill(TextReader& reader)
{
    uint16_t got = 0;
    uint16_t error = FileRead(reader.FileHandle, reader.ReadBuffer, reader.BufferSize, &got);
    reader.ReadIndex = 0;
    reader.DataEnd = error == 0 ? got : 0;
    if (error != 0) PendingError = error;
}

uint8_t ReaderPeek(TextReader& reader)
{
    if (reader.ReadIndex < reader.DataEnd) return reader.ReadBuffer[reader.ReadIndex];
    ReaderFill(reader);
    if (reader.ReadIndex < reader.DataEnd) return reader.ReadBuffer[reader.ReadIndex];
    return EndOfDocument;
}

// The sequential operations do nothing while a code is pending, and refuse a closed reader.
bool SequentialGuardPasses(const TextReader& reader)
{
    if (PendingError != 0) return false;
    if (reader.OpenMode != ReaderMode::Input) {
        PendingError = NotOpen;
        return false;
    }
    return true;
}

// The positioning operations refuse a closed reader and otherwise ignore a pending code.
bool PositioningGuardPasses(const TextReader& reader)
{
    if (reader.OpenMode == ReaderMode::Input) return true;
    PendingError = NotOpen;
    return false;
}

// The operating system's file position, which runs ahead of the reader's by the unread bytes.
bool SystemPosition(const TextReader& reader, int32_t* position)
{
    uint16_t error = FileSeek(reader.FileHandle, 0, SeekFromCurrent, position);
    if (error == 0) return true;
    PendingError = error;
    *position = 0;
    return false;
}

}  // namespace

void ReaderOpen(TextReader& reader, const char* name)
{
    std::size_t length = 0;
    while (name[length] != 0) ++length;
    AssignShortString(reader.FileName, reinterpret_cast<const uint8_t*>(name), length);
    if (reader.OpenMode == ReaderMode::Input) ReaderClose(reader);
    reader.OpenMode = ReaderMode::Input;
    reader.BufferSize = ReaderBufferSize;
    reader.ReadIndex = 0;
    reader.DataEnd = 0;
    char path[sizeof reader.FileName.Chars + 1];
    for (std::size_t i = 0; i < reader.FileName.Length; ++i) path[i] = static_cast<char>(reader.FileName.Chars[i]);
    path[reader.FileName.Length] = 0;
    uint16_t handle = 0;
    uint16_t error = FileOpenRead(path, &handle);
    if (error != 0) {
        PendingError = error;
        reader.OpenMode = ReaderMode::Closed;
        return;
    }
    reader.FileHandle = handle;
}

void ReaderClose(TextReader& reader)
{
    if (reader.OpenMode != ReaderMode::Input) {
        PendingError = CloseNotOpen;
        return;
    }
    uint16_t error = FileClose(reader.FileHandle);
    if (error != 0) PendingError = error;
    reader.OpenMode = ReaderMode::Closed;
}

bool ReaderAtEnd(TextReader& reader)
{
    if (!SequentialGuardPasses(reader)) return false;
    return ReaderPeek(reader) == EndOfDocument;
}

void ReaderReadText(TextReader& reader, ShortString<79>& destination, uint8_t capacity)
{
    destination.Length = 0;
    if (!SequentialGuardPasses(reader)) return;
    if (capacity > sizeof destination.Chars) capacity = sizeof destination.Chars;
    uint8_t count = 0;
    while (count < capacity) {
        uint8_t b = ReaderPeek(reader);
        if (b == CarriageReturn || b == EndOfDocument) break;
        ++reader.ReadIndex;
        destination.Chars[count++] = b;
    }
    destination.Length = count;
}

void ReaderSkipLine(TextReader& reader)
{
    if (!SequentialGuardPasses(reader)) return;
    for (;;) {
        uint8_t b = ReaderPeek(reader);
        if (b == EndOfDocument) return;
        ++reader.ReadIndex;
        if (b == CarriageReturn) break;
    }
    // The LF may lie at the start of the next fill: the peek reaches across.
    if (ReaderPeek(reader) == LineFeed) ++reader.ReadIndex;
}

int32_t ReaderPosition(TextReader& reader)
{
    if (!PositioningGuardPasses(reader)) return 0;
    int32_t p;
    if (!SystemPosition(reader, &p)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(p) - reader.DataEnd + reader.ReadIndex);
}

int32_t ReaderSize(TextReader& reader)
{
    if (!PositioningGuardPasses(reader)) return 0;
    int32_t p;
    if (!SystemPosition(reader, &p)) return 0;
    int32_t size = 0;
    uint16_t error = FileSeek(reader.FileHandle, 0, SeekFromEnd, &size);
    if (error != 0) {
        PendingError = error;
        return 0;
    }
    // Back to where the buffered bytes came from, so the logical position stays as it was.
    int32_t back;
    error = FileSeek(reader.FileHandle, p, SeekFromStart, &back);
    if (error != 0) PendingError = error;
    return size;
}

void ReaderSeek(TextReader& reader, int32_t offset)
{
    if (!PositioningGuardPasses(reader)) return;
    int32_t at;
    uint16_t error = FileSeek(reader.FileHandle, offset, SeekFromStart, &at);
    if (error != 0) {
        PendingError = error;
        return;
    }
    // Even a target inside the buffered bytes is read again from the file.
    reader.ReadIndex = reader.DataEnd;
}
