/*
 * Checks the extractor's pipe protocol from outside: the hello, the request record, the reply blob
 * and the exit codes. Tests either use the request helper or build the 32-byte record by hand when
 * the descriptor, the magic or the timing is the point. Replies must be read in the order the
 * requests were sent. Closing with finish expects exit code 0, while a broken record or command
 * line is checked through wait.
 */
#include "tests/extract/extract_process.h"
#include "tests/extract/pdf_test_support.h"
#include "tests/extract/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

using namespace qx::extract::test;

namespace {

// `ok` becomes true only after the whole blob is parsed and the text has the length the header
// gives.
struct Blob {
    bool ok = false;
    std::uint32_t truncated = 0;
    struct SpanRecord {
        std::uint32_t line, value;
        std::uint16_t string;
        std::uint8_t kind;
    };
    std::vector<SpanRecord> spans;
    std::vector<std::string> strings;
    std::string text;
};

// Reads the sections in their order: a 20-byte header, 12-byte spans, length-prefixed strings,
// then the text. Nothing marks where a section starts, so `at` must advance by the exact size of
// each record. A payload cut short inside the records throws from at().
Blob parseBlob(const std::string& p)
{
    Blob b;
    if (p.size() < 20 || p.compare(0, 4, "DXT1") != 0)
        return b;
    b.truncated = le32(p, 4);
    std::uint32_t s = le32(p, 8), n = le32(p, 12), t = le32(p, 16);
    std::size_t at = 20;
    for (std::uint32_t i = 0; i < s; ++i, at += 12) {
        // The last four bytes of a span are a 16-bit string index, the kind, and a byte that must
        // be 0.
        b.spans.push_back({le32(p, at), le32(p, at + 4), static_cast<std::uint16_t>(le32(p, at + 8) & 0xFFFF),
            static_cast<std::uint8_t>(p.at(at + 10))});
        EXPECT_EQ(p.at(at + 11), 0);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        // Two length bytes, low byte first: "Sheet A" is stored as 07 00 and seven characters, so
        // `at` moves on by 9.
        std::size_t length = static_cast<unsigned char>(p.at(at)) | static_cast<unsigned char>(p.at(at + 1)) << 8;
        b.strings.push_back(p.substr(at + 2, length));
        at += 2 + length;
    }
    b.text = p.substr(at);
    b.ok = b.text.size() == t;
    return b;
}

} // namespace

TEST(PipeProtocol, HelloTextRepliesAndTheNormalEnd)
{
    // Declared before the process so that it is destroyed after it; the folder outlives the
    // program started from it.
    ExtractorCopy withoutEngine;
    ExtractProcess extractor("--pipe %x", withoutEngine.program());
    ASSERT_TRUE(extractor.helloOk);
    EXPECT_EQ(extractor.helloFlags, 0u) << "no PDF engine beside the program";

    auto reply
        = extractor.request("QXRQ", makeXlsx({{"Sheet A", "<row><c><v>1</v></c><c><v>2</v></c></row>"}}, ""), 1000);
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.status, 0);
    Blob blob = parseBlob(reply.payload);
    ASSERT_TRUE(blob.ok);
    EXPECT_EQ(blob.truncated, 0u);
    EXPECT_EQ(blob.text, "1\t2\n");
    ASSERT_EQ(blob.spans.size(), 1u);
    EXPECT_EQ(blob.spans[0].line, 1u);
    EXPECT_EQ(blob.spans[0].value, 1u);
    // An index into `strings`, so this span refers to "Sheet A".
    EXPECT_EQ(blob.spans[0].string, 0u);
    EXPECT_EQ(blob.spans[0].kind, 3u);
    EXPECT_EQ(blob.strings, std::vector<std::string>{"Sheet A"});

    // 11 bytes of the first line, "sec" and the closing newline make exactly 15.
    auto cut = extractor.request("QXRQ", "first line\nsecond line\n", 15);
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(parseBlob(cut.payload).truncated, 1u);
    EXPECT_EQ(parseBlob(cut.payload).text, "first line\nsec\n");

    // Status 1 stands for no text and 3 for an unsupported kind. Neither carries a payload, and
    // the process has to stay usable from one case to the next.
    struct Case {
        const char* what;
        const char* magic;
        std::string document;
        std::uint64_t limit;
        std::uint8_t status;
    } cases[] = {
        {"limit 0", "QXRQ", "text", 0, 1},
        {"empty document", "QXRQ", "", 100, 1},
        {"binary", "QXRQ", std::string("\x01\x00\x02\x00", 4), 100, 3},
        {"PDF without the engine", "QXRQ", "%PDF-1.4\n", 100, 3},
        {"preview of text", "QXRP", "hello world", 100, 3},
        {"preview of a PDF without the engine", "QXRP", "%PDF-1.4\n", 100, 3},
        {"preview of 3 bytes", "QXRP", "8BP", 100, 3},
    };
    for (const Case& c : cases) {
        auto r = extractor.request(c.magic, c.document, c.limit);
        ASSERT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_TRUE(r.payload.empty()) << c.what;
    }
    EXPECT_EQ(extractor.finish(), 0);
}

