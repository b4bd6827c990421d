#pragma once

#include "extract/extract_result.h"
#include "extract/extract_text.h"
#include "extract/source.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qx::extract::test {

// A document held in memory.
class BytesSource final : public Source {
public:
    explicit BytesSource(std::string bytes)
        : bytes_(std::move(bytes))
    {
    }
    std::uint64_t size() const override { return bytes_.size(); }
    std::uint64_t read(std::uint64_t offset, void* buffer, std::uint64_t length) override
    {
        if (offset >= bytes_.size())
            return 0;
        std::uint64_t n = std::min<std::uint64_t>(length, bytes_.size() - offset);
        std::memcpy(buffer, bytes_.data() + offset, n);
        return n;
    }

private:
    std::string bytes_;
};

struct Part {
    std::string name;
    std::string content;
    bool store = false; // stored instead of deflated
};

// A ZIP archive of the parts, in order.
std::string makeZip(const std::vector<Part>& parts);

// A Word, Excel or PowerPoint package around the given parts.
std::string makeDocx(const std::string& body, const std::vector<Part>& extra = {}, const std::string& rels = "");
std::string makeXlsx(const std::vector<std::pair<std::string, std::string>>& sheets, const std::string& sharedStrings);
std::string makePptx(const std::vector<std::string>& slides, const std::vector<std::string>& notes = {});

// A Word package whose main part inflates to `repeats` copies of `chunk`
// inside one text run. The copies share one compressed block each, so a
// gigabyte of text packs into about a megabyte.
std::string makeRepeatedDocx(const std::string& chunk, std::size_t repeats);

struct Extracted {
    Status status;
    ExtractResult result;
};

Extracted extractBytes(const std::string& bytes, std::uint64_t limit = 0x10000000, std::uint32_t codePage = 1252);

} // namespace qx::extract::test
