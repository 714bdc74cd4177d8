// The integrity seal: the digest of a file taken with its slot zeroed, and the running test's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../runtime/seal.h"
#include "test_support.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

std::string Hex(const uint8_t digest[32])
{
    std::string out;
    char byte[3];
    for (int i = 0; i < 32; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        out += byte;
    }
    return out;
}

// SHA-256 of a file as coreutils' sha256sum gives it: the oracle for the seal's file format.
std::string Sha256Sum(const char* path)
{
    std::string command = std::string("sha256sum ") + path;
    FILE* pipe = popen(command.c_str(), "r");
    char out[65] = {};
    bool ok = pipe && std::fread(out, 1, 64, pipe) == 64;
    if (pipe) pclose(pipe);
    return ok ? std::string(out, 64) : "sha256sum failed";
}

// XXH3-128 of a whole buffer at once, in its canonical bytes, then the 16 zeros a seal pads it with.
// Built for the baseline processor: the oracle for the seal's AVX2 kernel as well.
std::string Xxh3Of(const std::string& bytes)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.data(), bytes.size()));
    uint8_t digest[32] = {};
    std::memcpy(digest, canonical.digest, 16);
    return Hex(digest);
}

// The seal's digest is plain SHA-256 (a module's), or XXH3-128 (an executable's), of the file
// with the slot's offset and digest zeroed, wherever the slot lies and however long the file is.
TEST(Seal, TheDigestIsOfTheFileWithTheSlotFieldsZeroed)
{
    ScratchDir dir;
    struct Case {
        std::size_t Size, At;
    };
    // The file is read 32 KiB at a time: a slot across a piece's end, and one in a later piece.
    for (Case c : {Case{56, 0}, Case{1000, 3}, Case{200000, 65530}, Case{400000, 131072 - 20}, Case{400000, 300000},
                   Case{1000000, 1000000 - 56}}) {
        std::string file(c.Size, '\0');
        for (std::size_t i = 0; i < c.Size; ++i) file[i] = static_cast<char>(i * 2654435761u >> 24);
        WriteFile("sealed", file);
        std::string zeroed = file;
        for (std::size_t i = c.At + 16; i < c.At + sizeof(SealSlot); ++i) zeroed[i] = 0;
        WriteFile("zeroed", zeroed);
        uint8_t digest[32];
        char magic[16];
        ASSERT_TRUE(SealDigestOfFile("sealed", c.At, digest, magic)) << c.Size;
        EXPECT_EQ(Hex(digest), Sha256Sum("zeroed")) << c.Size << " at " << c.At;
        EXPECT_EQ(std::string(magic, 16), file.substr(c.At, 16));
        int windows = 0;
        static int* counted;
        counted = &windows;
        ASSERT_TRUE(SealDigestOfFile("sealed", c.At, digest, nullptr, nullptr, SealDigestKind::Xxh3, [] { ++*counted; }));
        EXPECT_EQ(Hex(digest), Xxh3Of(zeroed)) << c.Size << " at " << c.At;
        EXPECT_GE(windows, static_cast<int>(c.Size / (256 * 1024)));  // told every 256 KiB, to break off a long one
    }
}

TEST(Seal, TheFileDigestIgnoresOnlyTheSlotsOffsetAndDigest)
{
    ScratchDir dir;
    // A file with a slot at offset 70,000 (inside the second read of 65,536 bytes).
    std::string file(100000, 'x');
    const std::size_t at = 70000;
    std::memcpy(&file[at], "PELVAN37-SEAL-v1", 16);
    WriteFile("a", file);
    uint8_t first[32], second[32];
    char magic[16];
    ASSERT_TRUE(SealDigestOfFile("a", at, first, magic));
    EXPECT_EQ(std::string(magic, 16), "PELVAN37-SEAL-v1");

    std::string stamped = file;
    for (std::size_t i = at + 16; i < at + sizeof(SealSlot); ++i) stamped[i] = '\x5a';
    WriteFile("b", stamped);
    ASSERT_TRUE(SealDigestOfFile("b", at, second));
    EXPECT_EQ(Hex(first), Hex(second));

    std::string altered = file;
    altered[at + 15] = 'w';  // the magic is part of the digest
    WriteFile("c", altered);
    ASSERT_TRUE(SealDigestOfFile("c", at, second));
    EXPECT_NE(Hex(first), Hex(second));
    altered = file + "!";
    WriteFile("d", altered);
    ASSERT_TRUE(SealDigestOfFile("d", at, second));
    EXPECT_NE(Hex(first), Hex(second));

    EXPECT_FALSE(SealDigestOfFile("missing", at, second));
    EXPECT_FALSE(SealDigestOfFile("a", file.size() - 10, second));  // a slot must lie inside
}

