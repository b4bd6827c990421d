/*
 * Shows a list of menu items as a popup drawn in the colours, fonts and sizes of a QML theme
 * object. showThemedMenu finds the screen's scale, resolves one ThemedMenuLook and passes the
 * popup a ThemedLook, which calls back into measureItem, drawItem and menuChar for the rows.
 * Colours come from the application palette without a theme, and from the system when high
 * contrast is on. Layout is worked out in logical pixels; the look's scale turns it into device
 * pixels at the end. The popup entries point into rows owned by the ThemedLook, so it has to
 * outlive the popup call.
 */
#include "capture/uikit/themed_menu.h"

#include "capture/uikit/phosphor_icons.h"

#include "qx/platform/window_style.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <deque>

namespace qx::shell {

namespace {

constexpr QChar checkIcon(0xE73E);
constexpr QChar submenuIcon(0xE76C);

// Undoes the sRGB curve for one channel in 0 to 1: a straight line at the dark end, a power above
// it. 0.5 becomes about 0.214.
double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Mixes by the top colour's alpha and returns an opaque colour; the base's own alpha is ignored.
// White at alpha 0.1 over black gives 0.1 in each channel.
QColor blendOver(const QColor& top, const QColor& base)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(base.redF() * (1 - a) + top.redF() * a),
        float(base.greenF() * (1 - a) + top.greenF() * a), float(base.blueF() * (1 - a) + top.blueF() * a));
}

// The fallback stands in only for a missing theme object. A theme without the property gives an
// invalid variant, which converts to 0, so a caller that can't use 0 has to catch it.
double number(const QObject* theme, const char* name, double fallback)
{
    if (!theme)
        return fallback;
    return theme->property(name).toDouble();
}

// measureItem and drawItem both take the font from here, so the measured width matches the drawn
// text. The weight is set in both cases, so one carried by the look's font has no effect.
QFont rowFont(const ThemedMenuLook& look, const ThemedRow& row)
{
    QFont font = row.item.alternateStyle ? look.captionFont : look.textFont;
    font.setWeight(row.item.isDefault ? QFont::Bold : QFont::Normal);
    return font;
}

// The room kept at the right for a check mark or submenu arrow. measureItem adds it and drawItem
// takes it off again, so the two must go on sharing this value.
int markPart(const ThemedRow& row)
{
    return row.item.checked || !row.item.children.empty() ? 18 : 0;
}

// Draws nothing for an empty lookup or an unknown icon. Otherwise it leaves its own font and pen
// on the painter, so text drawn afterwards must set both again.
void drawGlyph(
    QPainter& painter, const GlyphLookup& glyphs, const QString& icon, const QRectF& box, const QColor& color)
{
    if (!glyphs)
        return;
    const MenuGlyph glyph = glyphs(icon);
    if (!glyph.found)
        return;
    QFont font(glyph.family);
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, glyph.text);
}

// The theme's look for the menu rows, and its rows for the popup.
class ThemedLook final : public platform::PopupLook {
public:
    // Only references are kept: the look and the glyph lookup must outlive this object.
    ThemedLook(const ThemedMenuLook& look, const GlyphLookup& glyphs)
        : look_(look)
        , glyphs_(glyphs)
    {
    }

    QColor background() const override { return look_.background; }
    QColor edge() const override { return look_.edge; }
    QSize measure(const platform::PopupEntry& row) const override { return measureItem(look_, record(row)); }
    QImage draw(const platform::PopupEntry& row, QSize size, platform::PopupRowState state) const override
    {
        return drawItem(look_, record(row), size, state, glyphs_);
    }
    platform::PopupCharAnswer typed(
        const std::vector<platform::PopupEntry>& rows, int current, QChar character) const override
    {
        // One record for each entry, in the same order, so that `current` means the same row in
        // both lists.
        std::vector<const ThemedRow*> records;
        for (const platform::PopupEntry& row : rows)
            records.push_back(static_cast<const ThemedRow*>(row.data));
        return menuChar(records, current, character);
    }

