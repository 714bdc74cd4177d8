// SHA-256 and the executable's self-check against the seal stamped in at build time.
#include "seal.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void Compress(uint32_t state[8], const uint8_t block[64])
{
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 | block[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    state[0] += a; state[1] += b; state[2] += c; state[3] += d;
    state[4] += e; state[5] += f; state[6] += g; state[7] += h;
}

// The slot this executable carries. Reads go through volatile so that the compiler never
// folds in the zeros it was compiled with: the sealer changes them in the file.
[[gnu::used, gnu::section(PELVAN37_SEAL_SECTION)]] SealSlot ThisSeal = {
    {'P', 'E', 'L', 'V', 'A', 'N', '3', '7', '-', 'S', 'E', 'A', 'L', '-', 'v', '1'}, 0, {}};

uint8_t FileChunk[65536];  // the executable is read through this one buffer

}  // namespace

void Sha256Start(Sha256& h)
{
    static constexpr uint32_t Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(h.State, Initial, sizeof Initial);
    h.Bytes = 0;
    h.Fill = 0;
}

void Sha256Add(Sha256& h, const uint8_t* data, std::size_t length)
{
    h.Bytes += length;
    while (length > 0) {
        std::size_t take = 64 - h.Fill < length ? 64 - h.Fill : length;
        std::memcpy(h.Block + h.Fill, data, take);
        h.Fill += take;
        data += take;
        length -= take;
        if (h.Fill == 64) {
            Compress(h.State, h.Block);
            h.Fill = 0;
        }
    }
}

void Sha256Finish(Sha256& h, uint8_t digest[32])
{
    uint64_t bits = h.Bytes * 8;
    uint8_t pad = 0x80;
    Sha256Add(h, &pad, 1);
    pad = 0;
    while (h.Fill != 56) Sha256Add(h, &pad, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Sha256Add(h, length, 8);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(h.State[i] >> (24 - 8 * j));
}

bool SealDigestOfFile(const char* path, uint64_t slotOffset, uint8_t digest[32], char magic[16])
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const uint64_t zeroFrom = slotOffset + offsetof(SealSlot, FileOffset);
    const uint64_t zeroTo = slotOffset + sizeof(SealSlot);
    Sha256 h;
    Sha256Start(h);
    uint64_t at = 0;
    for (;;) {
        ssize_t got = read(fd, FileChunk, sizeof FileChunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            close(fd);
            return false;
        }
        if (got == 0) break;
        if (magic)
            for (uint64_t i = slotOffset; i < zeroFrom; ++i)
                if (i >= at && i < at + uint64_t(got)) magic[i - slotOffset] = static_cast<char>(FileChunk[i - at]);
        for (uint64_t i = zeroFrom; i < zeroTo; ++i)
            if (i >= at && i < at + uint64_t(got)) FileChunk[i - at] = 0;
        Sha256Add(h, FileChunk, static_cast<std::size_t>(got));
        at += uint64_t(got);
    }
    close(fd);
    if (at < zeroTo) return false;  // the slot must lie inside the file
    Sha256Finish(h, digest);
    return true;
}

bool ExecutableIsUnaltered()
{
    const volatile SealSlot* slot = &ThisSeal;
    uint64_t offset = slot->FileOffset;
    if (offset == 0) return false;  // never sealed
    uint8_t expected[32], actual[32];
    for (int i = 0; i < 32; ++i) expected[i] = slot->Digest[i];
    char magic[sizeof slot->Magic] = {};
    if (!SealDigestOfFile("/proc/self/exe", offset, actual, magic)) return false;
    // The magic must stand at the recorded offset of the file itself.
    bool placed = true;
    for (std::size_t i = 0; placed && i < sizeof magic; ++i) placed = magic[i] == slot->Magic[i];
    return placed && std::memcmp(expected, actual, sizeof actual) == 0;
}

uint64_t SealSectionOffset(const char* file, std::size_t size)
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
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr s;
        if (!section(i, &s) || s.sh_name >= names.sh_size) return 0;
        const char* name = file + names.sh_offset + s.sh_name;
        if (std::strncmp(name, PELVAN37_SEAL_SECTION, names.sh_size - s.sh_name) == 0 && s.sh_type == SHT_PROGBITS &&
            s.sh_size >= sizeof(SealSlot) && s.sh_offset <= size && sizeof(SealSlot) <= size - s.sh_offset)
            return s.sh_offset;
    }
    return 0;
}

bool SealFileIsUnaltered(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<char> file;
    for (;;) {
        std::size_t at = file.size();
        file.resize(at + sizeof FileChunk);
        ssize_t got = read(fd, file.data() + at, sizeof FileChunk);
        file.resize(at + (got > 0 ? std::size_t(got) : 0));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            close(fd);
            return false;
        }
        if (got == 0) break;
    }
    close(fd);
    uint64_t offset = SealSectionOffset(file.data(), file.size());
    if (offset == 0) return false;
    SealSlot slot;
    std::memcpy(&slot, file.data() + offset, sizeof slot);
    uint8_t actual[32];
    char magic[sizeof slot.Magic];
    // Sealed, and sealed at this very place; then the digest of the file as it is now.
    if (slot.FileOffset != offset || !SealDigestOfFile(path, offset, actual, magic)) return false;
    return std::memcmp(magic, slot.Magic, sizeof magic) == 0 && std::memcmp(actual, slot.Digest, sizeof actual) == 0;
}
