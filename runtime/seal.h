// The integrity seal: the build stamps a digest of the linked executable into a reserved slot
// inside it (computed with the slot's offset and digest zeroed); at start the program checks it.
#pragma once
#include <cstddef>
#include <cstdint>

// The slot lives in the executable's own ELF section of this name, first thing in it; in a
// WebAssembly module, inside one data segment.
#define PELVAN37_SEAL_SECTION ".pelvan37_seal"

struct SealSlot {
    char Magic[16];
    uint64_t FileOffset;  // where the slot lies in the executable; UnsealedOffset until sealed
    uint8_t Digest[32];   // SHA-256 of the file with FileOffset and Digest zeroed
};
constexpr uint64_t UnsealedOffset = ~uint64_t(0);
static_assert(sizeof(SealSlot) == 56, "the slot's layout is part of the file format");

// Digest of the file at `path` with the slot fields at `slotOffset` zeroed, and the magic the
// file holds there (when `magic` is not null). False when the file cannot be read (the OS error
// in *osError) or the slot does not lie inside it (*osError 0).
bool SealDigestOfFile(const char* path, uint64_t slotOffset, uint8_t digest[32], char magic[16] = nullptr, int* osError = nullptr);

enum class SealVerdict : uint8_t { Unaltered, Altered, Unsealed, Unreadable };
struct SealCheck {
    SealVerdict Verdict;
    int OsError;  // why the file could not be read, for Unreadable
};

// Checks the executable file at `path` against the seal this running executable carries; the
// last result stays for the message after a failed start.
SealCheck CheckExecutableSeal(const char* path = "/proc/self/exe");
const SealCheck& LastSealCheck();

// True when this running executable carries a seal that matches its file.
bool ExecutableIsUnaltered();

// The file offset of the seal section in an ELF file held in memory; 0 when there is none.
uint64_t SealSectionOffset(const char* file, std::size_t size);
// True when the ELF file at `path` (a module of the program) carries a seal matching it.
bool SealFileIsUnaltered(const char* path);
