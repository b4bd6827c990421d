/*
 * Serves extraction and preview requests over a channel, one at a time. servePipe sends a
 * greeting, then loops: it reads a 32-byte request with its file, picks the work by the four-byte
 * tag, closes the file and answers with a 16-byte reply header and any payload. The stream has no
 * resynchronisation, so the bytes sent must match the announced length exactly. A failed transfer
 * ends the loop with 0, an unknown tag with 3.
 */
#include "extract/pipe_server.h"

#include "extract/bytes.h"
#include "extract/extract_text.h"
#include "extract/preview.h"
#include "extract/source.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace qx::extract {

namespace {

constexpr std::size_t maxTransfer = 0x100000;
constexpr std::uint64_t maxTextLimit = 0x10000000;
constexpr std::uint64_t maxPreviewSide = 8192;
constexpr std::uint64_t zipBudget = 0x40000000;

// A request's document is the open file passed with it; a request without
// one, or with anything but a regular file, reads as an empty document.

// Reads a whole request; the first file passed with it becomes `document`,
// further ones are closed.
bool readRequest(platform::NativeHandle channel, unsigned char (&request)[32], platform::NativeHandle& document)
{
    // Handles can arrive even when the request is cut short, so in that case all of them are
    // closed here. After a complete request the first one belongs to the caller, who must close
    // it.
    std::vector<platform::NativeHandle> handles;
    const bool complete = receiveExact(channel, request, sizeof request, &handles);
    document = complete && !handles.empty() ? handles.front() : platform::invalidHandle;
    for (std::size_t i = complete ? 1 : 0; i < handles.size(); ++i)
        platform::closeHandle(handles[i]);
    return complete;
}

// The header is always 16 bytes: tag 4, status 1, zero 1, zero 2, payload length 8.
bool writeReply(platform::NativeHandle channel, Status status, std::uint64_t payloadLength)
{
    std::string reply = "QXRS";
    reply.push_back(static_cast<char>(status));
    reply.push_back('\0');
    appendLe(reply, 0, 2);
    appendLe(reply, payloadLength, 8);
    return writeAll(channel, reply.data(), reply.size());
}

} // namespace

bool receiveExact(
    platform::NativeHandle channel, void* buffer, std::size_t length, std::vector<platform::NativeHandle>* handles)
{
    auto* p = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        // One receive may return fewer bytes than asked, so the loop goes on from where it
        // stopped. End of stream and errors both give false, leaving a partly filled buffer and
        // any handles already collected to the caller.
        std::int64_t n = platform::channelReceive(channel, p, length < maxTransfer ? length : maxTransfer, handles);
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(platform::NativeHandle channel, const void* bytes, std::size_t length)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (length > 0) {
        std::size_t piece = length < maxTransfer ? length : maxTransfer;
        std::int64_t n = platform::channelSend(channel, p, piece);
        // A send that makes no progress counts as failure, which keeps the loop from spinning. A
        // length of 0 succeeds without sending.
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string resultHead(const ExtractResult& result)
{
    std::string out;
    // 20 bytes of fixed fields and 12 per span: three spans take 56 bytes, before the strings.
    out.reserve(12 * result.spans.size() + 20);
    out += "DXT1";
    appendLe(out, result.truncated ? 1 : 0, 4);
    appendLe(out, static_cast<std::uint32_t>(result.spans.size()), 4);
    appendLe(out, static_cast<std::uint32_t>(result.strings.size()), 4);
    // Only the text's size goes in here; servePipe sends the text itself right after this head.
    appendLe(out, static_cast<std::uint32_t>(result.text.size()), 4);
    for (const Span& span : result.spans) {
        appendLe(out, span.line, 4);
        appendLe(out, span.value, 4);
        appendLe(out, span.string, 2);
        out.push_back(static_cast<char>(span.kind));
        out.push_back('\0');
    }
    for (const std::string& s : result.strings) {
        // The length prefix has two bytes, so longer strings are cut at 65535 bytes to keep prefix
        // and data in step.
        std::size_t length = s.size() < 65535 ? s.size() : 65535;
        appendLe(out, length, 2);
        out.append(s, 0, length);
    }
    return out;
}

int servePipe(platform::NativeHandle channel, bool pdfEngineLoaded)
{
    std::string hello = "QXRY";
    appendLe(hello, pdfEngineLoaded ? 1 : 0, 4);
    if (!writeAll(channel, hello.data(), hello.size()))
        return 0;
    for (;;) {
        unsigned char request[32];
        platform::NativeHandle document = platform::invalidHandle;
        if (!readRequest(channel, request, document))
            return 0;
        // Request layout: tag at 0, code page at 4, document size at 16, limit at 24. Bytes 8 to
        // 15 are not read.
        const std::uint32_t codePage = le32(request + 4);
        const std::uint64_t size = le64(request + 16);
        const std::uint64_t limit = le64(request + 24);
        if (std::memcmp(request, "QXRP", 4) == 0) {
            Picture picture;
            Status status = Status::Unsupported;
            if (platform::isRegularFile(document)) {
                // The source lives in this inner scope so that it is gone before the handle it
                // reads from is closed.
                HandleSource source(document, size);
                status = previewRequest(source, limit < maxPreviewSide ? limit : maxPreviewSide, picture);
            }
            platform::closeHandle(document);
            const std::uint64_t pixelBytes = status == Status::Done ? picture.pixels.size() : 0;
            // The payload is four 4-byte dimensions and then the pixels: a 100 x 50 picture
            // announces 16 + 20000 = 20016 bytes. Any other status announces 0 and nothing
            // follows.
            if (!writeReply(channel, status, status == Status::Done ? 16 + pixelBytes : 0))
                return 0;
            if (status == Status::Done) {
                std::string header;
                appendLe(header, picture.width, 4);
                appendLe(header, picture.height, 4);
                appendLe(header, picture.sourceWidth, 4);
                appendLe(header, picture.sourceHeight, 4);
                if (!writeAll(channel, header.data(), header.size())
                    || !writeAll(channel, picture.pixels.data(), picture.pixels.size()))
                    return 0;
            }
        } else if (std::memcmp(request, "QXRQ", 4) == 0) {
            ExtractOptions options;
            // The client's limit can only lower the ceiling, never raise it; the zip budget is
            // fixed here and not up to the client.
            options.textLimit = limit < maxTextLimit ? limit : maxTextLimit;
            options.codePage = codePage;
            options.zipBudget = zipBudget;
            ExtractResult result;
            // Stands when no regular file came with the request, so such a request gets a normal
            // reply and the loop continues.
            Status status = Status::NoText;
            if (platform::isRegularFile(document)) {
                HandleSource source(document, size);
                status = extractText(source, options, result);
            }
            platform::closeHandle(document);
            if (status != Status::Done) {
                if (!writeReply(channel, status, 0))
                    return 0;
                continue;
            }
            const std::string head = resultHead(result);
            // Header, head and text go out in this order, and the announced length covers the last
            // two together.
            if (!writeReply(channel, status, head.size() + result.text.size())
                || !writeAll(channel, head.data(), head.size())
                || !writeAll(channel, result.text.data(), result.text.size()))
                return 0;
        } else {
            platform::closeHandle(document);
            // With an unknown tag the start of the next request can't be relied on, so serving
            // stops without a reply.
            return 3;
        }
    }
}

} // namespace qx::extract
