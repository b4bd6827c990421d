/*
 * Serves a document's bytes from a platform handle, clamping each request to the size given at
 * construction and gathering short reads until the request is met, the data ends or a read fails.
 */
#include "extract/source.h"

namespace qx::extract {

namespace {
constexpr std::uint64_t maxReadPiece = 0x40000000;
}

HandleSource::HandleSource(platform::NativeHandle handle, std::uint64_t size)
    : handle_(handle)
    , size_(size)
    , readable_(platform::isRegularFile(handle))
{
}

std::uint64_t HandleSource::read(std::uint64_t offset, void* buffer, std::uint64_t length)
{
    if (!readable_ || offset >= size_)
        return 0;
    // The offset check above keeps this subtraction from wrapping.
    if (length > size_ - offset)
        length = size_ - offset;
    std::uint64_t done = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (done < length) {
        std::uint64_t piece = length - done < maxReadPiece ? length - done : maxReadPiece;
        std::int64_t n = platform::readAt(handle_, out + done, piece, offset + done);
        if (n <= 0)
            break;
        done += static_cast<std::uint64_t>(n);
    }
    return done;
}

} // namespace qx::extract
