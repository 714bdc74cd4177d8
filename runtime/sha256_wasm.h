// SHA-256 for the one build that has no nettle: the page's WebAssembly module, which digests
// itself in the browser. The native builds hash with nettle; both give the same digest.
#pragma once
#include <cstddef>
#include <cstdint>

struct Sha256 {
    uint32_t State[8];
    uint64_t Bytes;
    uint8_t Block[64];
    std::size_t Fill;
};
void Sha256Start(Sha256& h);
void Sha256Add(Sha256& h, const uint8_t* data, std::size_t length);
void Sha256Finish(Sha256& h, uint8_t digest[32]);
