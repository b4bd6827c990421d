// Text extraction speed and peak memory on generated documents of 10 KB to
// 50 MB, against the Debian tools that read the same files when installed.
//   extract_bench [max MB]   (make bench runs it with the default of 50)
#include "extract/extract_text.h"
#include "extract/source.h"
#include "tests/extract/compound_builder.h"
#include "tests/extract/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

extern char** environ;
#include <string>
#include <vector>

using namespace qx::extract;
using namespace qx::extract::test;

namespace {

// A line of words picked by a simple generator, so the text does not
// compress to nothing.
std::string words(std::size_t i)
{
    static const char* vocabulary[]
        = {"report", "quarter", "revenue", "north", "team", "plan", "draft", "meeting", "budget", "review", "office",
            "client", "data", "result", "summary", "market", "growth", "product", "design", "value", "number"};
    std::uint64_t x = i * 0x9E3779B97F4A7C15ull + 1;
    std::string out = std::to_string(i);
    for (int k = 0; k < 9; ++k) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        out += ' ';
        out += vocabulary[x % 21];
    }
    return out;
}

std::string docx(std::size_t bytes)
{
    std::string body;
    for (std::size_t i = 0; body.size() < bytes * 4; ++i)
        body += "<w:p><w:r><w:t>" + words(i) + "</w:t></w:r></w:p>";
    return makeDocx(body);
}

std::string xlsx(std::size_t bytes)
{
    std::string rows;
    for (std::size_t r = 1; rows.size() < bytes * 4; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c><v>" + std::to_string(r * 7)
            + "</v></c><c t=\"inlineStr\"><is><t>" + words(r) + "</t></is></c></row>";
    return makeXlsx({{"Data", rows}}, "");
}

std::string pptx(std::size_t bytes)
{
    std::vector<std::string> slides;
    std::size_t total = 0;
    for (std::size_t i = 0; total < bytes * 4; ++i) {
        std::string slide;
        for (int k = 0; k < 20; ++k)
            slide += "<p:sp><p:txBody><a:p><a:r><a:t>" + words(i * 20 + k) + "</a:t></a:r></a:p></p:txBody></p:sp>";
        total += slide.size();
        slides.push_back(slide);
    }
    return makePptx(slides);
}

std::string html(std::size_t bytes)
{
    std::string out = "<!DOCTYPE html><html><body>";
    for (std::size_t i = 0; out.size() < bytes; ++i)
        out += "<p>" + words(i) + " &amp; more</p>\n";
    return out + "</body></html>";
}

std::string text(std::size_t bytes)
{
    std::string out;
    for (std::size_t i = 0; out.size() < bytes; ++i)
        out += words(i) + "\n";
    return out;
}

// A Word package that inflates to a gigabyte of words in one text run.
std::string bomb(std::size_t)
{
    std::string chunk;
    while (chunk.size() < (1 << 20))
        chunk += "lorem ipsum dolor sit amet ";
    return makeRepeatedDocx(chunk, (std::size_t(1) << 30) / chunk.size());
}

std::string doc(std::size_t bytes)
{
    std::u16string body;
    for (std::size_t i = 0; body.size() < bytes / 2; ++i) {
        std::string w = words(i) + "\r";
        body.append(w.begin(), w.end());
    }
    return makeDoc({{body, false}});
}

struct Kind {
    const char* name;
    const char* extension;
    std::function<std::string(std::size_t)> make;
    std::vector<std::string> tool; // command reading "%f"
};

struct Measure {
    double seconds = -1;
    long peakKb = 0;
};

const std::vector<Kind> kinds = {
    {"docx", "docx", docx, {"docx2txt", "%f", "-"}},
    {"xlsx", "xlsx", xlsx, {"xlsx2csv", "%f"}},
    {"pptx", "pptx", pptx, {}},
    {"html", "html", html, {}},
    {"txt", "txt", text, {"cat", "%f"}},
    {"doc", "doc", doc, {"catdoc", "%f"}},
};

// Measured once: the extractor stops at its 256 MiB text limit.
const Kind zipBomb = {"bomb", "docx", bomb, {}};

// Writes one generated document; run as its own process, so the measuring
// parent stays small (a child's peak memory starts from its parent's).
int generate(const std::string& kind, std::size_t target, const char* path)
{
    for (const Kind& k : kinds)
        if (kind == k.name) {
            std::ofstream(path, std::ios::binary) << k.make(target);
            return 0;
        }
    if (kind == zipBomb.name) {
        std::ofstream(path, std::ios::binary) << zipBomb.make(target);
        return 0;
    }
    return 2;
}

// Runs a program and measures its wall time and peak memory.
Measure run(std::vector<std::string> command)
{
    std::vector<char*> argv;
    for (std::string& a : command)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    Measure m;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            m.peakKb = usage.ru_maxrss;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return m;
}

// The child side of a measurement: extracts one file as the extractor would.
int extractOne(const char* path)
{
    int fd = open(path, O_RDONLY);
    off_t size = lseek(fd, 0, SEEK_END);
    HandleSource source(fd, static_cast<std::uint64_t>(size));
    ExtractResult result;
    return extractText(source, ExtractOptions{}, result) == Status::Done ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--extract")
        return extractOne(argv[2]);
    if (argc == 5 && std::string(argv[1]) == "--generate")
        return generate(argv[2], std::strtoull(argv[3], nullptr, 10), argv[4]);
    const double maxMb = argc > 1 ? std::atof(argv[1]) : 50;
    const std::size_t sizes[] = {10 << 10, 1 << 20, 5 << 20, 10 << 20, 50 << 20};
    char folder[] = "/tmp/quillet-extract-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::printf("%-5s %10s %14s %10s %16s %14s\n", "kind", "file", "ours ms/MB", "ours MB", "tool ms/MB", "tool MB");
    // One measured line: generates the file, runs both sides, prints per MB of file.
    const auto measure = [&](const Kind& kind, std::size_t target) {
        const std::string path = std::string(folder) + "/bench." + kind.extension;
        if (run({"/proc/self/exe", "--generate", kind.name, std::to_string(target), path}).seconds < 0)
            return false;
        struct stat st;
        stat(path.c_str(), &st);
        const double mb = st.st_size / 1048576.0;
        std::vector<std::string> command = kind.tool;
        for (std::string& arg : command)
            if (arg == "%f")
                arg = path;
        Measure a = run({"/proc/self/exe", "--extract", path});
        Measure b = command.empty() ? Measure{} : run(command);
        std::printf("%-5s %8.2fMB %14.1f %10.1f", kind.name, mb, a.seconds * 1000 / mb, a.peakKb / 1024.0);
        if (b.seconds >= 0)
            std::printf(" %16.1f %14.1f  (%s)\n", b.seconds * 1000 / mb, b.peakKb / 1024.0, kind.tool[0].c_str());
        else
            std::printf(" %16s %14s\n", "-", "-");
        if (std::string(kind.name) == zipBomb.name)
            std::printf("bomb: %.0f ms in all for 1 GiB of text cut at 256 MiB\n", a.seconds * 1000);
        std::remove(path.c_str());
        return true;
    };
    for (const Kind& kind : kinds) {
        for (std::size_t target : sizes) {
            if (target > maxMb * (1 << 20))
                continue;
            // The test builders' compound files hold at most 109 FAT sectors (about 7 MB).
            if (std::string(kind.name) == "doc" && target > (5 << 20))
                continue;
            if (!measure(kind, target))
                return 1;
        }
    }
    if (!measure(zipBomb, 0))
        return 1;
    rmdir(folder);
    return 0;
}
