// Reading and writing JSON: host answers of several sizes, and a 5 MB answer
// of the host's search tool measured beside Python's json module on the
// same file.

#include "plugin-sdk/json/value.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Measures json::parse, json::dump and json::write on generated answers, then runs Python's json
// module on the largest one. The small answers scale with the benchmark argument; the large one is
// built once by fiveMegabyteAnswer() and shared by the later benchmarks and the comparison. Input
// is prepared before the timed loops. main() runs the benchmarks first and compareWithPython()
// last, which passes the text on through a temporary file.
extern char** environ;

namespace {

namespace json = qx::plugin::json;

std::string sampleAnswer(int items)
{
    std::string text = "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"items\":[";
    // The comma goes before an item, not after it, so the list has no trailing comma and zero
    // items still give a valid empty array.
    for (int i = 0; i < items; ++i) {
        if (i)
            text += ',';
        text += "{\"path\":\"/home/user/Documents/report-" + std::to_string(i) + ".docx\",\"type\":\"file\",\"size\":"
            + std::to_string(1000 + i) + ",\"modified\":\"2026-12-15T10:00:00\",\"name\":\"report \\u4e2d\"}";
    }
    text += "]}}";
    return text;
}

void parseAnswer(benchmark::State& state)
{
    const std::string text = sampleAnswer(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseAnswer)->Arg(10)->Arg(1000)->Arg(100000);

void dumpAnswer(benchmark::State& state)
{
    const auto value = json::parse(sampleAnswer(static_cast<int>(state.range(0))));
    // Throughput counts the bytes written, since the dumped text need not be as long as the text
    // that was parsed.
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = json::dump(*value);
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(dumpAnswer)->Arg(10)->Arg(1000)->Arg(100000);

// The host's answer to "search_files" as it travels: the items as text
// content and as structured content, about 5 MB.
const std::string& fiveMegabyteAnswer()
{
    static const std::string text = [] {
        json::Array items;
        for (int i = 0; i < 20000; ++i) {
            // Every seventh path holds raw UTF-8: item 1400 becomes folder2/report-1400 with the
            // three-byte character and .docx, and size 2400. The dot after \xAD also ends that
            // escape; a hex digit there would be read as part of it.
            items.emplace_back(json::Object{{"modified", "2025-03-07T14:05:09Z"},
                {"path",
                    "/home/user/Documents/folder" + std::to_string(i / 500) + "/report-" + std::to_string(i)
                        + (i % 7 ? ".txt" : " \xE4\xB8\xAD.docx")},
                {"size", 1000 + i}, {"type", "file"}});
        }
        const json::Value structured(json::Object{{"items", json::Value(std::move(items))}});
        json::Array content{json::Value(json::Object{{"text", json::dump(structured)}, {"type", "text"}})};
        const json::Value result(
            json::Object{{"content", json::Value(std::move(content))}, {"structuredContent", structured}});
        return json::dump(json::Value(json::Object{{"id", 3}, {"jsonrpc", "2.0"}, {"result", result}}));
    }();
    return text;
}

void parseFiveMegabytes(benchmark::State& state)
{
    const std::string& text = fiveMegabyteAnswer();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseFiveMegabytes)->Unit(benchmark::kMillisecond);

// The answer's text content alone: one long string with an escape every few bytes.
void parseEscapedText(benchmark::State& state)
{
    // This is the whole answer turned into one string, so escapes already inside its text content
    // are escaped a second time.
    const std::string text = json::escape(json::dump(*json::parse(fiveMegabyteAnswer())));
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseEscapedText)->Unit(benchmark::kMillisecond);

void writeFiveMegabytes(benchmark::State& state)
{
    const auto value = json::parse(fiveMegabyteAnswer());
    // The string starts empty in each pass, so the cost of growing it is part of the time.
    for (auto _ : state) {
        std::string out;
        json::write(out, *value);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fiveMegabyteAnswer().size()));
}
BENCHMARK(writeFiveMegabytes)->Unit(benchmark::kMillisecond);

constexpr const char* pythonScript = R"py(import json, sys, time
data = open(sys.argv[1], "rb").read()
def best(work):
    times = []
    for _ in range(10):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)
load = best(lambda: json.loads(data))
value = json.loads(data)
dump = best(lambda: json.dumps(value, separators=(",", ":"), ensure_ascii=False))
mb = len(data) / 1e6
print(f"python3 json on the same {mb:.1f} MB answer: parse {load * 1000:.1f} ms ({mb / load:.0f} MB/s), "
      f"write {dump * 1000:.1f} ms ({mb / dump:.0f} MB/s)")
)py";

void compareWithPython()
{
    // A writable array, because mkstemp replaces the X's in place with the name it chose.
    char path[] = "/tmp/qx-json-bench-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return;
    const std::string& text = fiveMegabyteAnswer();
    // A short write counts as a failure: Python is then not started, and the file is still removed
    // below.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (written) {
        char program[] = "python3";
        char flag[] = "-c";
        std::string script = pythonScript;
        char* argv[] = {program, flag, script.data(), path, nullptr};
        pid_t pid = 0;
        // posix_spawnp returns an error number, not -1. The child prints to the same standard
        // output, and the wait keeps the file in place until the script has ended.
        if (::posix_spawnp(&pid, "python3", nullptr, nullptr, argv, environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
        } else {
            std::printf("python3 is not there to compare with\n");
        }
    }
    ::unlink(path);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Pushes out what stdio still buffers, so that it comes before the lines the child writes
    // itself.
    std::fflush(stdout);
    compareWithPython();
    return 0;
}
