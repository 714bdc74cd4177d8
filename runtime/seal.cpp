// The digest of a sealed file (XXH3 and SHA-256 from Debian's xxhash and nettle, nettle loaded
// when first needed; in the browser, its own SHA-256) and the executable's self-check against
// the seal stamped in at build time.
#include "seal.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <vector>
// The browser digests a whole buffer at once (seal_digest.js): 1 with the digest written.
extern "C" int SealSha256(const uint8_t* data, std::size_t length, uint8_t* digest);
#else
#include <dlfcn.h>
#include <nettle/sha2.h>
// XXH3 compiled in from Debian's header alone: no library to load at start. Its kernel is also
// built for AVX2 (the header's own switch for that), taken where the processor has it: the same
// digest in about a third of the time.
#if defined(__x86_64__)
#include <immintrin.h>
#if defined(__clang__)
#define _Bool bool  // the C library's header spells its result's type as C does; clang's C++ knows no _Bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define XXH_DISPATCH_AVX2 1
#define XXH_TARGET_AVX2 __attribute__((target("avx2")))
#define XXH_ACC_ALIGN 64  // the accumulators aligned for the AVX2 kernel's loads, as the header's own dispatcher has them
#endif
#define XXH_INLINE_ALL
#include <xxhash.h>
#endif

namespace {

#ifdef __EMSCRIPTEN__
// The bytes are gathered, then digested at once; the browser has SHA-256 only.
struct Hash {
    SealDigestKind Kind;
    std::vector<uint8_t> Bytes;
};
void HashStart(Hash& h, SealDigestKind kind)
{
    h.Kind = kind;
    h.Bytes.clear();
}
void HashAdd(Hash& h, const uint8_t* data, uint64_t length) { h.Bytes.insert(h.Bytes.end(), data, data + length); }
bool HashFinish(Hash& h, uint8_t digest[32])
{
    return h.Kind == SealDigestKind::Sha256 && SealSha256(h.Bytes.data(), h.Bytes.size(), digest) == 1;
}
#else
// SHA-256 from the shared nettle, loaded the first time a digest needs it: only the vetting of
// the window module and the build's tools do. A terminal run never maps it (linked in, its
// start-up alone asked the processor for its features, a few microseconds each under a
// hypervisor, at every start).
struct Nettle {
    decltype(&nettle_sha256_init) Init;
    decltype(&nettle_sha256_update) Update;
    decltype(&nettle_sha256_digest) Digest;
};
const Nettle* LoadNettle()
{
    static const Nettle nettle = [] {
        Nettle n = {};
        if (void* library = dlopen(PELVAN37_NETTLE_SONAME, RTLD_NOW | RTLD_LOCAL)) {
            n.Init = reinterpret_cast<decltype(n.Init)>(dlsym(library, "nettle_sha256_init"));
            n.Update = reinterpret_cast<decltype(n.Update)>(dlsym(library, "nettle_sha256_update"));
            n.Digest = reinterpret_cast<decltype(n.Digest)>(dlsym(library, "nettle_sha256_digest"));
        }
        return n;
    }();
    return nettle.Init && nettle.Update && nettle.Digest ? &nettle : nullptr;
}

struct Hash {
    SealDigestKind Kind;
    const Nettle* Sha256;  // null when nettle could not be loaded: no SHA-256 digest is made
    sha256_ctx Sha;
    XXH3_state_t Xxh;
};

#if defined(__x86_64__)
XXH_TARGET_AVX2 void Xxh3UpdateAvx2(XXH3_state_t* state, const uint8_t* data, std::size_t length)
{
    XXH3_update(state, data, length, XXH3_accumulate_512_avx2, XXH3_scrambleAcc_avx2);
}
// The C library has already asked the processor (and the system, for its AVX state).
const bool Avx2 = CPU_FEATURE_ACTIVE(AVX2);
#endif

void Xxh3Update(XXH3_state_t* state, const uint8_t* data, std::size_t length)
{
#if defined(__x86_64__)
    if (Avx2) {
        Xxh3UpdateAvx2(state, data, length);
        return;
    }
#endif
    XXH3_128bits_update(state, data, length);
}
void HashStart(Hash& h, SealDigestKind kind)
{
    h.Kind = kind;
    h.Sha256 = nullptr;
    if (kind == SealDigestKind::Xxh3)
        XXH3_128bits_reset(&h.Xxh);
    else if ((h.Sha256 = LoadNettle()) != nullptr)
        h.Sha256->Init(&h.Sha);
}
void HashAdd(Hash& h, const uint8_t* data, uint64_t length)
{
    if (h.Kind == SealDigestKind::Xxh3)
        Xxh3Update(&h.Xxh, data, static_cast<std::size_t>(length));
    else if (h.Sha256)
        h.Sha256->Update(&h.Sha, static_cast<std::size_t>(length), data);
}
bool HashFinish(Hash& h, uint8_t digest[32])
{
    if (h.Kind == SealDigestKind::Sha256) {
        if (!h.Sha256) return false;
        h.Sha256->Digest(&h.Sha, SHA256_DIGEST_SIZE, digest);
        return true;
    }
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(&h.Xxh));
    static_assert(sizeof canonical.digest == 16);
    std::memcpy(digest, canonical.digest, 16);
    std::memset(digest + 16, 0, 16);
    return true;
}
#endif

