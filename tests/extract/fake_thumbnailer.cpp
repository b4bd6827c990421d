// A desktop thumbnailer for the tests: fake-thumbnailer INPUT OUTPUT SIZE.
// It draws a SIZE x SIZE/2 picture, 2048 x 1536 for an input named *big*,
// and fails for an input named *fail*.
#include "tests/extract/png_writer.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string input = argv[1];
    if (input.find("fail") != std::string::npos)
        return 1;
    const bool big = input.find("big") != std::string::npos;
    const std::uint32_t size = static_cast<std::uint32_t>(std::atoi(argv[3]));
    return qx::extract::test::writePng(argv[2], big ? 2048 : size, big ? 1536 : size / 2, 0x336699FF) ? 0 : 1;
}
