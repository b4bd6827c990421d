/*
 * Checks SystemTheme in two parts: static functions that work out accents, sizes and times from
 * their arguments, and static setters whose effect is seen through live instances and their
 * signals. The setters reach every live instance, and their values outlast a single test, so tests
 * that change the style or size set it back at the end. The last test follows the colours and
 * numbers that QML hands to natively drawn code, where several changes in one turn of the event
 * loop give one callback.
 */
#include "capture/uikit/system_theme.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using qx::SystemTheme;

TEST(SystemTheme, AccentFallsBackForGreyOrInvalidColours)
{
    EXPECT_EQ(SystemTheme::systemAccent(QColor()), QColor(0, 103, 192));
    // A saturation of 0.1 is too close to grey to serve as an accent, so the same blue answers as
    // for an invalid colour.
    EXPECT_EQ(SystemTheme::systemAccent(QColor::fromHsvF(0.5, 0.1, 0.8)), QColor(0, 103, 192));
    const QColor vivid = QColor::fromHsvF(0.0, 0.8, 0.7);
    EXPECT_EQ(SystemTheme::systemAccent(vivid), vivid);
}

// The contrast ratio of white on c, worked out here independently of the code under test. White
// has luminance 1, so the upper part is 1 + 0.05; on black the result is 1.05 / 0.05 = 21.
double contrastWithWhite(const QColor& c)
{
    const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double l = 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    return 1.05 / (l + 0.05);
}

TEST(SystemTheme, AccentFillDarkensUntilWhiteReads)
{
    const QColor deep(0, 103, 192); // already 4.5:1 under white
    EXPECT_EQ(SystemTheme::fillUnderWhite(deep, false), deep);
    const QColor pale(120, 200, 255);
    const QColor fill = SystemTheme::fillUnderWhite(pale, false);
    EXPECT_GE(contrastWithWhite(fill), 4.5);
    // An upper limit as well: about 8 % brighter, the fill must come out below 4.6. This catches a
    // fill that was darkened much further than needed.
    EXPECT_LT(contrastWithWhite(fill.lighter(108)), 4.6);
    EXPECT_LT(fill.lightness(), pale.lightness());
    // Dark mode starts from a lighter accent.
    EXPECT_GE(contrastWithWhite(SystemTheme::fillUnderWhite(deep, true)), 4.5);
}

TEST(SystemTheme, HeaderHeightAndHoverTime)
{
    EXPECT_EQ(SystemTheme::headerHeightFor(QStringLiteral("dense")), 44);
    EXPECT_EQ(SystemTheme::headerHeightFor(QStringLiteral("compact")), 56);
    EXPECT_EQ(SystemTheme::headerHeightFor(QStringLiteral("roomy")), 72);
    EXPECT_EQ(SystemTheme::headerHeightFor(QStringLiteral("standard")), 64);
    // Names are matched by exact case, so "Roomy" gets the standard 64 like any unknown name.
    EXPECT_EQ(SystemTheme::headerHeightFor(QStringLiteral("Roomy")), 64);
    // The time is held between 100 and 3000, and a missing value gives 400.
    EXPECT_EQ(SystemTheme::clampHoverTime(50), 100);
    EXPECT_EQ(SystemTheme::clampHoverTime(5000), 3000);
    EXPECT_EQ(SystemTheme::clampHoverTime(std::nullopt), 400);
}

TEST(SystemTheme, SettersClampCompareAndNotify)
{
    SystemTheme theme;
    QSignalSpy changed(&theme, &SystemTheme::changed);
    // Both numbers are limited to 0 to 100, and setting the pair gives one signal, not two.
    SystemTheme::setGlass(-5, 150);
    EXPECT_EQ(theme.glassTransparency(), 0);
    EXPECT_EQ(theme.glassClarity(), 100);
    EXPECT_EQ(changed.count(), 1);
    // Limited first and compared afterwards: -5 and 150 become the stored 0 and 100 again, so
    // nothing is signalled.
    SystemTheme::setGlass(-5, 150);
    EXPECT_EQ(changed.count(), 1);
    SystemTheme::setGlass(50, 50);

    // The capital letter makes this an unknown style, and the theme stays at "fluent".
    SystemTheme::setUiStyle(QStringLiteral("Brand"));
    EXPECT_EQ(theme.uiStyle(), QStringLiteral("fluent"));
    SystemTheme::setUiStyle(QStringLiteral("liquid"));
    EXPECT_EQ(theme.uiStyle(), QStringLiteral("liquid"));
    SystemTheme::setUiStyle(QStringLiteral("fluent"));

    QSignalSpy sized(&theme, &SystemTheme::uiSizeChanged);
    SystemTheme::setUiSize(QStringLiteral("roomy"));
    EXPECT_EQ(theme.headerHeight(), 72);
    // The same size again is no change; the count below covers both calls.
    SystemTheme::setUiSize(QStringLiteral("roomy"));
    EXPECT_EQ(sized.count(), 1);
    SystemTheme::setUiSize(QStringLiteral("standard"));
}

