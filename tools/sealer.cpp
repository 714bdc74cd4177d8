// Stamps the integrity seal into a linked executable: finds the seal slot at the start of its
// ELF section, records the slot's file offset and the SHA-256 of the file taken with those
// fields zeroed.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../runtime/seal.h"

namespace {

constexpr char Magic[16] = {'P', 'E', 'L', 'V', 'A', 'N', '3', '7', '-', 'S', 'E', 'A', 'L', '-', 'v', '1'};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sealer EXECUTABLE\n");
        return 2;
    }
    std::vector<char> file;
    {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "sealer: cannot read %s\n", argv[1]);
            return 1;
        }
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    uint64_t offset = SealSectionOffset(file.data(), file.size());
    if (offset == 0 || std::memcmp(file.data() + offset, Magic, sizeof Magic) != 0) {
        std::fprintf(stderr, "sealer: %s has no seal slot\n", argv[1]);
        return 1;
    }
    SealSlot slot;
    std::memcpy(&slot, file.data() + offset, sizeof slot);
    slot.FileOffset = offset;
    if (!SealDigestOfFile(argv[1], offset, slot.Digest)) {
        std::fprintf(stderr, "sealer: cannot digest %s\n", argv[1]);
        return 1;
    }
    std::fstream out(argv[1], std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(reinterpret_cast<const char*>(&slot), sizeof slot);
    if (!out) {
        std::fprintf(stderr, "sealer: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
