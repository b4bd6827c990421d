/*
 * Builds small archives in memory and checks how the reader looks up names, shares its budget of
 * unpacked bytes and copes with damaged input. The tests read parts through one helper that turns
 * a missing or unopenable part into a marker text, so every outcome can be compared as a string.
 */
#include "extract/zip.h"
#include "tests/extract/test_support.h"

#include <gtest/gtest.h>

using namespace qx::extract;
using qx::extract::test::BytesSource;
using qx::extract::test::makeZip;

namespace {

// Reads in blocks of 1000 bytes until read() returns 0. That is also how a spent budget or damaged
// data shows, so a part cut short comes back as a shorter string.
std::string readAll(Zip& zip, std::string_view name)
{
    auto index = zip.find(name);
    if (!index)
        return "<absent>";
    auto entry = zip.open(*index);
    if (!entry)
        return "<unopened>";
    std::string out;
    char buffer[1000];
    while (std::size_t n = entry->read(buffer, sizeof buffer))
        out.append(buffer, n);
    return out;
}

} // namespace

TEST(Zip, NamesIgnoreAsciiCaseAndSlashDirection)
{
    BytesSource source(makeZip({{"Word/Document.XML", "doc"}, {"word\\styles.xml", "styles", true},
        {"\\lead.xml", "lead"}, {"word/document.xml", "second"}}));
    Zip zip(source, 1 << 30);
    ASSERT_TRUE(zip.ok());
    // Two entries differ only in case, and the first one wins.
    EXPECT_EQ(readAll(zip, "word/document.xml"), "doc");
    EXPECT_EQ(readAll(zip, "/WORD/DOCUMENT.xml"), "doc");
    EXPECT_EQ(readAll(zip, "word/styles.xml"), "styles");
    // One leading slash is taken off the name asked for, which leaves "lead.xml", but the entry's
    // own name begins with a backslash. With two slashes one remains and matches it.
    EXPECT_EQ(readAll(zip, "/lead.xml"), "<absent>");
    EXPECT_EQ(readAll(zip, "\\lead.xml"), "lead");
    EXPECT_EQ(readAll(zip, "//lead.xml"), "lead");
}

TEST(Zip, LongNamesAreCut)
{
    std::string name(1500, 'n');
    BytesSource source(makeZip({{name, "x"}}));
    Zip zip(source, 1 << 30);
    ASSERT_TRUE(zip.ok());
    EXPECT_EQ(zip.names()[0].size(), 1023u);
    // Only stored names are cut, to 1023 bytes; the name asked for keeps its 1500 and so finds
    // nothing.
    EXPECT_FALSE(zip.find(name));
    EXPECT_TRUE(zip.find(name.substr(0, 1023)));
}

TEST(Zip, OneBudgetForAllParts)
{
    std::string big(300000, 'z');
    BytesSource source(makeZip({{"a", big}, {"b", big}}));
    Zip zip(source, 400000);
    // Part a uses 300000 of the 400000 bytes, which leaves 100000 for b and nothing for a second
    // reading of a.
    EXPECT_EQ(readAll(zip, "a").size(), 300000u);
    EXPECT_EQ(readAll(zip, "b").size(), 100000u);
    EXPECT_EQ(readAll(zip, "a").size(), 0u);
}

TEST(Zip, BrokenArchivesDoNotOpen)
{
    std::string good = makeZip({{"a", "hello"}});
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no central directory", "PK\x03\x04" + std::string(100, '\0')},
        {"cut before the end record", good.substr(0, good.size() - 10)},
        {"too short", "PK\x03\x04"},
    };
    for (const Case& c : cases) {
        BytesSource source(c.bytes);
        Zip zip(source, 1 << 30);
        EXPECT_FALSE(zip.ok()) << c.what;
        EXPECT_FALSE(zip.find("a")) << c.what;
    }
}

TEST(Zip, DamagedEntryDataEndsThePart)
{
    // The directory at the end stays whole, so the archive opens and the damage shows only while
    // unpacking.
    std::string bytes = makeZip({{"a", std::string(100000, 'q') + std::string(100000, 'r')}});
    // Overwrite the middle of the deflate stream.
    for (std::size_t i = 60; i < 200 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xFF);
    BytesSource source(bytes);
    Zip zip(source, 1 << 30);
    ASSERT_TRUE(zip.ok());
    EXPECT_LT(readAll(zip, "a").size(), 200000u);
}

TEST(Zip, ZipBombStopsAtTheBudget)
{
    // 16 MiB of zeros deflate to about 16 KiB.
    BytesSource source(makeZip({{"bomb", std::string(16 << 20, '\0')}}));
    Zip zip(source, 1 << 20);
    // The part is cut exactly at the budget, not refused as a whole.
    EXPECT_EQ(readAll(zip, "bomb").size(), std::size_t(1) << 20);
}
