// The integrity seal: SHA-256 itself, and the digest of a file taken with its slot zeroed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../runtime/seal.h"
#include "test_support.h"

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

std::string Sha(const std::string& bytes, std::size_t piece)
{
    Sha256 h;
    Sha256Start(h);
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        Sha256Add(h, reinterpret_cast<const uint8_t*>(bytes.data()) + at, std::min(piece, bytes.size() - at));
    uint8_t digest[32];
    Sha256Finish(h, digest);
    return Hex(digest);
}

TEST(Seal, Sha256KnownAnswers)
{
    for (std::size_t piece : {1u, 7u, 64u, 1000u}) {
        EXPECT_EQ(Sha("", piece), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        EXPECT_EQ(Sha("abc", piece), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        EXPECT_EQ(Sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", piece),
                  "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    }
    EXPECT_EQ(Sha(std::string(1000000, 'a'), 4096), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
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

// A module is checked from its file alone, as the program does before it loads one: this
// sealed test executable stands in for it.
TEST(Seal, AFileIsUnalteredOnlyAsSealed)
{
    ScratchDir dir;
    const std::string image = SelfImage();
    ASSERT_GT(image.size(), 4096u);
    const uint64_t slot = SealSectionOffset(image.data(), image.size());
    ASSERT_NE(slot, 0u);
    WriteFile("sealed", image);
    EXPECT_TRUE(SealFileIsUnaltered("sealed"));

    std::string flipped = image;
    flipped[image.size() / 2] = static_cast<char>(flipped[image.size() / 2] ^ 1);
    std::string unsealed = image;
    std::memset(&unsealed[slot + 16], 0, sizeof(SealSlot) - 16);
    std::string moved = image;
    moved[slot + 16] = static_cast<char>(moved[slot + 16] + 8);  // the recorded offset no longer the slot's
    for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"flipped", flipped},
                                      {"unsealed", unsealed},
                                      {"moved", moved},
                                      {"truncated", image.substr(0, image.size() - 1)},
                                      {"longer", image + '\0'},
                                      {"not ELF", std::string(5000, 'x')},
                                      {"empty", ""}}) {
        WriteFile(name, bytes);
        EXPECT_FALSE(SealFileIsUnaltered(name)) << name;
    }
    EXPECT_FALSE(SealFileIsUnaltered("missing"));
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