// A WebAssembly module's sections, each id then LEB128 size; a data section of active segments.
std::string Leb(std::size_t n)
{
    std::string out;
    do {
        uint8_t byte = n & 0x7F;
        n >>= 7;
        out.push_back(static_cast<char>(byte | (n ? 0x80 : 0)));
    } while (n);
    return out;
}

std::string Section(char id, const std::string& body)
{
    std::string section(1, id);
    return section.append(Leb(body.size())).append(body);
}

std::string DataSection(const std::vector<std::string>& segments)
{
    std::string body = Leb(segments.size());
    for (const std::string& bytes : segments) body += std::string("\x00\x41\x80\x08\x0b", 5) + Leb(bytes.size()) + bytes;  // at 1024
    return Section(11, body);
}

std::string UnsealedSlot()
{
    return std::string("PELVAN37-SEAL-v1") + std::string(sizeof(SealSlot) - 16, '\xff');
}

std::string Module(const std::string& sections) { return std::string("\0asm\x01\0\0\0", 8) + sections; }

int Seal(const std::string& path) { return std::system((std::string(PELVAN37_SEALER) + " " + path + " 2>/dev/null").c_str()); }

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Seal, TheSealerStampsTheOneSlotInsideAModulesData)
{
    ScratchDir dir;
    // A custom section naming the magic does not count: only the data segments hold the slot.
    std::string custom = Section(0, Leb(4) + "note" + "PELVAN37-SEAL-v1");
    std::string module = Module(custom + DataSection({"other data", std::string(300, 'd') + UnsealedSlot() + "tail"}));
    WriteFile("m.wasm", module);
    ASSERT_EQ(Seal("m.wasm"), 0);
    std::string sealed = ReadAll("m.wasm");
    ASSERT_EQ(sealed.size(), module.size());
    std::size_t at = module.rfind("PELVAN37-SEAL-v1");
    SealSlot slot;
    std::memcpy(&slot, sealed.data() + at, sizeof slot);
    EXPECT_EQ(slot.FileOffset, at);
    uint8_t digest[32];
    ASSERT_TRUE(SealDigestOfFile("m.wasm", at, digest));
    EXPECT_EQ(Hex(slot.Digest), Hex(digest));
    EXPECT_EQ(sealed.substr(0, at + 16), module.substr(0, at + 16));  // nothing else changed
    EXPECT_EQ(sealed.substr(at + sizeof(SealSlot)), module.substr(at + sizeof(SealSlot)));

    // Refused: two slots, a slot cut by its segment's end, a module cut short.
    const std::string refused[] = {
        Module(DataSection({UnsealedSlot(), UnsealedSlot()})),
        Module(DataSection({UnsealedSlot().substr(0, 40), UnsealedSlot().substr(40)})),
        Module(DataSection({UnsealedSlot()})).substr(0, 30),
    };
    for (const std::string& bad : refused) {
        WriteFile("bad.wasm", bad);
        EXPECT_NE(Seal("bad.wasm"), 0);
        EXPECT_EQ(ReadAll("bad.wasm"), bad);
    }
}

TEST(Seal, TheRunningTestIsSealedAndUnaltered)
{
    EXPECT_TRUE(ExecutableIsUnaltered());
}