    // Builds one level and, by recursion, its submenus. The spacers take the first and last place,
    // so item 0 of a level is row 1. An item without children gets an empty list rather than
    // build() of nothing, which would return two spacers and so a submenu with no items.
    std::vector<platform::PopupEntry> build(const std::vector<MenuItem>& items)
    {
        std::vector<platform::PopupEntry> entries;
        entries.push_back(entry(themedRow(MenuItem(), true), {}));
        for (const MenuItem& item : items)
            entries.push_back(
                entry(themedRow(item), item.children.empty() ? decltype(entries)() : build(item.children)));
        entries.push_back(entry(themedRow(MenuItem(), true), {}));
        return entries;
    }

private:
    // Valid only for entries made by entry(), which points data at a ThemedRow.
    static const ThemedRow& record(const platform::PopupEntry& row) { return *static_cast<const ThemedRow*>(row.data); }

    platform::PopupEntry entry(ThemedRow row, std::vector<platform::PopupEntry> children)
    {
        // Appending to a deque leaves its existing elements where they are, so the addresses kept
        // in data hold while further rows and levels are added. A vector could move them.
        const ThemedRow& kept = records_.emplace_back(std::move(row));
        platform::PopupEntry entry;
        entry.id = kept.item.id;
        entry.text = kept.item.text;
        entry.checked = kept.item.checked;
        entry.enabled = kept.item.enabled && !kept.separator;
        entry.isDefault = kept.item.isDefault;
        entry.separator = kept.separator;
        entry.spacer = kept.spacer;
        entry.children = std::move(children);
        entry.data = &kept;
        return entry;
    }

    const ThemedMenuLook& look_;
    const GlyphLookup& glyphs_;
    std::deque<ThemedRow> records_;
};

} // namespace

MenuGlyph kitMenuGlyph(const QString& icon)
{
    const icons::Glyph glyph = icons::glyphFor(icon);
    return {glyph.text, glyph.family, glyph.found};
}

ThemedRow themedRow(const MenuItem& item, bool spacer)
{
    ThemedRow row;
    row.item = item;
    // "Close\tAlt+F4" gives the title "Close" and the shortcut "Alt+F4"; any further TAB stays in
    // the shortcut. plainText is made from the whole text, so menuChar has to cut it at the TAB
    // again.
    row.title = item.text.section(QLatin1Char('\t'), 0, 0);
    row.shortcut = item.text.section(QLatin1Char('\t'), 1);
    row.plainText = platform::withoutMnemonics(item.text);
    row.separator = item.isSeparator();
    row.spacer = spacer;
    return row;
}

double relativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    // The lighter colour goes on top, so the order of the arguments doesn't matter. The result
    // runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor themeColor(const QObject* theme, const char* name, const QColor& fallback)
{
    if (!theme)
        return fallback;
    const QVariant value = theme->property(name);
    // A colour comes back unchanged, anything else (a colour name, "#rrggbb") is converted.
    return value.isValid() ? value.value<QColor>() : QColor();
}