// The slot this executable carries. Reads go through volatile so that the compiler never
// folds in the values it was compiled with: the sealer changes them in the file.
[[gnu::used, gnu::section(PELVAN37_SEAL_SECTION)]] SealSlot ThisSeal = UnsealedSlot();
SealCheck LastCheck = {SealVerdict::Unaltered, 0};

// A regular file open for reading, and its size.
struct OpenFile {
    int Fd = -1;
    uint64_t Size = 0;
};

bool StatOpenFile(int fd, OpenFile* file, int* osError)
{
    struct stat info;
    int statError = fstat(fd, &info) != 0 ? errno : 0;
    if (statError != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        // An empty file holds no slot: altered, not unreadable.
        *osError = statError != 0 ? statError : S_ISDIR(info.st_mode) ? EISDIR : S_ISREG(info.st_mode) ? 0 : EINVAL;
        return false;
    }
    file->Fd = fd;
    file->Size = static_cast<uint64_t>(info.st_size);
    return true;
}

// Bytes [from, to) of the file into the hash, read a piece at a time into a buffer that stays in
// the cache: no page of the file is mapped (mapping cost more in page faults than the reads
// copy), and the check holds one piece of the file however large it grows. False when a read
// fails (the OS error in *osError) or the file ends early (*osError 0).
bool HashRange(Hash& h, const OpenFile& file, uint64_t from, uint64_t to, SealWhileHashing whileHashing, int* osError)
{
    constexpr std::size_t Piece = 32 * 1024;
    constexpr uint64_t PiecesAPause = 8;  // whileHashing every 256 KiB
    uint8_t buffer[Piece];
    for (uint64_t piece = 1; from < to; ++piece) {
        std::size_t want = to - from < Piece ? static_cast<std::size_t>(to - from) : Piece;
        ssize_t got = pread(file.Fd, buffer, want, static_cast<off_t>(from));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            *osError = got < 0 ? errno : 0;
            return false;
        }
        HashAdd(h, buffer, static_cast<uint64_t>(got));
        from += static_cast<uint64_t>(got);
        if (whileHashing && piece % PiecesAPause == 0) whileHashing();
    }
    return true;
}

// The file hashed around the slot's offset and digest as if they were zero. With no digest to be
// had (a browser without SubtleCrypto), false with ENOSYS in *osError: never taken as unaltered.
bool DigestOf(const OpenFile& file, uint64_t slotOffset, uint8_t digest[32], char magic[16], int* osError,
              SealDigestKind kind, SealWhileHashing whileHashing)
{
    const uint64_t zeroFrom = slotOffset + offsetof(SealSlot, FileOffset);
    const uint64_t zeroTo = slotOffset + sizeof(SealSlot);
    if (zeroTo < slotOffset || file.Size < zeroTo) return false;  // the slot must lie inside the file
    static constexpr uint8_t Zeros[sizeof(SealSlot)] = {};
    Hash h;
    HashStart(h, kind);
    if (!HashRange(h, file, 0, zeroFrom, whileHashing, osError)) return false;
    HashAdd(h, Zeros, zeroTo - zeroFrom);
    if (!HashRange(h, file, zeroTo, file.Size, whileHashing, osError)) return false;
    if (!HashFinish(h, digest)) {
        *osError = ENOSYS;
        return false;
    }
    constexpr std::size_t magicSize = offsetof(SealSlot, FileOffset);
    if (magic && pread(file.Fd, magic, magicSize, static_cast<off_t>(slotOffset)) != static_cast<ssize_t>(magicSize)) {
        *osError = errno;
        return false;
    }
    return true;
}

}  // namespace

