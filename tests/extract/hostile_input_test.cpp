/*
 * Feeds the sample documents, whole and damaged, to the text and preview readers and checks that
 * each run ends with an accepted status and well-formed output. runAll judges one damaged input
 * under two text limits and as a preview, and expectCleanText holds the rules for text that both
 * tests share. The damage comes from a seeded generator, so the order of the random() calls
 * decides which inputs are tried.
 */
#include "extract/extract_text.h"
#include "extract/preview.h"
#include "tests/extract/sample_documents.h"
#include "tests/extract/test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace qx::extract;
using namespace qx::extract::test;

namespace {

// The text builder's promises hold whatever the input was.
void expectCleanText(const ExtractResult& result, std::uint64_t limit, const std::string& what)
{
    const std::string& text = result.text;
    // A failed ASSERT leaves this helper alone; the calling test carries on with its next input.
    ASSERT_LE(text.size(), limit) << what;
    if (text.empty())
        return;
    EXPECT_EQ(text.back(), '\n') << what;
    std::size_t lineStart = 0;
    std::uint32_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n')
            continue;
        // Also guards the lookups below: at i = 0 there is no character before the newline.
        ASSERT_GT(i, lineStart) << what << ": an empty line";
        ASSERT_NE(text[i - 1], ' ') << what;
        ASSERT_NE(text[i - 1], '\t') << what;
        lineStart = i + 1;
        ++lines;
    }
    // Spans number lines from 1 and may share a line but not go back. For "a\nb\n" the valid lines
    // are 1 and 2.
    std::uint32_t lastLine = 0;
    for (const Span& span : result.spans) {
        EXPECT_GE(span.line, 1u) << what;
        EXPECT_LE(span.line, lines) << what;
        EXPECT_GE(span.line, lastLine) << what;
        lastLine = span.line;
        EXPECT_TRUE(span.string == noString || span.string < result.strings.size()) << what;
    }
}

void runAll(const std::string& bytes, const std::string& what)
{
    // The small limit cuts most texts short, while the large one lets the readers run further into
    // the document.
    for (std::uint64_t limit : {std::uint64_t(64), std::uint64_t(1 << 20)}) {
        BytesSource source(bytes);
        ExtractOptions options;
        options.textLimit = limit;
        options.codePage = 1252;
        ExtractResult result;
        Status status = extractText(source, options, result);
        ASSERT_LE(static_cast<int>(status), 4) << what;
        // Text is accepted with Done alone; another status must not leave a partial result behind.
        if (status == Status::Done)
            expectCleanText(result, limit, what);
        else
            EXPECT_TRUE(result.text.empty()) << what;
    }
    BytesSource source(bytes);
    Picture picture;
    // A refusal is fine here. A finished picture must fit the 64-pixel box at four bytes a pixel,
    // so 64 x 48 needs 12288 bytes.
    if (previewRequest(source, 64, picture) == Status::Done) {
        EXPECT_LE(std::max(picture.width, picture.height), 64u) << what;
        EXPECT_EQ(picture.pixels.size(), std::size_t(picture.width) * picture.height * 4) << what;
    }
}

} // namespace

TEST(HostileInput, SamplesReadCleanly)
{
    for (const auto& [name, bytes] : sampleDocuments()) {
        BytesSource source(bytes);
        ExtractResult result;
        Status status = extractText(source, ExtractOptions{}, result);
        // This sample has a picture but no text, so it is checked through the preview instead.
        if (name == "psd") {
            EXPECT_EQ(status, Status::Unsupported);
            Picture picture;
            BytesSource again(bytes);
            EXPECT_EQ(previewRequest(again, 64, picture), Status::Done);
            continue;
        }
        EXPECT_EQ(status, Status::Done) << name;
        expectCleanText(result, ExtractOptions{}.textLimit, name);
    }
}

TEST(HostileInput, CutAndFlippedDocumentsEndWithAStatus)
{
    // The fixed seed makes the mutations repeat from run to run, so the round number in a message
    // identifies the input.
    std::mt19937 random(20261215);
    for (const auto& [name, bytes] : sampleDocuments()) {
        // The step keeps it to at most 60 cuts for a sample: 6000 bytes are cut every 101. The
        // first cut leaves an empty document.
        for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 60)
            runAll(bytes.substr(0, cut), name + " cut at " + std::to_string(cut));
        for (int round = 0; round < 150; ++round) {
            std::string mutated = bytes;
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < flips; ++i) {
                std::size_t at = random() % mutated.size();
                // Keep the signature more often than not, so the readers behind it are reached.
                if (at < 8 && random() % 4)
                    continue;
                // Three times in four one bit flips; otherwise the byte is replaced by a random
                // one.
                mutated[at] = static_cast<char>(random() % 4 ? mutated[at] ^ (1 << (random() % 8)) : random());
            }
            runAll(mutated, name + " mutation " + std::to_string(round));
        }
    }
}
