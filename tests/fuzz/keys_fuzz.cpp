// Fuzzes the terminal host's key decoder over arbitrary bytes, fed as the host feeds it: what a
// call leaves unused comes again with the next bytes. The keys must not depend on where reads
// split the bytes or on how many events fit a call, an unfinished sequence stays short, and
// once the ESC timeout has passed every byte is used, so the host never spins on its input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../../hosts/terminal/terminal.h"

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "keys_fuzz: %s\n", what);
    std::abort();
}

bool Same(const HostEvent& a, const HostEvent& b) { return a.Kind == b.Kind && a.Char == b.Char && a.Scan == b.Scan; }

struct Decoder {
    std::vector<uint8_t> Pending;
    std::vector<HostEvent> Events;
    std::size_t Capacity;

    // One read's bytes arrive; the host decodes until a call uses nothing.
    void Feed(const uint8_t* bytes, std::size_t n, bool final)
    {
        Pending.insert(Pending.end(), bytes, bytes + n);
        std::size_t used = 0;
        for (;;) {
            // A buffer of exactly the bytes left, so that any read past them is caught.
            std::size_t left = Pending.size() - used;
            uint8_t* exact = static_cast<uint8_t*>(std::malloc(left ? left : 1));
            if (left) std::memcpy(exact, Pending.data() + used, left);
            std::vector<HostEvent> out(Capacity);
            std::size_t count = 12345;
            std::size_t took = TerminalDecodeKeys(exact, left, final, out.data(), Capacity, &count);
            std::free(exact);
            if (took > left) Fail("used more bytes than it was given");
            if (count > Capacity) Fail("wrote more events than there was room for");
            if (count > 0 && took == 0) Fail("events out of no bytes");
            for (std::size_t i = 0; i < count; ++i) {
                const HostEvent& e = out[i];
                if (e.Kind != HostEventKind::Key && e.Kind != HostEventKind::Break) Fail("an event of no kind");
                if (e.Kind == HostEventKind::Break && (e.Char != 0 || e.Scan != 0)) Fail("a break with a key");
                if (e.Kind == HostEventKind::Key && e.Char == 0 && e.Scan == 0) Fail("a key of no code");
                Events.push_back(e);
            }
            used += took;
            if (took == 0 || used == Pending.size()) break;
        }
        Pending.erase(Pending.begin(), Pending.begin() + static_cast<std::ptrdiff_t>(used));
        if (final && !Pending.empty()) Fail("bytes left unused after the ESC timeout: the host would spin");
        if (Pending.size() >= 64) Fail("an unfinished sequence kept growing");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    // The first byte says where the bytes split into two reads, the second how many events fit.
    const std::size_t split = data[0] % (size - 1);
    const std::size_t capacity = 1 + data[1] % 8;
    const uint8_t* bytes = data + 2;
    const std::size_t n = size - 2;

    Decoder whole{{}, {}, 256};
    whole.Feed(bytes, n, false);
    whole.Feed(nullptr, 0, true);

    Decoder split2{{}, {}, capacity};
    const std::size_t at = split < n ? split : n;
    split2.Feed(bytes, at, false);
    split2.Feed(bytes + at, n - at, false);
    split2.Feed(nullptr, 0, true);

    if (whole.Events.size() != split2.Events.size()) Fail("the keys depend on where the reads split");
    for (std::size_t i = 0; i < whole.Events.size(); ++i)
        if (!Same(whole.Events[i], split2.Events[i])) Fail("the keys depend on where the reads split");

    // Every byte a timeout apart: each call is final.
    Decoder slow{{}, {}, capacity};
    for (std::size_t i = 0; i < n; ++i) slow.Feed(bytes + i, 1, true);
    return 0;
}
