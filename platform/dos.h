// DOS (interrupt 21h) on POSIX: directory search, read-only files, standard output, exit.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include "host.h"

// DOS error numbers, as the calls below return them (DosOk for success). A device's (critical)
// error n reads 150 + n.
enum DosError : uint16_t {
    DosOk = 0,
    DosInvalidFunction = 1,
    DosFileNotFound = 2,
    DosPathNotFound = 3,
    DosTooManyOpenFiles = 4,
    DosAccessDenied = 5,
    DosInvalidHandle = 6,
    DosNotEnoughMemory = 8,
    DosNoMoreFiles = 18,
    DosSeekError = 25,
    DosDriveNotReady = 150 + 2,
    DosUnknownMedia = 150 + 7,
    DosReadFault = 150 + 11,
    DosGeneralFailure = 150 + 12,
};

// What every file call does first, as DOS does with BREAK ON: a Ctrl-Break waiting (or a signal
// from outside) is acted on, so that a long run of reads still ends at once.
void DosCheckBreak();

// All return a DOS error number, DosOk for success.
uint16_t FindDirectoryEntry(const char* name, uint8_t attributeMask, bool* found, uint32_t* size);
uint16_t FileOpenRead(const char* name, uint16_t* handle);
uint16_t FileRead(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t* bytesRead);
enum : uint8_t { SeekFromStart = 0, SeekFromCurrent = 1, SeekFromEnd = 2 };
uint16_t FileSeek(uint16_t handle, int32_t distance, uint8_t origin, int32_t* newPosition);
uint16_t FileClose(uint16_t handle);
void DosWriteStdout(uint8_t character);             // function 06h
[[noreturn]] void EndProgram(uint8_t exitCode, EndKind kind = EndKind::Exit);  // function 4Ch

// How the operating system's errors read in DOS, one row an errno, each by its C name (the
// simulator's script and the tests name them so); an errno not listed is DosGeneralFailure.
struct DosErrnoRow {
    const char* Name;
    int OsError;
    DosError Dos;
};
std::span<const DosErrnoRow> DosErrnoTable();
uint16_t DosErrorFromErrno(int osError);  // DosOk for 0

// A second folder, looked in for a name the current directory holds no entry of, as DOS's
// APPEND does; nullptr or "" for none (the state at reset).
void DosSetDataFolder(const char* folder);
const char* DosDataFolder();

// Reads the file `name` as a DOS open would find it (the current directory, then the data
// folder, without regard to case), aside from DOS: no handle, no search record, no test switch,
// no host call, so that a reading aid can read it before the program runs and leave DOS as it
// was. Reads a regular file only, at most `most` bytes; *size is the file's size (the largest
// DOS size past it). A DOS error number, DosOk for success.
uint16_t DosReadAside(const char* name, uint32_t most, std::string* bytes, uint32_t* size);

// What the last directory search looked through and found, so that a failed start can say why.
struct DosSearchRecord {
    char Name[256];       // the name asked for; "" when no search was made
    int CurrentError;     // the OS error that stopped the search of the current directory, or 0
    int DataFolderError;  // the same for the data folder (ENOENT: it does not exist), or 0
    bool Found;
    bool InDataFolder;    // where the entry was found
    bool Directory;
    bool Special;         // neither a directory nor a regular file: a FIFO, a device, a socket
    char Entry[256];      // the entry's own name, as listed
    uint64_t Size;        // as the system says it: the DOS call gets at most the largest 32-bit size
};
const DosSearchRecord& DosLastSearch();

// The last file call that failed, so that a run-time error can say what and why.
struct DosFailureRecord {
    const char* Operation;  // "open", "read", "seek in", "close"; null when none failed
    char Path[512];         // the file, from the root
    uint16_t Code;          // the DOS error number the call returned
    char Reason[96];        // the system's reason ("Permission denied"), or DOS's own
};
const DosFailureRecord& DosLastFailure();

// Test switch: the Nth file operation from now (1 = the next) fails with osError. 0 turns it off.
void DosFailFileOperation(uint32_t nth, int osError);
void DosReset();  // closes every handle, turns the switch off, forgets the data folder and the search
