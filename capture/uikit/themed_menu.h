#pragma once

#include "capture/contracts/menu_item.h"

#include "qx/platform/menu.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <functional>
#include <optional>

class QObject;
class QWindow;

// The context menus of pins and of the clothesline, drawn in the look of
// the QML theme: theme colours and fonts, rounded hover, icon glyphs,
// shortcuts on the right, per-monitor scale.
namespace qx::shell {

struct ThemedMenuLook {
    QFont textFont;
    QFont captionFont;
    QColor background;
    QColor hover;
    QColor text;
    QColor hoverText;
    QColor subtext;
    QColor faint;
    QColor divider;
    QColor edge; // the frame around every level, opaque
    QColor accent;
    QColor hoverBorder; // set only when the hover is too faint to see
    bool highContrast = false;
    double scale = 1.0;
    double itemRadius = 0.0;
    double sideInset = 4.0;
    int maxWidth = 360; // logical pixels
    int itemHeight = 28;
    int captionHeight = 26;
};

// A glyph of the icon fonts: its text and family.
struct MenuGlyph {
    QString text;
    QString family;
    bool found = false;
};
using GlyphLookup = std::function<MenuGlyph(const QString& icon)>;
// The kit's icon fonts' glyph for an icon.
MenuGlyph kitMenuGlyph(const QString& icon);

// One row of a themed menu level.
struct ThemedRow {
    MenuItem item;
    QString title; // the text before the first TAB
    QString shortcut; // the text after it
    QString plainText; // the whole text without "&" markers ("&&" gives "&")
    bool separator = false;
    bool spacer = false; // the invisible rows at the top and bottom of every level
};

ThemedRow themedRow(const MenuItem& item, bool spacer = false);

// WCAG relative luminance and contrast ratio.
double relativeLuminance(const QColor& color);
double contrastRatio(const QColor& a, const QColor& b);

// The theme's colour property (any value convertible to a colour); the
// fallback without a theme object, an invalid colour for a missing property.
QColor themeColor(const QObject* theme, const char* name, const QColor& fallback);

// The look from the theme object (may be null) for a monitor of that scale
// and work-area width (physical pixels); high contrast takes the system's
// high-contrast colours. The divider is the theme's "menuDivider" where it
// has one, else its "divider"; the frame is its "menuEdge" over the background.
ThemedMenuLook themedMenuLook(const QObject* theme, double scale, std::optional<int> workAreaWidth, bool highContrast);

// A row's size in device pixels.
QSize measureItem(const ThemedMenuLook& look, const ThemedRow& row);

// A row drawn into a picture of its size in device pixels.
QImage drawItem(const ThemedMenuLook& look, const ThemedRow& row, QSize size, platform::PopupRowState state,
    const GlyphLookup& glyphs);

// The answer for a typed character: a row's key is the character after its
// title's first single "&", else the first character of its plain title;
// disabled rows and separators take none.
platform::PopupCharAnswer menuChar(const std::vector<const ThemedRow*>& rows, int current, QChar typed);

// Shows the menu at the global point and returns the chosen id, 0 when it
// was dismissed; in high contrast when the desktop has it on.
int showThemedMenu(
    QWindow* owner, const std::vector<MenuItem>& items, QPoint at, const QObject* theme, const GlyphLookup& glyphs);

} // namespace qx::shell
