// The kit's native menus in the looks the module's own Theme gives them, in
// every style, light and dark, and in the desktop's high contrast.
#include "quick_fixture.h"

#include "capture/uikit/kit_theme.h"
#include "capture/uikit/system_theme.h"
#include "capture/uikit/themed_menu.h"

#include "qx/platform/window_style.h"

#include <gtest/gtest.h>

using namespace qx::shell;

namespace {

// Puts a style and colour scheme in force for one scope. The settings are shared by the whole
// process, and the end of the scope sets fluent light rather than the values found before, so
// these scopes must not be nested.
struct Scheme {
    Scheme(const QString& style, bool dark)
    {
        qx::SystemTheme::setUiStyle(style);
        qx::SystemTheme::setDarkScheme(dark);
    }
    ~Scheme()
    {
        qx::SystemTheme::setUiStyle(QStringLiteral("fluent"));
        qx::SystemTheme::setDarkScheme(false);
    }
};

// A separator row as the menu draws it: the colour of its line and of the row around it.
std::pair<QColor, QColor> dividerAndBackground(const ThemedMenuLook& look)
{
    // A default MenuItem makes a separator row. At the scale used here its line crosses y 3, while
    // y 0 is still bare background.
    const ThemedRow separator = themedRow(MenuItem());
    const QImage row = drawItem(look, separator, measureItem(look, separator), {}, {});
    return {row.pixelColor(row.width() / 2, 3), row.pixelColor(row.width() / 2, 0)};
}

} // namespace

TEST(KitMenuLook, DividersAndFramesShowInEveryStyle)
{
    QuickFixture fixture;
    QString error;
    QObject* theme = qx::uikit::themeSingleton(fixture.engine(), &error);
    ASSERT_NE(theme, nullptr) << error.toStdString();
    // The looks below are read from this object, so a second one in the same engine could show
    // other colours.
    EXPECT_EQ(qx::uikit::themeSingleton(fixture.engine()), theme) << "one singleton an engine";
    for (const char* style : {"fluent", "brand", "liquid", "tactile"}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(style) + (dark ? " dark" : " light"));
            // The object needs a name: a temporary would put the settings back before the look is
            // read. It also has to come before themedMenuLook, which takes the theme's colours as
            // they are at that moment.
            const Scheme scheme(QString::fromLatin1(style), dark);
            const ThemedMenuLook look = themedMenuLook(theme, 1, std::nullopt, false);
            const auto [divider, background] = dividerAndBackground(look);
            EXPECT_EQ(background, look.background);
            // Dark menus keep at least the contrast light menus' dividers have.
            EXPECT_GE(contrastRatio(divider, background), dark ? 1.3 : 1.1);
            // The edge must be opaque, or its contrast would depend on what lies under the menu.
            EXPECT_EQ(look.edge.alpha(), 255);
            EXPECT_GE(contrastRatio(look.edge, look.background), 1.1);
        }
    }
}

TEST(KitMenuLook, HighContrastTakesTheDesktopsColoursWhateverTheStyle)
{
    QuickFixture fixture;
    QObject* theme = qx::uikit::themeSingleton(fixture.engine());
    ASSERT_NE(theme, nullptr);
    // Asked from the platform and not written down here, so the test holds for whichever colours
    // the desktop gives.
    const qx::platform::HighContrastColors system = qx::platform::highContrastColors();
    for (const char* style : {"fluent", "tactile"}) {
        SCOPED_TRACE(style);
        const Scheme scheme(QString::fromLatin1(style), true);
        // The last argument asks for high contrast. Two styles with the dark scheme on must then
        // give the same colours.
        const ThemedMenuLook look = themedMenuLook(theme, 1, std::nullopt, true);
        EXPECT_EQ(look.background.rgba(), system.window);
        EXPECT_EQ(look.text.rgba(), system.windowText);
        EXPECT_EQ(look.hover.rgba(), system.highlight);
        EXPECT_EQ(look.hoverText.rgba(), system.highlightText);
        EXPECT_EQ(look.edge, look.text);
        EXPECT_EQ(look.accent, look.text);
        // An invalid colour means that the highlighted row has no border of its own.
        EXPECT_FALSE(look.hoverBorder.isValid());
        const auto [divider, background] = dividerAndBackground(look);
        EXPECT_EQ(divider.rgba(), system.grayText);
        EXPECT_GE(contrastRatio(divider, background), 4.5);
        EXPECT_GE(contrastRatio(look.text, look.background), 7);
        EXPECT_GE(contrastRatio(look.hoverText, look.hover), 7);
    }
}