std::string SelfImage()
{
    std::FILE* f = std::fopen("/proc/self/exe", "rb");
    std::string bytes;
    char chunk[65536];
    for (std::size_t got; f && (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, got);
    if (f) std::fclose(f);
    return bytes;
}

// A copy of this executable against its own seal: what a change, a cut and an unreadable file
// each give, and the error that stopped the reading.
TEST(Seal, TheVerdictTellsAlteredFromUnreadable)
{
    ScratchDir dir;
    const std::string self = SelfImage();
    ASSERT_GT(self.size(), 4096u);
    struct Case {
        const char* Name;
        std::string Bytes;  // written as the file "exe"; empty: no file at all
        SealVerdict Verdict;
        int OsError;
    };
    std::string flipped = self;
    flipped[self.size() / 2] ^= 1;
    const Case cases[] = {
        {"an exact copy", self, SealVerdict::Unaltered, 0},
        {"one bit changed", flipped, SealVerdict::Altered, 0},
        {"a byte added", self + "x", SealVerdict::Altered, 0},
        {"cut short before the seal", self.substr(0, 64), SealVerdict::Altered, 0},
        {"no file", "", SealVerdict::Unreadable, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::remove("exe");
        if (!c.Bytes.empty()) WriteFile("exe", c.Bytes);
        SealCheck check = CheckExecutableSeal("exe");
        EXPECT_EQ(check.Verdict, c.Verdict);
        EXPECT_EQ(check.OsError, c.OsError);
        EXPECT_EQ(LastSealCheck().Verdict, c.Verdict);
    }
    ASSERT_EQ(mkdir("folder", 0755), 0);
    EXPECT_EQ(CheckExecutableSeal("folder").OsError, EISDIR);  // opens, but cannot be read
}

// The window module is checked by the digest of its whole file, taken through the descriptor it
// will be loaded from: only a regular file is digested, and a FIFO never blocks the check.
TEST(Seal, OpenFileDigestIsTheWholeRegularFile)
{
    ScratchDir dir;
    const std::string image = SelfImage();
    WriteFile("module", image);
    WriteFile("empty", "");
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    struct Case {
        const char* Name;
        bool Digested;
        int OsError;
    };
    for (const Case& c : {Case{"module", true, 0}, Case{"empty", false, 0}, Case{"folder", false, EISDIR},
                          Case{"fifo", false, EINVAL}}) {
        SCOPED_TRACE(c.Name);
        int fd = open(c.Name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        uint8_t digest[32];
        int osError = -1;
        EXPECT_EQ(SealDigestOfOpenFile(fd, digest, &osError), c.Digested);
        EXPECT_EQ(osError, c.OsError);
        if (c.Digested) {
            EXPECT_EQ(Hex(digest), Sha256Sum(c.Name));
        }
        close(fd);
    }
}

// The module record is found by its own section's name, and only when the section can hold it.
TEST(Seal, SectionsAreFoundByTheirWholeName)
{
    const std::string image = SelfImage();
    EXPECT_NE(SealSectionOffset(image.data(), image.size()), 0u);
    EXPECT_EQ(SealSectionOffset(image.data(), image.size(), PELVAN37_MODULE_SECTION, sizeof(ModuleRecord)), 0u);
    EXPECT_EQ(SealSectionOffset(image.data(), image.size(), ".pelvan37", sizeof(SealSlot)), 0u);  // a prefix of the name
    EXPECT_EQ(SealSectionOffset(image.data(), image.size(), PELVAN37_SEAL_SECTION, image.size()), 0u);
}

// The section table is read from a file that may be hostile: offsets and counts past its end
// find no slot, and nothing is read outside the bytes given.
TEST(Seal, BrokenSectionTablesFindNoSlot)
{
    const std::string image = SelfImage();
    ASSERT_GT(image.size(), 64u);
    auto with = [&](std::size_t at, const void* value, std::size_t size) {
        std::string bytes = image;
        std::memcpy(&bytes[at], value, size);
        return bytes;
    };
    const uint64_t far = uint64_t(1) << 62, nearEnd = image.size() - 8;
    const uint16_t many = 0xFFFF, last = 0xFFFE;
    auto offsetIn = [](const std::string& bytes) {
        std::vector<char> copy(bytes.begin(), bytes.end());  // exactly the bytes, for the sanitizers
        return SealSectionOffset(copy.data(), copy.size());
    };
    for (const std::string& bytes : {with(0x28, &far, 8),      // e_shoff far past the end
                                     with(0x28, &nearEnd, 8),  // the table starts inside, runs out
                                     with(0x3E, &last, 2),     // e_shstrndx beyond e_shnum
                                     image.substr(0, 63)})
        EXPECT_EQ(offsetIn(bytes), 0u);
    // More sections than the file holds: the slot's own entry comes first and is still found;
    // the entries past the end are never read.
    EXPECT_EQ(offsetIn(with(0x3C, &many, 2)), SealSectionOffset(image.data(), image.size()));
}

}  // namespace