// When the newest goes (a second engine's), the older one stands again, and
// changes of the look reach every live one.
TEST(SystemTheme, TheNewestLiveInstanceIsTheProcessWideOne)
{
    auto first = std::make_unique<SystemTheme>();
    QSignalSpy firstSized(first.get(), &SystemTheme::uiSizeChanged);
    {
        SystemTheme second;
        EXPECT_EQ(SystemTheme::instance(), &second);
        QSignalSpy secondSized(&second, &SystemTheme::uiSizeChanged);
        // Only the second is instance() now, but the older one must signal the change too.
        SystemTheme::setUiSize(QStringLiteral("roomy"));
        EXPECT_EQ(firstSized.count(), 1);
        EXPECT_EQ(secondSized.count(), 1);
    }
    EXPECT_EQ(SystemTheme::instance(), first.get());
    first.reset();
    EXPECT_EQ(SystemTheme::instance(), nullptr);
    // Called with no instance alive: the setter has to work then as well, and the size is put back
    // for later tests.
    SystemTheme::setUiSize(QStringLiteral("standard"));
}

TEST(SystemTheme, MissingIconFontHasNoGlyphs)
{
    SystemTheme theme;
    // An empty string needs no glyph and counts as present even without the font.
    EXPECT_TRUE(theme.hasGlyph(QString()));
    // This desktop has no system icon font: private-use characters are never drawn in another font.
    EXPECT_FALSE(SystemTheme::iconFontInstalled());
    EXPECT_FALSE(theme.hasGlyph(QString(QChar(0xE711))));
    // Asked a second time, as an answer that was remembered must be the same as the first.
    EXPECT_FALSE(theme.hasGlyph(QString(QChar(0xE711))));
}

TEST(SystemTheme, LookMapReachesNativeDrawersOncePerTurn)
{
    SystemTheme theme;
    EXPECT_EQ(SystemTheme::lookColor("text", Qt::red), QColor(Qt::red));
    int runs = 0;
    QObject context;
    SystemTheme::onLookChange(&context, [&runs] { ++runs; });
    // Two maps in one turn, with the callback still waiting. It runs once, when events are
    // processed, and the second map is the one that stands.
    theme.setNativeLook({{QStringLiteral("text"), QStringLiteral("#112233")}});
    theme.setNativeLook({{QStringLiteral("text"), QColor(Qt::blue)}, {QStringLiteral("searchBoxRadius"), -1},
        {QStringLiteral("caret"), QStringLiteral("transparent")}, {QStringLiteral("bad"), QStringLiteral("nocolour")}});
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(SystemTheme::lookColor("text", Qt::red), QColor(Qt::blue));
    EXPECT_EQ(SystemTheme::lookColor("caret", Qt::red), QColor(Qt::transparent));
    // "nocolour" is not a colour name, so the caller's fallback is used, just as for a missing
    // key.
    EXPECT_EQ(SystemTheme::lookColor("bad", Qt::red), QColor(Qt::red));
    // A given -1 is a real value and must not be mistaken for a missing one, which would give 4.
    EXPECT_EQ(SystemTheme::lookReal("searchBoxRadius", 4), -1);
    EXPECT_EQ(SystemTheme::lookReal("missing", 4), 4);
    // An equal map is no change: the count stays at 1 even after the events have run.
    theme.setNativeLook({{QStringLiteral("text"), QColor(Qt::blue)}, {QStringLiteral("searchBoxRadius"), -1},
        {QStringLiteral("caret"), QStringLiteral("transparent")}, {QStringLiteral("bad"), QStringLiteral("nocolour")}});
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}
