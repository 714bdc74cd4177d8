// The start-up self-check's cost: the digest of this executable's own file, as the program
// takes it before its first screen (the slot's place does not change the work).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include "../runtime/seal.h"

namespace {

void BM_SealDigestOfOwnExecutable(benchmark::State& state)
{
    struct stat info;
    stat("/proc/self/exe", &info);
    uint8_t digest[32];
    for (auto _ : state) {
        bool ok = SealDigestOfFile("/proc/self/exe", 64, digest);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(digest[0]);
    }
    state.SetBytesProcessed(state.iterations() * info.st_size);
}
BENCHMARK(BM_SealDigestOfOwnExecutable)->Unit(benchmark::kMicrosecond);

}  // namespace
