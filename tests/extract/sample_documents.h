#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qx::extract::test {

// One small document of every kind the extractor reads: name and bytes.
std::vector<std::pair<std::string, std::string>> sampleDocuments();

} // namespace qx::extract::test