TEST(PipeProtocol, RequestWithoutAReadableDocumentLooksEmpty)
{
    // No text for a text request, not a supported kind for a preview request.
    ExtractProcess extractor;
    ASSERT_TRUE(extractor.helloOk);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    char folder[] = "/tmp/qx-extract-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    const std::string writeOnlyPath = std::string(folder) + "/w";
    const int writeOnly = ::open(writeOnlyPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(writeOnly, 0);
    ASSERT_EQ(::write(writeOnly, "hello world", 11), 11);
    // The pipe can be read but is no regular file, and the write-only file really holds the 11
    // bytes the record claims but cannot be read.
    const struct {
        const char* what;
        int document; // -1: none passed
    } documents[] = {{"no document", -1}, {"a pipe", fds[0]}, {"a write-only file", writeOnly}};
    for (const auto& d : documents) {
        for (const auto& [magic, status] : {std::pair{"QXRQ", 1}, std::pair{"QXRP", 3}}) {
            // The record is magic, a 4-byte zero, then three 8-byte fields: document, size and
            // limit, 32 bytes in all. The document field stays 0 here even when a descriptor goes
            // along with the write.
            std::string record = std::string(magic, 4) + u32le(0) + u64le(0) + u64le(11) + u64le(100);
            ASSERT_TRUE(d.document < 0 ? extractor.write(record.data(), record.size())
                                       : extractor.write(record.data(), record.size(), d.document));
            auto r = extractor.readReply();
            ASSERT_TRUE(r.ok) << d.what;
            EXPECT_EQ(r.status, status) << magic << " with " << d.what;
            EXPECT_TRUE(r.payload.empty());
        }
    }
    ::close(fds[0]);
    ::close(fds[1]);
    ::close(writeOnly);
    ::unlink(writeOnlyPath.c_str());
    ::rmdir(folder);
    EXPECT_EQ(extractor.finish(), 0);
}

TEST(PipeProtocol, RequestArrivingInPiecesIsOneRequest)
{
    ExtractProcess extractor;
    int fd = documentFile("abc");
    std::string record = "QXRQ" + u32le(0) + u64le(fd) + u64le(3) + u64le(100);
    // The cut falls one byte after the magic, and the descriptor travels with this first piece. It
    // is closed here before the rest is sent, so the extractor must hold its own until the record
    // is complete.
    ASSERT_TRUE(extractor.write(record.data(), 5, fd));
    ::close(fd);
    ::usleep(20000);
    ASSERT_TRUE(extractor.write(record.data() + 5, record.size() - 5));
    auto r = extractor.readReply();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(parseBlob(r.payload).text, "abc\n");
}

TEST(PipeProtocol, BadMagicEndsWithCodeThreeAndNoReply)
{
    ExtractProcess extractor;
    // 4 + 28 bytes fill a whole record, so the exit is caused by the magic and not by missing
    // input.
    std::string record = "QXRX" + std::string(28, '\0');
    ASSERT_TRUE(extractor.write(record.data(), record.size()));
    char byte;
    // The stream must end without a single byte of reply.
    EXPECT_FALSE(extractor.readExact(&byte, 1));
    EXPECT_EQ(extractor.wait(), 3);
}

TEST(PipeProtocol, CommandLines)
{
    // The number after "--pipe " may carry a 0x prefix. The two command lines below must end with
    // code 2 before any hello is sent.
    ExtractProcess prefixed("--pipe 0x%x");
    EXPECT_TRUE(prefixed.helloOk);
    EXPECT_EQ(prefixed.finish(), 0);

    ExtractProcess noSpace("--pipe");
    EXPECT_FALSE(noSpace.helloOk);
    EXPECT_EQ(noSpace.wait(), 2);

    ExtractProcess none("--other %x");
    EXPECT_FALSE(none.helloOk);
    EXPECT_EQ(none.wait(), 2);
}

TEST(PipeProtocol, ZipBombReplyStopsAtTheTextLimit)
{
    std::string chunk;
    while (chunk.size() < (1 << 20))
        chunk += "lorem ipsum dolor sit amet ";
    ExtractProcess extractor;
    ASSERT_TRUE(extractor.helloOk);
    const std::uint64_t limit = 0x10000000;
    // The chunk is just over 1 MiB, so this makes 1023 copies, close to 1 GiB of text and nearly
    // four times the 256 MiB limit.
    auto reply = extractor.request("QXRQ", makeRepeatedDocx(chunk, (std::size_t(1) << 30) / chunk.size()), limit);
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.status, 0);
    Blob blob = parseBlob(reply.payload);
    ASSERT_TRUE(blob.ok);
    EXPECT_EQ(blob.truncated, 1u);
    EXPECT_LE(blob.text.size(), limit);
    // The text must also come close to the limit, so stopping far too early fails as well.
    EXPECT_GT(blob.text.size(), limit - 64);
    EXPECT_EQ(extractor.finish(), 0);
}
