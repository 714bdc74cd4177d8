// Stamps the integrity seal into a linked executable: finds the seal slot at the start of its
// ELF section (or inside a WebAssembly module's data segment), records the slot's file offset
// and the digest of the file taken with those fields zeroed (XXH3-128 for an executable, SHA-256
// for a module). With --module, it first records the window module's path, size and SHA-256 in
// pelvan37, which its seal then covers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "../runtime/seal.h"

namespace {

// WebAssembly's unsigned LEB128 at `at`, moving `at` past it; false when it runs off the end.
bool ReadLeb(const std::vector<char>& file, uint64_t end, uint64_t& at, uint64_t* value)
{
    *value = 0;
    for (int shift = 0; shift < 64 && at < end; shift += 7) {
        uint8_t byte = static_cast<uint8_t>(file[at++]);
        *value |= uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// Skips a constant expression (a segment's offset) up to its end opcode.
bool SkipConstExpr(const std::vector<char>& file, uint64_t end, uint64_t& at)
{
    while (at < end) {
        uint8_t op = static_cast<uint8_t>(file[at++]);
        uint64_t ignored;
        if (op == 0x0B) return true;                                  // end
        if (op != 0x41 && op != 0x42 && op != 0x23) return false;     // i32.const, i64.const, global.get
        if (!ReadLeb(file, end, at, &ignored)) return false;          // signed or not, same length
    }
    return false;
}

// The file offset of the one slot that lies whole inside a data segment of a WebAssembly
// module; 0 when there is none, or more than one.
uint64_t WasmSlotOffset(const std::vector<char>& file)
{
    static constexpr char Header[8] = {0, 'a', 's', 'm', 1, 0, 0, 0};
    if (file.size() < sizeof Header || std::memcmp(file.data(), Header, sizeof Header) != 0) return 0;
    uint64_t found = 0, at = sizeof Header;
    int matches = 0;
    while (at < file.size()) {
        uint8_t id = static_cast<uint8_t>(file[at++]);
        uint64_t size = 0;
        if (!ReadLeb(file, file.size(), at, &size) || size > file.size() - at) return 0;
        uint64_t end = at + size;
        if (id == 11) {  // the data section
            uint64_t count = 0;
            if (!ReadLeb(file, end, at, &count)) return 0;
            for (uint64_t i = 0; i < count; ++i) {
                uint64_t flags = 0, memory = 0, length = 0;
                if (!ReadLeb(file, end, at, &flags) || flags > 2) return 0;
                if (flags == 2 && !ReadLeb(file, end, at, &memory)) return 0;
                if (flags != 1 && !SkipConstExpr(file, end, at)) return 0;
                if (!ReadLeb(file, end, at, &length) || length > end - at) return 0;
                for (uint64_t p = at; p + sizeof(SealSlot) <= at + length; ++p)
                    if (std::memcmp(file.data() + p, SealMagic, sizeof SealMagic) == 0) {
                        found = p;
                        ++matches;
                    }
                at += length;
            }
        }
        at = end;
    }
    return matches == 1 ? found : 0;
}

bool Write(const char* path, uint64_t offset, const void* bytes, std::size_t size)
{
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "sealer: cannot write %s\n", path);
    return false;
}

// Records `module` in the executable held in `file` (and on disk at `path`): its path from the
// executable's real folder, the module file's size and the SHA-256 of the whole of it.
bool RecordModule(const char* path, const std::vector<char>& file, const char* module)
{
    uint64_t at = SealSectionOffset(file.data(), file.size(), PELVAN37_MODULE_SECTION, sizeof(ModuleRecord));
    if (at == 0 || std::memcmp(file.data() + at, ModuleMagic, sizeof ModuleMagic) != 0) {
        std::fprintf(stderr, "sealer: %s has no place for a module\n", path);
        return false;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path folder = fs::canonical(fs::path(path), error).parent_path();
    fs::path relative = error ? fs::path() : fs::relative(fs::canonical(module, error), folder, error);
    ModuleRecord record = UnrecordedModule();
    const std::string text = relative.string();
    if (error || text.empty() || text.size() >= sizeof record.Path) {
        std::fprintf(stderr, "sealer: cannot place %s from %s\n", module, path);
        return false;
    }
    std::memcpy(record.Path, text.c_str(), text.size() + 1);
    int fd = open(module, O_RDONLY | O_CLOEXEC);
    int osError = fd < 0 ? errno : 0;
    struct stat status;
    bool digested = fd >= 0 && fstat(fd, &status) == 0 && SealDigestOfOpenFile(fd, record.Digest, &osError);
    if (digested) record.Size = static_cast<uint64_t>(status.st_size);
    if (fd >= 0) close(fd);
    if (!digested) {
        std::fprintf(stderr, "sealer: cannot digest %s: %s\n", module, osError ? std::strerror(osError) : "not a regular file");
        return false;
    }
    return Write(path, at, &record, sizeof record);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool withModule = argc == 4 && std::strcmp(argv[2], "--module") == 0;
    if (argc != 2 && !withModule) {
        std::fprintf(stderr, "usage: sealer EXECUTABLE [--module MODULE]\n");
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
    const SealDigestKind kind = offset != 0 ? ElfSealDigest : WasmSealDigest;
    if (offset == 0) offset = WasmSlotOffset(file);
    if (offset == 0 || std::memcmp(file.data() + offset, SealMagic, sizeof SealMagic) != 0) {
        std::fprintf(stderr, "sealer: %s has no seal slot\n", argv[1]);
        return 1;
    }
    if (withModule && !RecordModule(argv[1], file, argv[3])) return 1;
    SealSlot slot;
    std::memcpy(&slot, file.data() + offset, sizeof slot);
    slot.FileOffset = offset;
    if (!SealDigestOfFile(argv[1], offset, slot.Digest, nullptr, nullptr, kind)) {
        std::fprintf(stderr, "sealer: cannot digest %s\n", argv[1]);
        return 1;
    }
    return Write(argv[1], offset, &slot, sizeof slot) ? 0 : 1;
}
