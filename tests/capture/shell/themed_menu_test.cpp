/*
 * Checks the themed popup menu from its parts up to the whole. Menu entries become rows, a look is
 * worked out from a theme object or the palette, and rows are measured and drawn into images whose
 * pixels are sampled. Mnemonic handling is tested on a plain list of rows, without a window. The
 * last tests open real menus with input queued through FakeKeys beforehand, since the call that
 * shows a menu returns just when the choice is made, and they compare the returned id, with 0 for
 * a dismissed menu.
 */
#include "capture/settings/popup_menu.h"
#include "capture/uikit/themed_menu.h"

#include "qx/platform/window_style.h"

#include "fake_keys.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

using namespace qx::shell;

namespace {

// X keysyms for keys without a character. Printable Latin letters have keysyms equal to their
// character codes, which is why the tests can pass 'm' or 's' directly beside these.
constexpr xcb_keysym_t keyDown = 0xff54, keyReturn = 0xff0d, keyEscape = 0xff1b;

MenuItem item(int id, const QString& text, std::vector<MenuItem> children = {})
{
    MenuItem entry;
    entry.id = id;
    entry.text = text;
    entry.children = std::move(children);
    return entry;
}

// A menu of three entries: a title with its shortcut, a separator and a submenu of two.
std::vector<MenuItem> sampleMenu()
{
    // The ids are distinct and nonzero, so a result tells which entry was chosen and can't be
    // mistaken for the 0 of a dismissed menu. The default-constructed MenuItem in the middle
    // serves as the separator.
    return {item(1, QStringLiteral("&Open\tCtrl+O")), MenuItem(),
        item(2, QStringLiteral("&More"), {item(21, QStringLiteral("&First")), item(22, QStringLiteral("&Second"))})};
}

// Samples just the middle column, so for a horizontal line the count is its thickness in pixels.
// The match is exact and ignores alpha, because rgb() reports every colour as opaque.
int rowsOfColor(const QImage& image, const QColor& color)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += image.pixelColor(image.width() / 2, y).rgb() == color.rgb();
    return rows;
}

// Text edges are antialiased, so an exact match could miss thin strokes. The three channel
// differences are added and must stay below 40: (10, 10, 10) is 30 from black and counts, (20, 20,
// 20) is 60 away and does not.
bool hasColorNear(const QImage& image, const QColor& color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green())
                    + std::abs(c.blue() - color.blue())
                < 40)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(ThemedMenu, RowsTitlesShortcutsAndSeparators)
{
    const ThemedRow row = themedRow(item(1, QStringLiteral("Save && &Close\tCtrl+W")));
    // The title keeps its ampersands, since drawing and key handling still need the mnemonic. The
    // plain text drops the single "&", turns "&&" into one "&" and keeps the tab before the
    // shortcut.
    EXPECT_EQ(row.title, QStringLiteral("Save && &Close"));
    EXPECT_EQ(row.shortcut, QStringLiteral("Ctrl+W"));
    EXPECT_EQ(row.plainText, QStringLiteral("Save & Close\tCtrl+W"));
    EXPECT_FALSE(row.separator);
    EXPECT_TRUE(themedRow(MenuItem()).separator);
    // Either a text or children keeps an entry from being a separator. An id of 0 alone does not
    // make one, and the parent below has children but no text.
    EXPECT_FALSE(themedRow(item(0, QStringLiteral("Title"))).separator);
    MenuItem parent;
    parent.children = {item(3, QStringLiteral("x"))};
    EXPECT_FALSE(themedRow(parent).separator);
}

TEST(ThemedMenu, ContrastRule)
{
    // The ratio is (lighter + 0.05) / (darker + 0.05), so white on black gives 1.05 / 0.05 = 21
    // and equal colours give 1.
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(10, 20, 30), QColor(10, 20, 30)), 1.0, 1e-9);
    EXPECT_NEAR(relativeLuminance(QColor(128, 128, 128)), 0.2158605, 1e-6);

    // A bare QObject with dynamic properties is enough as a theme. Colours are given both as
    // strings and as QColor values, and both forms must be read.
    QObject theme;
    theme.setProperty("menuBackground", QStringLiteral("#202020"));
    theme.setProperty("menuHover", QColor(0x22, 0x22, 0x22));
    theme.setProperty("divider", QStringLiteral("#505050"));
    ThemedMenuLook look = themedMenuLook(&theme, 1, std::nullopt, false);
    EXPECT_EQ(look.background, QColor(0x20, 0x20, 0x20));
    // Too faint a hover gets a border in "controlBorder"; a theme without it gives none.
    EXPECT_FALSE(look.hoverBorder.isValid());
    EXPECT_EQ(look.divider, QColor(0x50, 0x50, 0x50));
    theme.setProperty("controlBorder", QStringLiteral("#ff0000"));
    EXPECT_EQ(themedMenuLook(&theme, 1, std::nullopt, false).hoverBorder, QColor(Qt::red));
    // White at alpha 40 over #202020 comes to about 67 per channel, a contrast near 1.65 against
    // the background. The opaque #222222 before it reached only about 1.02 and so needed the
    // border.
    theme.setProperty("menuHover", QColor(255, 255, 255, 40)); // blended over the background it shows
    EXPECT_FALSE(themedMenuLook(&theme, 1, std::nullopt, false).hoverBorder.isValid());
    EXPECT_FALSE(look.text.isValid()); // a theme object without the property gives no colour
}

