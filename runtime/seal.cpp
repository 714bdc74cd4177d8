// The digest of a sealed file (SHA-256 from nettle) and the executable's self-check against
// the seal stamped in at build time.
#include "seal.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// The slot this executable carries. Reads go through volatile so that the compiler never
// folds in the zeros it was compiled with: the sealer changes them in the file.
[[gnu::used, gnu::section(PELVAN37_SEAL_SECTION)]] SealSlot ThisSeal = {
    {'P', 'E', 'L', 'V', 'A', 'N', '3', '7', '-', 'S', 'E', 'A', 'L', '-', 'v', '1'}, 0, {}};

}  // namespace

bool SealDigestOfFile(const char* path, uint64_t slotOffset, uint8_t digest[32], char magic[16])
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    const uint64_t zeroFrom = slotOffset + offsetof(SealSlot, FileOffset);
    const uint64_t zeroTo = slotOffset + sizeof(SealSlot);
    if (zeroTo < slotOffset || size < zeroTo) {  // the slot must lie inside the file
        close(fd);
        return false;
    }
    // The whole file mapped once, hashed around the slot's fields as if they were zero.
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return false;
    const auto* bytes = static_cast<const uint8_t*>(map);
    static constexpr uint8_t Zeros[sizeof(SealSlot)] = {};
    sha256_ctx h;
    sha256_init(&h);
    sha256_update(&h, zeroFrom, bytes);
    sha256_update(&h, zeroTo - zeroFrom, Zeros);
    sha256_update(&h, size - zeroTo, bytes + zeroTo);
    sha256_digest(&h, SHA256_DIGEST_SIZE, digest);
    if (magic) std::memcpy(magic, bytes + slotOffset, zeroFrom - slotOffset);
    munmap(map, size);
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
