#include "cli/json/value.h"

#include <benchmark/benchmark.h>

namespace {

std::string sampleAnswer(int items)
{
    std::string text = "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"items\":[";
    for (int i = 0; i < items; ++i) {
        if (i)
            text += ',';
        text += "{\"path\":\"/home/user/Documents/report-" + std::to_string(i)
            + ".docx\",\"type\":\"file\",\"size\":" + std::to_string(1000 + i)
            + ",\"modified\":\"2026-12-15T10:00:00\",\"name\":\"report \\u4e2d\"}";
    }
    text += "]}}";
    return text;
}

void parseAnswer(benchmark::State& state)
{
    const std::string text = sampleAnswer(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qx::plugin::json::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseAnswer)->Arg(10)->Arg(1000)->Arg(100000);

void dumpAnswer(benchmark::State& state)
{
    const auto value = qx::plugin::json::parse(sampleAnswer(static_cast<int>(state.range(0))));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = qx::plugin::json::dump(*value);
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(dumpAnswer)->Arg(10)->Arg(1000)->Arg(100000);

}  // namespace
