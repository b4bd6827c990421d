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
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace qx::extract;
using namespace qx::extract::test;

namespace {

std::string words(std::size_t i)
{
    return "paragraph " + std::to_string(i) + " holds a few ordinary words of running text";
}

std::string docx(std::size_t bytes)
{
    std::string body;
    for (std::size_t i = 0; body.size() < bytes; ++i)
        body += "<w:p><w:r><w:t>" + words(i) + "</w:t></w:r></w:p>";
    return makeDocx(body);
}

std::string xlsx(std::size_t bytes)
{
    std::string rows;
    for (std::size_t r = 1; rows.size() < bytes; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c><v>" + std::to_string(r * 7)
            + "</v></c><c t=\"inlineStr\"><is><t>" + words(r) + "</t></is></c></row>";
    return makeXlsx({{"Data", rows}}, "");
}

std::string pptx(std::size_t bytes)
{
    std::vector<std::string> slides;
    std::size_t total = 0;
    for (std::size_t i = 0; total < bytes; ++i) {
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

// Runs `work` in a child process and measures its wall time and peak memory.
Measure inChild(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Measure m;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m.peakKb = usage.ru_maxrss;
    }
    return m;
}

Measure ours(const std::string& path)
{
    return inChild([&] {
        int fd = open(path.c_str(), O_RDONLY);
        off_t size = lseek(fd, 0, SEEK_END);
        HandleSource source(fd, static_cast<std::uint64_t>(size));
        ExtractResult result;
        Status status = extractText(source, ExtractOptions{}, result);
        _exit(status == Status::Done ? 0 : 1);
    });
}

Measure tool(std::vector<std::string> command, const std::string& path)
{
    for (std::string& arg : command)
        if (arg == "%f")
            arg = path;
    return inChild([&] {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char*> argv;
        for (std::string& a : command)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    });
}

} // namespace

int main(int argc, char** argv)
{
    const double maxMb = argc > 1 ? std::atof(argv[1]) : 50;
    const std::vector<Kind> kinds = {
        {"docx", "docx", docx, {"docx2txt", "%f", "-"}},
        {"xlsx", "xlsx", xlsx, {"xlsx2csv", "%f"}},
        {"pptx", "pptx", pptx, {}},
        {"html", "html", html, {}},
        {"txt", "txt", text, {"cat", "%f"}},
        {"doc", "doc", doc, {"catdoc", "%f"}},
    };
    const std::size_t sizes[] = {10 << 10, 1 << 20, 10 << 20, 50 << 20};
    char folder[] = "/tmp/quillet-extract-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::printf("%-5s %10s %14s %10s %16s %14s\n", "kind", "file", "ours ms/MB", "ours MB", "tool ms/MB", "tool MB");
    for (const Kind& kind : kinds) {
        for (std::size_t target : sizes) {
            if (target > maxMb * (1 << 20))
                continue;
            const std::string bytes = kind.make(target);
            const std::string path = std::string(folder) + "/bench." + kind.extension;
            std::ofstream(path, std::ios::binary) << bytes;
            const double mb = bytes.size() / 1048576.0;
            Measure a = ours(path);
            Measure b = kind.tool.empty() ? Measure{} : tool(kind.tool, path);
            std::printf("%-5s %8.2fMB %14.1f %10.1f", kind.name, mb, a.seconds * 1000 / mb, a.peakKb / 1024.0);
            if (b.seconds >= 0)
                std::printf(" %16.1f %14.1f  (%s)\n", b.seconds * 1000 / mb, b.peakKb / 1024.0, kind.tool[0].c_str());
            else
                std::printf(" %16s %14s\n", "-", "-");
            std::remove(path.c_str());
        }
    }
    rmdir(folder);
    return 0;
}
