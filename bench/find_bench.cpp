// Find's cost over the shipped issue: a search that crosses the whole issue, finding nothing,
// with the issue's lines folded already (every search after the first) and folding them first.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../aids/find.h"
#include "../aids/issue_text.h"

namespace {

std::string ShippedText()
{
    std::ifstream in(PELVAN37_DATA_FILE, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return IssueAsText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A text in no line, searched from the first line round to it: every line is looked at.
void BM_FindAcrossTheIssue(benchmark::State& state)
{
    const std::string text = ShippedText();
    const std::string last = "questionnaires";
    FindInText(text, last, 0, FindDirection::Forward);
    for (auto _ : state) benchmark::DoNotOptimize(FindInText(text, last, 0, FindDirection::Forward));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindAcrossTheIssue)->Unit(benchmark::kMicrosecond);

// The first search of a run: the lines folded, then searched (two issues taking turns).
void BM_FindFirstSearch(benchmark::State& state)
{
    const std::string texts[] = {ShippedText(), ShippedText() + "\n"};
    int turn = 0;
    for (auto _ : state) benchmark::DoNotOptimize(FindInText(texts[turn ^= 1], "questionnaire", 0, FindDirection::Forward));
}
BENCHMARK(BM_FindFirstSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
