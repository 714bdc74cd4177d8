// Stamps the integrity seal into a linked executable: finds the seal slot at the start of its
// ELF section, records the slot's file offset and the SHA-256 of the file taken with those
// fields zeroed.
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../runtime/seal.h"

namespace {

constexpr char Magic[16] = {'P', 'E', 'L', 'V', 'A', 'N', '3', '7', '-', 'S', 'E', 'A', 'L', '-', 'v', '1'};

// The file offset of the seal section, or 0 when the file is no 64-bit ELF file holding one.
uint64_t SealSectionOffset(const std::vector<char>& file)
{
    Elf64_Ehdr header;
    if (file.size() < sizeof header) return 0;
    std::memcpy(&header, file.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return 0;
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum) return 0;
    auto section = [&](unsigned i, Elf64_Shdr* out) {
        uint64_t at = header.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr);
        if (at + sizeof(Elf64_Shdr) > file.size()) return false;
        std::memcpy(out, file.data() + at, sizeof *out);
        return true;
    };
    Elf64_Shdr names;
    if (!section(header.e_shstrndx, &names) || names.sh_offset + names.sh_size > file.size()) return 0;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr s;
        if (!section(i, &s) || s.sh_name >= names.sh_size) return 0;
        const char* name = file.data() + names.sh_offset + s.sh_name;
        if (std::strncmp(name, PELVAN37_SEAL_SECTION, names.sh_size - s.sh_name) == 0 && s.sh_type == SHT_PROGBITS &&
            s.sh_size >= sizeof(SealSlot) && s.sh_offset + sizeof(SealSlot) <= file.size())
            return s.sh_offset;
    }
    return 0;
}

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
    uint64_t offset = SealSectionOffset(file);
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