TEST(ThemedMenu, LookFromThemeOrPalette)
{
    const QPalette palette = QGuiApplication::palette();
    const ThemedMenuLook plain = themedMenuLook(nullptr, 1, std::nullopt, false);
    EXPECT_EQ(plain.textFont.pixelSize(), 14);
    EXPECT_EQ(plain.captionFont.pixelSize(), 12);
    EXPECT_EQ(plain.itemHeight, 28);
    EXPECT_EQ(plain.captionHeight, 26);
    EXPECT_EQ(plain.sideInset, 4);
    EXPECT_EQ(plain.maxWidth, 360);
    // Compared with the running application's palette instead of fixed colours, so the test holds
    // on a desktop with any colour scheme.
    EXPECT_EQ(plain.background, palette.color(QPalette::Window));
    EXPECT_EQ(plain.subtext, plain.text);

    QObject theme;
    theme.setProperty("menuTextSize", 16);
    // A size of 0 is not usable and must fall back to the default caption size of 12, as expected
    // below.
    theme.setProperty("menuCaptionSize", 0);
    theme.setProperty("menuPadding", 20);
    theme.setProperty("text", QStringLiteral("#112233"));
    const ThemedMenuLook themed = themedMenuLook(&theme, 1.5, 500, false);
    // Look sizes stay in logical pixels: at scale 1.5 the height is 30, from the larger text, and
    // not multiplied. Scaling happens when rows are measured.
    EXPECT_EQ(themed.itemHeight, 30);
    EXPECT_EQ(themed.captionFont.pixelSize(), 12);
    EXPECT_EQ(themed.sideInset, 12);
    EXPECT_EQ(themed.itemRadius, 0);
    // The theme sets no hover text colour, so the ordinary "text" colour takes its place.
    EXPECT_EQ(themed.hoverText, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(themed.maxWidth, 301); // 500 / 1.5 - 32
    // 100 / 1 - 32 would leave 68, so the lower limit of 120 applies.
    EXPECT_EQ(themedMenuLook(&theme, 1, 100, false).maxWidth, 120);

    // High contrast: the desktop's colours (the kit's menu test holds them to the styles).
    const ThemedMenuLook contrast = themedMenuLook(&theme, 1, std::nullopt, true);
    // The same theme still has "text" set to #112233, so this also shows that high contrast
    // overrides the theme.
    EXPECT_EQ(contrast.text.rgba(), qx::platform::highContrastColors().windowText);
    EXPECT_EQ(contrast.accent, contrast.text);
    EXPECT_FALSE(contrast.hoverBorder.isValid());
}

TEST(ThemedMenu, MeasuringRows)
{
    ThemedMenuLook look = themedMenuLook(nullptr, 1, std::nullopt, false);
    EXPECT_EQ(measureItem(look, themedRow(MenuItem())).height(), 7);
    // The second argument makes the entry a spacer, which has no line and is one pixel lower than
    // a separator.
    EXPECT_EQ(measureItem(look, themedRow(MenuItem(), true)).height(), 6);
    const QSize shortRow = measureItem(look, themedRow(item(1, QStringLiteral("Ab"))));
    // Two letters are narrower than the least row width, so 208 is that minimum. The 200 letters
    // below run into the upper limit of 360 instead.
    EXPECT_EQ(shortRow, QSize(208, 28));
    const QString longTitle(200, QLatin1Char('W'));
    EXPECT_EQ(measureItem(look, themedRow(item(1, longTitle))).width(), 360);
    MenuItem caption = item(1, QStringLiteral("Ab"));
    caption.alternateStyle = true;
    EXPECT_EQ(measureItem(look, themedRow(caption)).height(), 26);

    // A title near the limit: a shortcut and a check mark widen the row.
    const QString middle(12, QLatin1Char('W'));
    const int bare = measureItem(look, themedRow(item(1, middle))).width();
    MenuItem marked = item(1, middle + QStringLiteral("\tCtrl+K"));
    marked.checked = true;
    // Text widths depend on the installed font, so the test sets a lower bound rather than an
    // exact width.
    EXPECT_GT(measureItem(look, themedRow(marked)).width(), bare + 18 + 20);

    look.scale = 1.5;
    // Measured sizes are device pixels: 7 * 1.5 = 10.5 rounds up to 11, and 208 by 28 becomes 312
    // by 42.
    EXPECT_EQ(measureItem(look, themedRow(MenuItem())).height(), 11);
    EXPECT_EQ(measureItem(look, themedRow(item(1, QStringLiteral("Ab")))), QSize(312, 42));
}

TEST(ThemedMenu, DrawingRows)
{
    QObject theme;
    theme.setProperty("menuBackground", QStringLiteral("#ffffff"));
    theme.setProperty("menuHover", QStringLiteral("#0000ff"));
    theme.setProperty("text", QStringLiteral("#000000"));
    theme.setProperty("faint", QStringLiteral("#00c000"));
    theme.setProperty("divider", QStringLiteral("#ff0000"));
    theme.setProperty("menuPadding", 4);
    // The fractional scale matters here: a divider scaled along with the row would no longer cover
    // exactly one pixel row.
    for (double scale : {1.0, 1.5}) {
        ThemedMenuLook look = themedMenuLook(&theme, scale, std::nullopt, false);
        const ThemedRow separator = themedRow(MenuItem());
        const QImage line = drawItem(look, separator, measureItem(look, separator), {}, {});
        EXPECT_EQ(rowsOfColor(line, Qt::red), 1) << scale; // one device pixel thick
        const ThemedRow spacer = themedRow(MenuItem(), true);
        EXPECT_EQ(rowsOfColor(drawItem(look, spacer, measureItem(look, spacer), {}, {}), Qt::red), 0);
    }

    const ThemedMenuLook look = themedMenuLook(&theme, 1, std::nullopt, false);
    const ThemedRow row = themedRow(item(1, QStringLiteral("Open")));
    const QSize size = measureItem(look, row);
    const QImage hovered = drawItem(look, row, size, {.selected = true}, {});
    // With a side inset of 4, x = 6 lies inside the highlight but left of the title, so the fill
    // is sampled and not a glyph. x = 1 lies outside the highlight.
    EXPECT_EQ(hovered.pixelColor(6, size.height() / 2).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(hovered.pixelColor(1, size.height() / 2).rgb(), QColor(Qt::white).rgb()); // the side inset
    const QImage plain = drawItem(look, row, size, {}, {});
    EXPECT_EQ(plain.pixelColor(6, size.height() / 2).rgb(), QColor(Qt::white).rgb());
    EXPECT_TRUE(hasColorNear(plain, Qt::black));

    // A disabled row is drawn faint and never highlighted.
    MenuItem off = item(2, QStringLiteral("Delete"));
    off.enabled = false;
    // Both flags are set on purpose: disabled has to win over selected.
    const QImage disabled = drawItem(look, themedRow(off), size, {.selected = true, .disabled = true}, {});
    EXPECT_EQ(disabled.pixelColor(6, size.height() / 2).rgb(), QColor(Qt::white).rgb());
    EXPECT_TRUE(hasColorNear(disabled, QColor(0, 0xc0, 0)));
    // The faint green is 192 away from black by the helper's measure, and blending it with white
    // only moves it further, so a match would mean the normal text colour was used.
    EXPECT_FALSE(hasColorNear(disabled, Qt::black));

    // Glyphs come from the lookup; the check mark is asked for by its native character.
    QStringList asked;
    // Records each request and always returns a drawable glyph, so the row carries on to its next
    // one.
    const GlyphLookup glyphs = [&asked](const QString& icon) {
        asked << icon;
        return MenuGlyph{QStringLiteral("x"), QGuiApplication::font().family(), true};
    };
    MenuItem checked = item(3, QStringLiteral("Keep"), {item(4, QStringLiteral("a"))});
    checked.checked = true;
    checked.icon = QStringLiteral("ph:push-pin");
    drawItem(look, themedRow(checked), size, {}, glyphs);
    // The list comparison also fixes the order: the entry's own icon, the check mark, then the
    // glyph for an entry with children.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("ph:push-pin"), QString(QChar(0xE73E)), QString(QChar(0xE76C))}));
}

TEST(ThemedMenu, MnemonicKeys)
{
    MenuItem disabled = item(5, QStringLiteral("&Delete"));
    disabled.enabled = false;
    // Expected row numbers index this list, spacer and separator included: Copy is 1, Close 2,
    // Save 3, "&&Amp" 5, Delete 6 and "e&Xit" 7. The level below holds pointers into it, so it
    // must outlive them and not be resized.
    const std::vector<ThemedRow> rows{themedRow(MenuItem(), true), themedRow(item(1, QStringLiteral("&Copy"))),
        themedRow(item(2, QStringLiteral("&Close"))), themedRow(item(3, QStringLiteral("Save\tCtrl+S"))),
        themedRow(MenuItem()), themedRow(item(4, QStringLiteral("&&Amp"))), themedRow(disabled),
        themedRow(item(6, QStringLiteral("e&Xit")))};
    std::vector<const ThemedRow*> level;
    for (const ThemedRow& row : rows)
        level.push_back(&row);
    using Kind = qx::platform::PopupCharAnswer::Kind;
    // A current of -1 means no row is selected yet, and an ignored key answers with row -1. The
    // last case shows that the first character counts only for a title without a mnemonic: "e&Xit"
    // answers to x, not e.
    struct Case {
        int current;
        QChar typed;
        Kind kind;
        int row;
    } cases[] = {
        {-1, QLatin1Char('c'), Kind::Select, 1}, // two rows share C: the next one is selected
        {1, QLatin1Char('C'), Kind::Select, 2},
        {2, QLatin1Char('c'), Kind::Select, 1}, // wrapping round
        {-1, QLatin1Char('s'), Kind::Execute, 3}, // no mnemonic: the first character
        {-1, QLatin1Char('&'), Kind::Execute, 5}, // "&&" is a literal "&"
        {-1, QLatin1Char('d'), Kind::Ignore, -1}, // disabled rows take no keys
        {-1, QLatin1Char('x'), Kind::Execute, 7},
        {-1, QLatin1Char('e'), Kind::Ignore, -1},
    };
    for (const Case& c : cases) {
        const auto answer = menuChar(level, c.current, c.typed);
        EXPECT_EQ(answer.kind, c.kind) << c.typed.toLatin1() << " from " << c.current;
        EXPECT_EQ(answer.row, c.row) << c.typed.toLatin1() << " from " << c.current;
    }
}

TEST(ThemedMenu, ReturnsTheIdChosenWithKeys)
{
    const QPoint at(200, 200);
    // Queued before the call because showing the menu blocks until it closes. 'm' opens the
    // submenu and 's' then runs its second entry.
    FakeKeys::whenPopupShown({'m', 's'});
    EXPECT_EQ(showThemedMenu(nullptr, sampleMenu(), at, nullptr, {}), 22);
    FakeKeys::whenPopupShown({keyDown, keyReturn});
    EXPECT_EQ(showThemedMenu(nullptr, sampleMenu(), at, nullptr, {}), 1);
    // The second Down passes over the separator to the submenu's entry. Right opens it with its
    // first entry selected, so one more Down reaches 22.
    FakeKeys::whenPopupShown({keyDown, keyDown, 0xff53 /* Right */, keyDown, keyReturn});
    EXPECT_EQ(showThemedMenu(nullptr, sampleMenu(), at, nullptr, {}), 22);
    // One Escape closes just the submenu, and the second dismisses the menu itself.
    FakeKeys::whenPopupShown({'m', keyEscape, keyEscape});
    EXPECT_EQ(showThemedMenu(nullptr, sampleMenu(), at, nullptr, {}), 0);
    // No keys are queued here: an empty menu has to return 0 at once instead of waiting for input.
    EXPECT_EQ(showThemedMenu(nullptr, {}, at, nullptr, {}), 0);
}

TEST(ThemedMenu, ClicksChooseRowsAndDismissOutside)
{
    // The top spacer row is 6 pixels, the first row 28: its middle is 20 pixels down.
    FakeKeys::whenPopupShown([](FakeKeys& mouse) { mouse.click(260, 220); });
    EXPECT_EQ(showThemedMenu(nullptr, sampleMenu(), QPoint(200, 200), nullptr, {}), 1);
    FakeKeys::whenPopupShown([](FakeKeys& mouse) { mouse.click(1500, 900); });
    EXPECT_EQ(showThemedMenu(nullptr, sampleMenu(), QPoint(200, 200), nullptr, {}), 0);
}

TEST(PopupMenu, PlainMenuReturnsTheIdChosenWithKeys)
{
    FakeKeys::whenPopupShown({'m', 'f'});
    EXPECT_EQ(popupMenu(nullptr, sampleMenu(), QPoint(1900, 1060)), 21);
    FakeKeys::whenPopupShown({'o'});
    // 'o' belongs to a single entry, so it is chosen without Return.
    EXPECT_EQ(popupMenu(nullptr, sampleMenu(), QPoint(10, 10)), 1);
    FakeKeys::whenPopupShown({keyEscape});
    EXPECT_EQ(popupMenu(nullptr, sampleMenu(), QPoint(10, 10)), 0);
}
