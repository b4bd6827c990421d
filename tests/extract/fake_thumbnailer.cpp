// A desktop thumbnailer for the tests: fake-thumbnailer INPUT OUTPUT SIZE.
// It draws a SIZE x SIZE/2 picture, 2048 x 1536 for an input named *big*,
// and fails for an input named *fail*. For an input named *hang* it starts a
// helper process and never ends. With FAKE_THUMBNAILER_LOG set it appends a
// line to that file for every run: "run INPUT SIZE", and for a hang
// "hang PID HELPER-PID".
#include "tests/extract/png_writer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void log(const std::string& line)
{
    if (const char* path = std::getenv("FAKE_THUMBNAILER_LOG")) {
        if (std::FILE* file = std::fopen(path, "a")) {
            std::fputs((line + "\n").c_str(), file);
            std::fclose(file);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string input = argv[1];
    log("run " + input + " " + argv[3]);
    if (input.find("hang") != std::string::npos) {
        const pid_t helper = ::fork();
        if (helper == 0) {
            for (;;)
                ::pause();
        }
        log("hang " + std::to_string(::getpid()) + " " + std::to_string(helper));
        for (;;)
            ::pause();
    }
    if (input.find("fail") != std::string::npos)
        return 1;
    const bool big = input.find("big") != std::string::npos;
    const std::uint32_t size = static_cast<std::uint32_t>(std::atoi(argv[3]));
    return qx::extract::test::writePng(argv[2], big ? 2048 : size, big ? 1536 : size / 2, 0x336699FF) ? 0 : 1;
}
