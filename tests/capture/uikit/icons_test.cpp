/*
 * Checks the lookup from icon names and icon references to glyphs in two icon font families.
 * phosphorCode finds a name's code point, and glyphFor turns a reference into a family and a
 * one-character text. A reference is either a prefixed name or a single character with a row in a
 * second, smaller table. The last test walks a range of code points to tie glyphFor back to that
 * table's row count.
 */
#include "capture/uikit/phosphor_icons.h"

#include <gtest/gtest.h>

using namespace qx::icons;

TEST(PhosphorIcons, TableIsTheFontsMapSortedByName)
{
    EXPECT_EQ(phosphorRowCount(), 1530);
    EXPECT_EQ(nativeRowCount(), 116);
    EXPECT_EQ(phosphorCode("acorn")->code, 0xEB9Au);
    EXPECT_EQ(phosphorCode("activity")->code, 0xE000u);
    EXPECT_EQ(phosphorCode("address-book")->code, 0xE6F8u);
    EXPECT_EQ(phosphorCode("yarn")->code, 0xED9Au);
    EXPECT_EQ(phosphorCode("youtube-logo")->code, 0xE4FCu);
    // Two names may share one glyph; each is found by itself and gives the same code.
    EXPECT_EQ(phosphorCode("folder")->code, phosphorCode("folder-notch")->code);
    EXPECT_EQ(phosphorCode("infinity")->code, phosphorCode("lemniscate")->code);
    // Matching is exact: another case, an empty name, a prefix of longer names and a name past the
    // end of the alphabet all find nothing.
    EXPECT_FALSE(phosphorCode("Folder"));
    EXPECT_FALSE(phosphorCode(""));
    EXPECT_FALSE(phosphorCode("folder-"));
    EXPECT_FALSE(phosphorCode("zzz"));
}

TEST(PhosphorIcons, FontsLoadUnderTheirFamilies)
{
    EXPECT_EQ(regularFamily(), QStringLiteral("Phosphor"));
    EXPECT_EQ(fillFamily(), QStringLiteral("Phosphor-Fill"));
}

TEST(PhosphorIcons, References)
{
    struct Case {
        QString reference;
        bool found;
        QString family;
        char32_t code;
    };
    // Both families use the same code points, so push-pin differs only by family between 0xE841
    // and 0xE718. The character 0xE000 is refused although it is the code of "activity", because a
    // lone character is looked up in the native table and not taken as a Phosphor code.
    const Case cases[] = {
        {QStringLiteral("ph:folder"), true, QStringLiteral("Phosphor"), 0xE24A},
        {QStringLiteral("ph:folder-notch"), true, QStringLiteral("Phosphor"), 0xE24A},
        {QStringLiteral("ph-fill:push-pin"), true, QStringLiteral("Phosphor-Fill"), phosphorCode("push-pin")->code},
        {QString(QChar(0xE841)), true, QStringLiteral("Phosphor-Fill"), phosphorCode("push-pin")->code},
        {QString(QChar(0xE718)), true, QStringLiteral("Phosphor"), phosphorCode("push-pin")->code},
        {QString(QChar(0xE16E)), true, QStringLiteral("Phosphor-Fill"), phosphorCode("funnel")->code},
        {QString(QChar(0xF012)), true, QStringLiteral("Phosphor"), phosphorCode("file-zip")->code},
        {QString(QChar(0xE8BB)), true, QStringLiteral("Phosphor"), phosphorCode("x")->code},
        {QStringLiteral("ph:Folder"), false, {}, 0},
        {QStringLiteral("ph:"), false, {}, 0},
        {QString(QChar(0xE000)), false, {}, 0},
        {QStringLiteral("ab"), false, {}, 0},
        {QStringLiteral("folder"), false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference.toStdString());
        const Glyph glyph = glyphFor(c.reference);
        EXPECT_EQ(glyph.found, c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(glyph.family, c.family);
        EXPECT_EQ(glyph.text, QString::fromUcs4(&c.code, 1));
    }
}

TEST(PhosphorIcons, EveryNativeRowNamesAnIcon)
{
    for (char16_t code = 0xE000; code < 0xF100; ++code) {
        const Glyph glyph = glyphFor(QString(QChar(code)));
        if (glyph.found) {
            EXPECT_FALSE(glyph.text.isEmpty());
        }
    }
    int found = 0;
    for (char16_t code = 0xE000; code < 0xF100; ++code)
        found += glyphFor(QString(QChar(code))).found ? 1 : 0;
    // Each code point counts once, so a duplicate row, a row outside the range or a row naming an
    // unknown icon would leave this sum below the row count.
    EXPECT_EQ(found, nativeRowCount());
}
