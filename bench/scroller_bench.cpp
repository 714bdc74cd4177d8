// The wave scroller's own work per column step (shift, feed, 1,424 dots cleared and drawn), on
// the headless host where waiting for the retrace costs virtual time only.
#include <benchmark/benchmark.h>

#include "../hosts/headless/headless.h"
#include "../platform/console.h"
#include "../platform/machine.h"
#include "../platform/video.h"
#include "../runtime/banners.h"
#include "../scroller/scroller.h"
#include "../scroller/wave.h"

namespace {

// One run of 8 characters (64 column steps) of the title banner per iteration.
void BM_WaveScrollerColumnSteps(benchmark::State& state)
{
    constexpr int Steps = 64;
    for (auto _ : state) {
        HeadlessReset();
        MachineReset();
        BannerText = TitleBanner;
        HeadlessAddKey(RetraceStartNs(Steps - 8) + 1000, 'k', 37);
        BuildWaveTable();
        FetchGlyphTable();
        BiosSetVideoMode(VideoModeGraphics);
        WaveScroller();
        benchmark::DoNotOptimize(FrameBuffer[0]);
    }
    state.SetItemsProcessed(state.iterations() * Steps);  // column steps per second
}
BENCHMARK(BM_WaveScrollerColumnSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
