// The integrity seal: the build stamps a digest of the linked executable into a reserved slot
// inside it (computed with the slot's offset and digest zeroed); at start the program checks it.
#pragma once
#include <cstddef>
#include <cstdint>

// The slot lives in the executable's own ELF section of this name, first thing in it; in a
// WebAssembly module, inside one data segment.
#define PELVAN37_SEAL_SECTION ".pelvan37_seal"

// The sealer finds a slot by its magic.
constexpr char SealMagic[16] = {'P', 'E', 'L', 'V', 'A', 'N', '3', '7', '-', 'S', 'E', 'A', 'L', '-', 'v', '1'};

struct SealSlot {
    char Magic[16];
    uint64_t FileOffset;  // where the slot lies in the executable; UnsealedOffset until sealed
    uint8_t Digest[32];   // the file's digest (below) with FileOffset and Digest zeroed
};
constexpr uint64_t UnsealedOffset = ~uint64_t(0);
static_assert(sizeof(SealSlot) == 56, "the slot's layout is part of the file format");

// A slot as compiled, before the sealer stamps it. Its offset and digest are all ones rather
// than zeros: a WebAssembly optimiser drops runs of zero bytes from a module's data, and the
// sealer must find the whole slot there.
constexpr SealSlot UnsealedSlot()
{
    SealSlot slot{{}, UnsealedOffset, {}};
    for (int i = 0; i < 16; ++i) slot.Magic[i] = SealMagic[i];
    for (uint8_t& byte : slot.Digest) byte = 0xFF;
    return slot;
}

// The digests a seal can hold. An executable's own seal is taken at every start and only has to
// find a change to the file (whoever can change the file can stamp a new seal): XXH3-128, many
// times faster than SHA-256, its 16 bytes followed by 16 zeros. A WebAssembly module's seal is
// SHA-256, which the browser digests itself; the window module is vetted by SHA-256 too, as it
// decides whether code is loaded.
enum class SealDigestKind : uint8_t { Sha256, Xxh3 };
constexpr SealDigestKind ElfSealDigest = SealDigestKind::Xxh3;
constexpr SealDigestKind WasmSealDigest = SealDigestKind::Sha256;

// Called between the windows of a long digest (a few each megabyte), so that a run can still
// be broken off while its own large file is checked.
using SealWhileHashing = void (*)();

// What pelvan37 knows of its window module before it loads it, in a section of its own that the
// executable's seal covers: the module's path from the executable's folder, the module file's
// size and the SHA-256 of the whole of it, recorded by the sealer (`sealer EXECUTABLE --module
// MODULE`). The size is compared first: a file of another size is refused without reading it.
#define PELVAN37_MODULE_SECTION ".pelvan37_module"
struct ModuleRecord {
    char Magic[16];
    char Path[200];      // relative to the executable's real folder; empty until recorded
    uint64_t Size;       // all ones until recorded
    uint8_t Digest[32];  // all ones until recorded
};
static_assert(sizeof(ModuleRecord) == 256, "the record's layout is part of the file format");
constexpr char ModuleMagic[16] = {'P', 'E', 'L', 'V', 'A', 'N', '3', '7', '-', 'M', 'O', 'D', 'U', 'L', 'E', '2'};
constexpr ModuleRecord UnrecordedModule()
{
    ModuleRecord record{{}, {}, ~uint64_t(0), {}};
    for (int i = 0; i < 16; ++i) record.Magic[i] = ModuleMagic[i];
    for (uint8_t& byte : record.Digest) byte = 0xFF;
    return record;
}

// Digest of the file at `path` with the slot fields at `slotOffset` zeroed, and the magic the
// file holds there (when `magic` is not null). False when the file cannot be read (the OS error
// in *osError; ENOSYS when no digest can be made: XXH3 in a browser, SHA-256 in a browser
// without SubtleCrypto) or the slot does not lie inside it (*osError 0).
bool SealDigestOfFile(const char* path, uint64_t slotOffset, uint8_t digest[32], char magic[16] = nullptr, int* osError = nullptr,
                      SealDigestKind kind = SealDigestKind::Sha256, SealWhileHashing whileHashing = nullptr);

enum class SealVerdict : uint8_t { Unaltered, Altered, Unsealed, Unreadable };
struct SealCheck {
    SealVerdict Verdict;
    int OsError;  // why the file could not be read, for Unreadable
};

// Checks the executable file at `path` against the seal this running executable carries; the
// last result stays for the message after a failed start.
SealCheck CheckExecutableSeal(const char* path = "/proc/self/exe", SealWhileHashing whileHashing = nullptr);
const SealCheck& LastSealCheck();

// True when this running executable carries a seal that matches its file.
bool ExecutableIsUnaltered(SealWhileHashing whileHashing = nullptr);

// The file offset of the section `name` (the seal's by default) in an ELF file held in memory,
// when it is at least `minimum` bytes long; 0 when there is none.
uint64_t SealSectionOffset(const char* file, std::size_t size, const char* name = PELVAN37_SEAL_SECTION,
                           std::size_t minimum = sizeof(SealSlot));
// The SHA-256 of the whole regular file open at `fd`; false, with the OS error in *osError (0
// for a file that is not a regular one), when it cannot be read (ENOSYS: no SHA-256 to be had,
// the digest's library not loaded).
bool SealDigestOfOpenFile(int fd, uint8_t digest[32], int* osError);