bool SealDigestOfFile(const char* path, uint64_t slotOffset, uint8_t digest[32], char magic[16], int* osError,
                      SealDigestKind kind, SealWhileHashing whileHashing)
{
    int ignored;
    if (osError == nullptr) osError = &ignored;
    *osError = 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *osError = errno;
        return false;
    }
    OpenFile file;
    bool ok = StatOpenFile(fd, &file, osError) && DigestOf(file, slotOffset, digest, magic, osError, kind, whileHashing);
    close(fd);
    return ok;
}

SealCheck CheckExecutableSeal(const char* path, SealWhileHashing whileHashing)
{
    const volatile SealSlot* slot = &ThisSeal;
    uint64_t offset = slot->FileOffset;
    if (offset == UnsealedOffset) return LastCheck = {SealVerdict::Unsealed, 0};
    uint8_t expected[32], actual[32];
    for (int i = 0; i < 32; ++i) expected[i] = slot->Digest[i];
    char magic[sizeof slot->Magic] = {};
    int osError = 0;
#ifdef __EMSCRIPTEN__
    constexpr SealDigestKind kind = WasmSealDigest;
#else
    constexpr SealDigestKind kind = ElfSealDigest;
#endif
    if (!SealDigestOfFile(path, offset, actual, magic, &osError, kind, whileHashing))
        return LastCheck = {osError != 0 ? SealVerdict::Unreadable : SealVerdict::Altered, osError};
    // The magic must stand at the recorded offset of the file itself.
    bool placed = true;
    for (std::size_t i = 0; placed && i < sizeof magic; ++i) placed = magic[i] == slot->Magic[i];
    bool same = placed && std::memcmp(expected, actual, sizeof actual) == 0;
    return LastCheck = {same ? SealVerdict::Unaltered : SealVerdict::Altered, 0};
}

const SealCheck& LastSealCheck() { return LastCheck; }

bool ExecutableIsUnaltered(SealWhileHashing whileHashing)
{
    return CheckExecutableSeal("/proc/self/exe", whileHashing).Verdict == SealVerdict::Unaltered;
}

uint64_t SealSectionOffset(const char* file, std::size_t size, const char* name, std::size_t minimum)
{
    Elf64_Ehdr header;
    if (size < sizeof header) return 0;
    std::memcpy(&header, file, sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return 0;
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum) return 0;
    auto section = [&](unsigned i, Elf64_Shdr* out) {
        uint64_t at = header.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr);
        if (at < header.e_shoff || at + sizeof(Elf64_Shdr) > size) return false;
        std::memcpy(out, file + at, sizeof *out);
        return true;
    };
    Elf64_Shdr names;
    if (!section(header.e_shstrndx, &names) || names.sh_offset > size || names.sh_size > size - names.sh_offset) return 0;
    const std::size_t nameSize = std::strlen(name) + 1;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr s;
        if (!section(i, &s) || s.sh_name >= names.sh_size) return 0;
        const char* found = file + names.sh_offset + s.sh_name;
        if (names.sh_size - s.sh_name >= nameSize && std::memcmp(found, name, nameSize) == 0 && s.sh_type == SHT_PROGBITS &&
            s.sh_size >= minimum && s.sh_offset <= size && minimum <= size - s.sh_offset)
            return s.sh_offset;
    }
    return 0;
}

bool SealDigestOfOpenFile(int fd, uint8_t digest[32], int* osError)
{
    *osError = 0;
    OpenFile file;
    if (!StatOpenFile(fd, &file, osError)) return false;
    Hash h;
    HashStart(h, SealDigestKind::Sha256);
    if (!HashRange(h, file, 0, file.Size, nullptr, osError)) return false;
    if (!HashFinish(h, digest)) {
        *osError = ENOSYS;
        return false;
    }
    return true;
}
