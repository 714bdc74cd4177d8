// Stamps the integrity seal into a linked executable: finds its one seal slot, records the
// slot's offset and the SHA-256 of the file taken with those fields zeroed.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../driver/seal.h"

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
    std::size_t found = 0, count = 0;
    for (std::size_t i = 0; i + sizeof(SealSlot) <= file.size(); ++i)
        if (std::memcmp(file.data() + i, SealMagic, sizeof SealMagic) == 0) {
            found = i;
            ++count;
        }
    if (count != 1) {
        std::fprintf(stderr, "sealer: %s holds %zu seal slots, not one\n", argv[1], count);
        return 1;
    }
    SealSlot slot;
    std::memcpy(&slot, file.data() + found, sizeof slot);
    slot.FileOffset = found;
    if (!SealDigestOfFile(argv[1], found, slot.Digest)) {
        std::fprintf(stderr, "sealer: cannot digest %s\n", argv[1]);
        return 1;
    }
    std::memcpy(file.data() + found, &slot, sizeof slot);
    std::ofstream out(argv[1], std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(found));
    out.write(file.data() + found, sizeof slot);
    if (!out) {
        std::fprintf(stderr, "sealer: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
