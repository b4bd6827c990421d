// libFuzzer entry: every reader behind the text dispatcher and the preview
// decoders, over one input. Built by run.sh with clang.
#include "extract/extract_text.h"
#include "extract/preview.h"

#include <cstring>
#include <string>

namespace {

// Borrows the fuzzer's buffer without a copy, so it must not outlive the call that made it.
class FuzzSource final : public qx::extract::Source {
public:
    FuzzSource(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
    {
    }
    std::uint64_t size() const override { return size_; }
    std::uint64_t read(std::uint64_t offset, void* buffer, std::uint64_t length) override
    {
        if (offset >= size_)
            return 0;
        // Compares with what remains instead of adding offset and length, which could overflow. Of
        // 10 bytes, 5 asked for at offset 8 give 2.
        std::uint64_t n = length < size_ - offset ? length : size_ - offset;
        if (n > 0)
            std::memcpy(buffer, data_ + offset, n);
        return n;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

} // namespace

// Statuses are ignored, as any input may be refused; crashes and sanitizer reports are what count.
// The limits bound the work for one input, and fresh objects keep runs independent.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSource source(data, size);
    qx::extract::ExtractOptions options;
    options.textLimit = 1 << 20;
    options.codePage = 1252;
    options.zipBudget = 1 << 24;
    qx::extract::ExtractResult result;
    qx::extract::extractText(source, options, result);
    qx::extract::Picture picture;
    qx::extract::previewRequest(source, 256, picture);
    return 0;
}
