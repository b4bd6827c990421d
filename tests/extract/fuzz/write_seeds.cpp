// Writes the sample documents as the fuzzer's first corpus.
#include "tests/extract/sample_documents.h"

#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    for (const auto& [name, bytes] : qx::extract::test::sampleDocuments())
        std::ofstream(std::string(argv[1]) + "/sample." + name, std::ios::binary) << bytes;
    return 0;
}
