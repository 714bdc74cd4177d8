// DOS (interrupt 21h) on POSIX: directory search, read-only files, standard output, exit.
#pragma once
#include <cstdint>
#include "host.h"

// All return a DOS error number, 0 for success.
uint16_t FindDirectoryEntry(const char* name, uint8_t attributeMask, bool* found, uint32_t* size);
uint16_t FileOpenRead(const char* name, uint16_t* handle);
uint16_t FileRead(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t* bytesRead);
enum : uint8_t { SeekFromStart = 0, SeekFromCurrent = 1, SeekFromEnd = 2 };
uint16_t FileSeek(uint16_t handle, int32_t distance, uint8_t origin, int32_t* newPosition);
uint16_t FileClose(uint16_t handle);
void DosWriteStdout(uint8_t character);             // function 06h
[[noreturn]] void EndProgram(uint8_t exitCode, EndKind kind = EndKind::Exit);  // function 4Ch

// The operating system's error number as DOS reports it (150 + n for a device error n).
uint16_t DosErrorFromErrno(int osError);

// Test switch: the Nth file operation from now (1 = the next) fails with osError. 0 turns it off.
void DosFailFileOperation(uint32_t nth, int osError);
void DosReset();  // closes every handle and turns the switch off
