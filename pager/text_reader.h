// The buffered text reader of the data file: 128-byte buffer, lines, positioning by offset.
#pragma once
#include <cstdint>

#include "../platform/short_string.h"

enum class ReaderMode : uint8_t { Closed, Input };

struct TextReader {
    uint16_t FileHandle;
    ReaderMode OpenMode;
    uint16_t BufferSize;  // 128: what one fill asks for
    uint16_t ReadIndex;   // next unread byte of ReadBuffer
    uint16_t DataEnd;     // valid bytes of the latest fill
    ShortString<79> FileName;
    uint8_t ReadBuffer[128];
};

extern TextReader DataFile;  // the one reader, over the data file

void ReaderOpen(TextReader& reader, const char* name);
void ReaderClose(TextReader& reader);
bool ReaderAtEnd(TextReader& reader);
void ReaderReadText(TextReader& reader, ShortString<79>& destination, uint8_t capacity);
void ReaderSkipLine(TextReader& reader);
int32_t ReaderPosition(TextReader& reader);
int32_t ReaderSize(TextReader& reader);
void ReaderSeek(TextReader& reader, int32_t offset);