ThemedMenuLook themedMenuLook(const QObject* theme, double scale, std::optional<int> workAreaWidth, bool highContrast)
{
    const QPalette palette = QGuiApplication::palette();
    ThemedMenuLook look;
    look.background = themeColor(theme, "menuBackground", palette.color(QPalette::Window));
    look.hover = themeColor(theme, "menuHover", palette.color(QPalette::Highlight));
    look.text = themeColor(theme, "text", palette.color(QPalette::WindowText));
    look.subtext = themeColor(theme, "subtext", look.text);
    look.faint = themeColor(theme, "faint", palette.color(QPalette::Disabled, QPalette::WindowText));
    look.divider = themeColor(theme, "divider", palette.color(QPalette::Mid));
    // The invalid fallback lets the divider chosen above stand, both without a theme and with one
    // that lacks this property.
    if (const QColor menuDivider = themeColor(theme, "menuDivider", QColor()); menuDivider.isValid())
        look.divider = menuDivider;
    const QColor edge = themeColor(theme, "menuEdge", palette.color(QPalette::Mid));
    // Needs the background set above, since the frame is blended over it to become opaque.
    look.edge = edge.isValid() ? blendOver(edge, look.background) : look.divider;
    look.accent = themeColor(theme, "accent", palette.color(QPalette::Highlight));
    look.hoverText = look.text;

    double textSize = number(theme, "menuTextSize", 14);
    double captionSize = number(theme, "menuCaptionSize", 12);
    // Catches the 0 that number() returns for a property the theme lacks.
    if (textSize < 1)
        textSize = 14;
    if (captionSize < 1)
        captionSize = 12;
    look.textFont = QGuiApplication::font();
    look.textFont.setPixelSize(int(std::lround(textSize)));
    look.captionFont = QGuiApplication::font();
    look.captionFont.setPixelSize(int(std::lround(captionSize)));
    look.itemRadius = number(theme, "menuItemRadius", 0);
    look.sideInset = std::clamp(number(theme, "menuPadding", 4), 0.0, 12.0);
    // Reads the pixel size set just above; a font sized in points would report -1. Text of 14
    // gives 28, text of 16 gives 30.
    look.itemHeight = std::max(look.textFont.pixelSize() + 14, 28);
    look.captionHeight = std::max(look.captionFont.pixelSize() + 12, 26);

    // Compares the hover as it will appear, blended over the background. Equal colours give a
    // ratio of 1.0, below the limit, and the row gets an outline.
    if (contrastRatio(blendOver(look.hover, look.background), look.background) < 1.06)
        look.hoverBorder = themeColor(theme, "controlBorder", look.divider);
    look.scale = scale > 0 ? scale : 1.0;
    // Physical pixels become logical ones, less 32, held between 120 and 360. A 400 pixel area at
    // scale 2 gives 168; 1920 at 1.5 gives 1248, cut to 360.
    if (workAreaWidth)
        look.maxWidth = std::max(120, std::min(360, int(*workAreaWidth / look.scale - 32)));

    look.highContrast = highContrast;
    // Comes last so that it replaces the theme's colours; fonts and sizes stay the theme's. The
    // outline is cleared because it was judged against colours no longer in use.
    if (highContrast) {
        const platform::HighContrastColors system = platform::highContrastColors();
        look.background = QColor::fromRgba(system.window);
        look.hover = QColor::fromRgba(system.highlight);
        look.text = look.subtext = look.edge = QColor::fromRgba(system.windowText);
        look.hoverText = QColor::fromRgba(system.highlightText);
        look.divider = look.faint = QColor::fromRgba(system.grayText);
        look.accent = look.text;
        look.hoverBorder = QColor();
    }
    return look;
}

QSize measureItem(const ThemedMenuLook& look, const ThemedRow& row)
{
    const QFontMetricsF rowMetrics(rowFont(look, row));
    const double shortcut
        = row.shortcut.isEmpty() ? 0 : QFontMetricsF(look.captionFont).horizontalAdvance(row.shortcut) + 20;
    // 36 on the left for the icon column, 12 on the right, and 20 between title and shortcut. A
    // title of 100 with a shortcut of 40 gives 100 + 36 + 60 + 12 = 208. The lower bound is capped
    // by maxWidth because std::clamp needs its bounds in order.
    const double width = std::clamp(rowMetrics.horizontalAdvance(row.title) + 36 + shortcut + markPart(row) + 12,
        double(std::min(208, look.maxWidth)), double(look.maxWidth));
    const int height = row.spacer ? 6
        : row.separator           ? 7
        : row.item.alternateStyle ? look.captionHeight
                                  : look.itemHeight;
    return QSize(int(std::ceil(width * look.scale)), int(std::lround(height * look.scale)));
}

