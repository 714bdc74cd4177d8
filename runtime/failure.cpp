// PendingError, its tests, the run-time error message and program end.
#include "failure.h"

#include "../platform/console.h"
#include "banners.h"
#include "../platform/dos.h"

#ifndef __EMSCRIPTEN__
extern "C" const char __executable_start[];  // the linker's start of the program's image
#endif

uint16_t PendingError = 0;

namespace {

bool RuntimeErrorEnd = false;
bool RuntimeErrorEnding = false;  // the message has been written, the program is ending
uint32_t ErrorLocation = 0;

void WriteStdout(const char* text)
{
    while (*text) DosWriteStdout(static_cast<uint8_t>(*text++));
}

void WriteRuntimeErrorMessage(uint16_t code, uint32_t location)
{
    static const char Hex[] = "0123456789ABCDEF";
    char number[4] = {char('0' + code / 100 % 10), char('0' + code / 10 % 10), char('0' + code % 10), 0};
    char place[10];
    for (int i = 0; i < 4; ++i) place[i] = Hex[(location >> (28 - 4 * i)) & 15];
    place[4] = ':';
    for (int i = 0; i < 4; ++i) place[5 + i] = Hex[(location >> (12 - 4 * i)) & 15];
    place[9] = 0;
    WriteStdout("Runtime error ");
    WriteStdout(number);
    WriteStdout(" at ");
    WriteStdout(place);
    WriteStdout(".\r\n");
}

// The place in the program's code of a return address, as segment:offset (high and low 16
// bits of its offset from the start of the executable's image).
#ifdef __EMSCRIPTEN__
// A WebAssembly module's code has no addresses a return address could name: 0000:0000.
uint32_t CodeLocation(const void*) { return 0; }
#define RETURN_ADDRESS nullptr
#else
uint32_t CodeLocation(const void* returnAddress)
{
    // The call instruction ends just before the return address: name the byte inside it.
    return static_cast<uint32_t>(static_cast<const char*>(returnAddress) - 1 - __executable_start);
}
#define RETURN_ADDRESS __builtin_return_address(0)
#endif

}  // namespace

[[gnu::noinline]] void TestPendingError()
{
    if (PendingError == 0) return;
    RuntimeErrorEnd = true;
    ErrorLocation = CodeLocation(RETURN_ADDRESS);
    ProgramEnd(static_cast<uint8_t>(PendingError));
}

bool EndingOnRuntimeError() { return RuntimeErrorEnding; }

void RuntimeReset()
{
    PendingError = 0;
    RuntimeErrorEnd = false;
    RuntimeErrorEnding = false;
    ErrorLocation = 0;
    BannerText = TitleBanner;
}

void ProgramEnd(uint8_t exitCode)
{
    ConsoleClose();
    if (RuntimeErrorEnd) {
        RuntimeErrorEnd = false;
        RuntimeErrorEnding = true;
        WriteRuntimeErrorMessage(PendingError, ErrorLocation);
        EndProgram(exitCode, EndKind::RuntimeError);
    }
    EndProgram(exitCode, EndKind::Exit);
}
