// The pager's costs on the headless host: the index build over the largest document it takes
// (750,000 bytes, 15,001 lines), and one redraw of a page read afresh from the file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../hosts/headless/headless.h"
#include "../driver/driver.h"
#include "../pager/line_index.h"
#include "../pager/pager.h"
#include "../pager/text_reader.h"
#include "../platform/console.h"
#include "../platform/dos.h"
#include "../platform/machine.h"
#include "../platform/video.h"
#include "../programs/sim.h"
#include "../runtime/failure.h"

namespace {

constexpr char DataName[] = "Pelvan37.Dat";
constexpr int DocumentLines = 15001;

// 14,951 lines of 50 bytes and 50 of 49, each with CR LF: 750,000 bytes, 15,001 lines.
std::string LargestDocument()
{
    std::string bytes;
    bytes.reserve(MaxDocumentSize);
    for (int i = 0; i < DocumentLines; ++i) {
        std::string line = "Line " + std::to_string(i) + " ";
        line.resize(i < 14951 ? 48 : 47, '.');
        bytes += line + "\r\n";
    }
    return bytes;
}

// A scratch directory holding the document, current for the whole run of the benchmarks.
struct Scratch {
    std::filesystem::path Previous, Path;
    Scratch()
    {
        char pattern[] = "/tmp/pelvan37-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        Previous = std::filesystem::current_path();
        Path = pattern;
        std::filesystem::current_path(Path);
        std::string bytes = LargestDocument();
        FILE* f = std::fopen(DataName, "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) std::abort();
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::current_path(Previous, ignored);
        std::filesystem::remove_all(Path, ignored);
    }
};

bool OpenLargest(benchmark::State& state)
{
    static Scratch scratch;
    SimPowerOn();
    // A far-off event keeps the headless host's stall guard away however long the run.
    HeadlessAddSnap(1000000000000000LL, "never");
    ReaderOpen(DataFile, DataName);
    if (PendingError != 0 || ReaderSize(DataFile) != MaxDocumentSize || !CheckDocumentSize(DataFile)) {
        state.SkipWithError("the document does not open at 750,000 bytes");
        return false;
    }
    return true;
}

void BM_BuildLineIndex(benchmark::State& state)
{
    if (!OpenLargest(state)) return;
    for (auto _ : state) {
        ReaderSeek(DataFile, 0);
        LineCount = -1;
        bool built = BuildLineIndex(DataFile);
        benchmark::DoNotOptimize(built);
    }
    if (LineCount != DocumentLines) state.SkipWithError("the build did not find 15,001 lines");
    state.SetItemsProcessed(state.iterations() * DocumentLines);
    state.SetBytesProcessed(state.iterations() * MaxDocumentSize);
}
BENCHMARK(BM_BuildLineIndex)->Unit(benchmark::kMillisecond);

void BM_RedrawPage(benchmark::State& state)
{
    if (!OpenLargest(state) || !BuildLineIndex(DataFile)) return;
    SetForeground(2);
    SetBackground(0);
    StatusRowSetUp();
    ClearScreen();
    HideCursor();
    TopLine = static_cast<int32_t>(state.range(0));
    // The retrace wait and the closing pause cost virtual time only; this is the work.
    for (auto _ : state) RedrawPage();
    state.SetItemsProcessed(state.iterations() * PageRows);
}
BENCHMARK(BM_RedrawPage)->Arg(0)->Arg(7500)->Arg(DocumentLines - PageRows)->Unit(benchmark::kMicrosecond);

}  // namespace