QImage drawItem(const ThemedMenuLook& look, const ThemedRow& row, QSize size, platform::PopupRowState state,
    const GlyphLookup& glyphs)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The picture is sized in device pixels; this ratio lets the painter work in logical ones,
    // hence w and h below.
    image.setDevicePixelRatio(look.scale);
    image.fill(look.background);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const double w = size.width() / look.scale, h = size.height() / look.scale;
    const double pixel = 1 / look.scale;
    // At scale 1.5 a separator is 11 device pixels high: h / 2 floors to 3, and 3 * 1.5 = 4.5
    // floors to device row 4. A spacer keeps the bare background.
    if (row.separator) {
        // One device pixel, on the device grid.
        if (!row.spacer)
            painter.fillRect(
                QRectF(8, std::floor(std::floor(h / 2) * look.scale) / look.scale, w - 16, pixel), look.divider);
        return image;
    }

    const bool enabled = row.item.enabled && !state.disabled;
    const bool hovered = state.selected && enabled;
    QColor textColor = row.item.alternateStyle ? look.subtext : enabled ? look.text : look.faint;
    if (hovered) {
        const QRectF box(look.sideInset, 0, w - 2 * look.sideInset, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.hover);
        painter.drawRoundedRect(box, look.itemRadius, look.itemRadius);
        // The outline is moved in by half a device pixel, as a pen straddles its path; the whole
        // stroke then falls inside the filled box.
        if (look.hoverBorder.isValid()) {
            QPen pen(look.hoverBorder, pixel, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const double radius = std::max(0.0, look.itemRadius - pixel / 2);
            painter.drawRoundedRect(box.adjusted(pixel / 2, pixel / 2, -pixel / 2, -pixel / 2), radius, radius);
        }
        textColor = look.hoverText;
    }
    // In high contrast the accent equals the window text colour, which is not meant to lie on the
    // highlight.
    const QColor markColor = hovered && look.highContrast ? look.hoverText : look.accent;
    const QColor iconColor = row.item.isDefault ? look.accent : textColor;

    if (!row.item.icon.isEmpty())
        drawGlyph(painter, glyphs, row.item.icon, QRectF(10, 0, 18, h), iconColor);

    const int marks = markPart(row);
    const double shortcutWidth
        = row.shortcut.isEmpty() ? 0 : QFontMetricsF(look.captionFont).horizontalAdvance(row.shortcut);
    const QFont font = rowFont(look, row);
    const int mnemonic = state.hideAccelerators ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;
    // The reverse of the sum in measureItem: a width of 208 with a shortcut of 40 leaves 100 for
    // the title. A row cut to maxWidth gets less, and its title is elided.
    const double titleWidth = std::max(w - 36 - 12 - marks - (row.shortcut.isEmpty() ? 0 : shortcutWidth + 20), 0.0);
    painter.setFont(font);
    painter.setPen(textColor);
    const QString title = QFontMetricsF(font).elidedText(row.title, Qt::ElideRight, titleWidth, mnemonic);
    painter.drawText(QRectF(36, 0, titleWidth, h), Qt::AlignLeft | Qt::AlignVCenter | mnemonic, title);

    if (!row.shortcut.isEmpty()) {
        painter.setFont(look.captionFont);
        painter.setPen(hovered && look.highContrast ? look.hoverText : enabled ? look.subtext : look.faint);
        painter.drawText(QRectF(w - 12 - marks - shortcutWidth, 0, shortcutWidth, h), Qt::AlignRight | Qt::AlignVCenter,
            row.shortcut);
    }
    if (row.item.checked)
        drawGlyph(painter, glyphs, QString(checkIcon), QRectF(w - 12 - 18, 0, 18, h), markColor);
    if (!row.item.children.empty())
        drawGlyph(painter, glyphs, QString(submenuIcon), QRectF(w - 8 - 18, 0, 18, h), textColor);
    return image;
}

platform::PopupCharAnswer menuChar(const std::vector<const ThemedRow*>& rows, int current, QChar typed)
{
    std::vector<QChar> keys;
    keys.reserve(rows.size());
    for (const ThemedRow* row : rows) {
        // Rows that take no key still add a null one, keeping the keys in step with `current`.
        if (!row || row->separator || !row->item.enabled) {
            keys.push_back(QChar());
            continue;
        }
        QChar key = platform::mnemonicOf(row->title);
        if (key.isNull()) {
            const QString plainTitle = row->plainText.section(QLatin1Char('\t'), 0, 0);
            key = plainTitle.isEmpty() ? QChar() : plainTitle.front();
        }
        keys.push_back(key);
    }
    return platform::answerTypedKey(keys, current, typed);
}

int showThemedMenu(
    QWindow* owner, const std::vector<MenuItem>& items, QPoint at, const QObject* theme, const GlyphLookup& glyphs)
{
    // Without a GUI application, or without items, the answer is the same 0 as for a dismissed
    // menu.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || items.empty())
        return 0;
    // A point outside every screen uses the primary one. With no screen at all, the scale stays
    // 1.0 and the look keeps its default maxWidth.
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    double scale = 1.0;
    std::optional<int> workAreaWidth;
    if (screen) {
        // Relative to 96 dpi: 144 dpi at ratio 1 gives 1.5, and 96 dpi at ratio 2 gives 2.
        scale = screen->logicalDotsPerInchX() * screen->devicePixelRatio() / 96.0;
        workAreaWidth = int(std::lround(screen->availableGeometry().width() * screen->devicePixelRatio()));
    }
    const ThemedMenuLook look = themedMenuLook(theme, scale, workAreaWidth, platform::highContrast());
    ThemedLook themed(look, glyphs);
    return platform::trackPopupMenu(themed.build(items), at, owner, &themed);
}

} // namespace qx::shell
