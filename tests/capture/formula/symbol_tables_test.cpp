/*
 * Looks up known LaTeX names in the symbol, accent, font and spacing tables and checks what comes
 * back. The pointer lookups answer an unknown name with null, while the classifying functions fall
 * back to a default, and the tests pin both habits. The lookups depend on nothing but the name
 * passed in, so the tests can run in any order.
 */
#include "capture/formula/symbol_tables.h"

#include <gtest/gtest.h>

using namespace qx::capture::latex;

TEST(SymbolTables, HoldEveryRowOnce)
{
    // These totals have to move along with the tables whenever a row is added or removed.
    EXPECT_EQ(commandTableSize(), 301);
    EXPECT_EQ(characterTableSize(), 16);
}

TEST(SymbolTables, LookUpCommandsByNameAndCharactersWhole)
{
    // Pointers are asserted before their fields are read, since a null one would crash the run
    // instead of failing the test.
    ASSERT_NE(symbol(u"\\alpha"), nullptr);
    EXPECT_EQ(symbol(u"\\alpha")->text, u"\u03B1");
    EXPECT_EQ(symbol(u"\\alpha")->typst, u"alpha");
    ASSERT_NE(symbol(u"+"), nullptr);
    // The backslash is part of the key: \alpha is found and alpha is not, + is found and \+ is
    // not, and \| has a row although | has none.
    EXPECT_EQ(symbol(u"alpha"), nullptr);
    EXPECT_EQ(symbol(u"\\+"), nullptr);
    EXPECT_EQ(symbol(u"\\"), nullptr);
    EXPECT_EQ(symbol(u"|"), nullptr);

    ASSERT_NE(symbol(u"-"), nullptr);
    EXPECT_EQ(symbol(u"-")->text, u"\u2212");
    EXPECT_EQ(symbol(u"-")->symbolClass, SymbolClass::Binary);
    EXPECT_EQ(symbol(u"!")->symbolClass, SymbolClass::Close);
    EXPECT_EQ(symbol(u"?")->symbolClass, SymbolClass::Close);
    EXPECT_EQ(symbol(u"\\|")->text, u"\u2016");
    EXPECT_EQ(symbol(u"\\bmod")->text, u"mod");
    EXPECT_EQ(symbol(u"\\$")->typst, u"\\$");
    EXPECT_EQ(symbol(u"\\copyright")->text, u"\u00A9");
    EXPECT_EQ(symbol(u"\\prod")->typst, u"product");
    // An empty typst field means the row has no Typst name; the Typst writer then puts out the
    // character itself, as its own test for \partial shows.
    EXPECT_TRUE(symbol(u"\\partial")->typst.isEmpty());
}

TEST(SymbolTables, ClassifyFunctionsAndOperators)
{
    EXPECT_EQ(symbolClass(u"\\sin"), SymbolClass::Function);
    EXPECT_EQ(symbolClass(u"\\lim"), SymbolClass::LimitFunction);
    EXPECT_EQ(symbolClass(u"\\Pr"), SymbolClass::LimitFunction);
    EXPECT_EQ(symbolClass(u"\\sum"), SymbolClass::LargeOperator);
    // Names without a row count as Ordinary, so callers need no check of their own.
    EXPECT_EQ(symbolClass(u"\\foo"), SymbolClass::Ordinary);
    EXPECT_EQ(symbolClass(u"sin"), SymbolClass::Ordinary);
    EXPECT_EQ(symbolClass(u"|"), SymbolClass::Ordinary);

    EXPECT_TRUE(takesLimits(u"\\max"));
    EXPECT_TRUE(takesLimits(u"\\int"));
    EXPECT_FALSE(takesLimits(u"\\sin"));

    // isFunctionName() wants the bare name and refuses the backslash, whereas isIntegral() below
    // accepts both spellings.
    EXPECT_TRUE(isFunctionName(u"hom"));
    EXPECT_TRUE(isFunctionName(u"gcd"));
    EXPECT_FALSE(isFunctionName(u"\\sin"));

    EXPECT_TRUE(isIntegral(u"\\iint"));
    EXPECT_TRUE(isIntegral(u"oint"));
    EXPECT_FALSE(isIntegral(u"\\sum"));
}

TEST(SymbolTables, GiveSpacingWidths)
{
    // Widths are in em. Zero is a real answer, given for the negative space, so "not a space" has
    // to be -1 and callers must test for a negative value, not for zero.
    EXPECT_EQ(spaceWidth(u"\\!"), 0);
    EXPECT_EQ(spaceWidth(u"\\negthickspace"), 0);
    EXPECT_EQ(spaceWidth(u"\\quad"), 1);
    EXPECT_EQ(spaceWidth(u"\\qquad"), 2);
    EXPECT_DOUBLE_EQ(spaceWidth(u"~"), 1.0 / 3);
    EXPECT_DOUBLE_EQ(spaceWidth(u"\\ "), 1.0 / 3);
    EXPECT_DOUBLE_EQ(spaceWidth(u"\\,"), 1.0 / 6);
    EXPECT_DOUBLE_EQ(spaceWidth(u"\\;"), 5.0 / 18);
    EXPECT_EQ(spaceWidth(u"\\alpha"), -1);
    EXPECT_EQ(spaceWidth(u"x"), -1);
    EXPECT_EQ(spaceWidth(u","), -1);
}

TEST(SymbolTables, KnowAccentsAndFonts)
{
    ASSERT_NE(accent(u"\\widehat"), nullptr);
    EXPECT_TRUE(accent(u"\\widehat")->wide);
    EXPECT_FALSE(accent(u"\\widehat")->under);
    EXPECT_TRUE(accent(u"\\underbrace")->under);
    EXPECT_TRUE(accent(u"\\underbrace")->wide);
    EXPECT_TRUE(accent(u"\\underrightarrow")->typst.isEmpty());
    EXPECT_EQ(accent(u"\\ddot")->typst, u"dot.double");
    EXPECT_EQ(accent(u"\\alpha"), nullptr);

    ASSERT_NE(fontStyle(u"\\mathbb"), nullptr);
    EXPECT_EQ(fontStyle(u"\\mathbb")->mathvariant, u"double-struck");
    EXPECT_EQ(fontStyle(u"\\boldsymbol")->typst, u"bold");
    EXPECT_EQ(fontStyle(u"\\text"), nullptr);
}
