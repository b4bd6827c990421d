/*
 * Lays out and paints a small card of key caps with labels, shows it on a surface of its own and
 * fades it in. A scale and a look become whole-pixel metrics, from which one pass sizes the
 * columns and another paints them into an image; both must use the same gaps, or text runs out of
 * its box. show() picks a corner, renders the card and hands the picture to the surface, after
 * which a timer raises its alpha step by step. pinKeyRows() supplies the rows from the key
 * bindings and the pin's state.
 */
#include "capture/pins/pin_key_card.h"

#include "capture/pins/pin_window_drawing.h"

#include "qx/platform/surface.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qx::capture {

namespace {

// The three structs here exist to lend their tr(): the name in the macro is the translation
// context that is searched. Change a name and its strings are no longer found in the catalogue, so
// the source text appears instead.
struct ManagerText {
    Q_DECLARE_TR_FUNCTIONS(qx::capture::PinManager)
};

struct CardText {
    Q_DECLARE_TR_FUNCTIONS(qx::capture::PinKeyCard)
};

struct HintText {
    Q_DECLARE_TR_FUNCTIONS(CaptureKeyHints)
};

QString hideText()
{
    return HintText::tr("隐藏提示");
}

QString rightHint()
{
    return CardText::tr("截图设置里可关闭");
}

QFont fontOfSize(int pixels)
{
    QFont font = QGuiApplication::font();
    // Sizes are in pixels because the scale has already been applied to them. Qt rejects a pixel
    // size of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, pixels));
    return font;
}

double advance(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

int keyCapWidth(const PinKeyCard::Metrics& m, const QString& key)
{
    // The cap height is the lower limit, so a cap with one narrow letter comes out square instead
    // of as a sliver.
    return std::max(m.keyHeight, 2 * m.keyPad + int(std::ceil(advance(m.captionFont, key))));
}

// Widths in pixels, where keysColumn already includes the gap before the labels. The card is as
// wide as the wider of the row block and the footer line, so long footer texts can widen it.
struct Columns {
    int keysColumn = 0;
    int labels = 0;
    int footer = 0;
    int inner() const { return std::max(keysColumn + labels, footer); }
};

// Measures the widest key group and the widest label over the rows. Two caps of 20 and 30 pixels
// with a slash of 5 and a separator gap of 4 need 20 + (5 + 8) + 30 = 63, the same steps by which
// paint() moves its x.
Columns columnWidths(const std::vector<PinKeyCard::Row>& rows, const PinKeyCard::Metrics& m)
{
    Columns c;
    const int slash = int(std::ceil(advance(m.captionFont, QStringLiteral("/"))));
    int keys = 0;
    for (const PinKeyCard::Row& row : rows) {
        int width = 0;
        for (int i = 0; i < row.keys.size(); ++i) {
            if (i > 0)
                width += slash + 2 * m.separatorGap;
            width += keyCapWidth(m, row.keys[i]);
        }
        keys = std::max(keys, width);
        c.labels = std::max(c.labels, int(std::ceil(advance(m.textFont, row.label))));
    }
    c.footer = m.footerGap + m.columnGap + int(std::ceil(advance(m.captionFont, rightHint())))
        + int(std::ceil(advance(m.captionFont, hideText()))) + keyCapWidth(m, QStringLiteral("?"));
    c.keysColumn = keys + m.columnGap;
    return c;
}

// A key cap outlined at (x, y) with its text centred; answers its width.
int drawKeyCap(QPainter& painter, int x, int y, const QString& key, const PinKeyCard::Metrics& m, double keyRadius,
    const PinKeyCard::Look& look)
{
    const int width = keyCapWidth(m, key);
    // The pen is centred on its path, so pulling the rectangle in by half a line keeps the whole
    // stroke inside the cap's box. The radius shrinks by the same amount to keep the outer corner
    // as asked.
    const double half = m.lineWidth / 2.0;
    painter.setPen(QPen(look.keyEdge, m.lineWidth));
    painter.setBrush(Qt::NoBrush);
    const double radius = std::max(keyRadius - half, 0.0);
    painter.drawRoundedRect(QRectF(x, y, width, m.keyHeight).adjusted(half, half, -half, -half), radius, radius);
    painter.setPen(look.keyText);
    painter.setFont(m.captionFont);
    painter.drawText(QRect(x, y, width, m.keyHeight), Qt::AlignCenter, key);
    return width;
}

} // namespace

PinKeyCard::PinKeyCard()
{
    fade_.setInterval(fadeIntervalMs);
    fade_.setTimerType(Qt::PreciseTimer);
    // The connection has no context object, yet the lambda cannot outlive the card: the timer that
    // sends the signal is a member and goes with it.
    QObject::connect(&fade_, &QTimer::timeout, [this] { fadeTick(); });
}

// Defined here because the header just forward-declares Surface, and the unique_ptr needs the
// complete type to delete it.
PinKeyCard::~PinKeyCard()
{
    fade_.stop();
}

PinKeyCard::Metrics PinKeyCard::metrics(double s, const Look& look)
{
    Metrics m;
    m.padX = roundAway(12 * s);
    m.padY = roundAway(10 * s);
    m.rowGap = roundAway(6 * s);
    m.columnGap = roundAway(12 * s);
    m.keyHeight = roundAway(look.keycapHeight * s);
    // A row must hold both the cap and the label: with a cap height of 20, a text size of 13 gives
    // max(20, 19) = 20, while a text size of 16 gives 22.
    m.rowHeight = roundAway(std::max(look.keycapHeight, look.menuTextSize + 6) * s);
    m.keyPad = roundAway(6 * s);
    m.separatorGap = roundAway(4 * s);
    m.dividerGap = roundAway(8 * s);
    m.footerGap = roundAway(4 * s) + roundAway(2 * s);
    m.lineWidth = std::max(1, roundAway(s));
    m.textFont = fontOfSize(roundAway(look.menuTextSize * s));
    m.captionFont = fontOfSize(roundAway(look.menuCaptionSize * s));
    return m;
}

int PinKeyCard::shadowMargin(double scale)
{
    return roundAway(8 * scale);
}

// The height has to match the way paint() advances y. With three rows of 24, row gap 6, padding
// 10, divider gap 8, a line of 1 and caps of 20 it is 12 + 72 + 20 + 16 + 1 + 20 = 141.
QSize PinKeyCard::cardSize(const std::vector<Row>& rows, double scale, const Look& look)
{
    const Metrics m = metrics(scale, look);
    const Columns c = columnWidths(rows, m);
    const int n = int(rows.size());
    const int width = c.inner() + 2 * m.padX;
    const int height
        = std::max(0, n - 1) * m.rowGap + n * m.rowHeight + 2 * m.padY + 2 * m.dividerGap + m.lineWidth + m.keyHeight;
    return QSize(width, height);
}

QImage PinKeyCard::render(const std::vector<Row>& rows, double scale, const Look& look)
{
    const int margin = shadowMargin(scale);
    // The image is larger than the card by the shadow margin on all four sides; paint() takes the
    // same margin off again to find the card.
    QImage image(cardSize(rows, scale, look).grownBy(QMargins(margin, margin, margin, margin)),
        QImage::Format_ARGB32_Premultiplied);
    paint(image, rows, scale, look);
    return image;
}

void PinKeyCard::paint(QImage& image, const std::vector<Row>& rows, double s, const Look& look)
{
    const Metrics m = metrics(s, look);
    const Columns columns = columnWidths(rows, m);
    const int margin = shadowMargin(s);
    const QRect card = image.rect().adjusted(margin, margin, -margin, -margin);
    const double radius = std::max(look.menuRadius, 0.0) * s;
    const double keyRadius = std::max(look.controlRadius, 0.0) * s;
    const double half = m.lineWidth / 2.0;

    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(Qt::NoPen);

    // Each ring replaces what lies below it, so the shadow darkens towards the card.
    const int lift = roundAway(2 * s);
    for (int n = margin; n >= 1; --n) {
        QColor colour = look.shadow;
        // The squared share makes the shadow fall off softly. With a margin of 8 the outermost
        // ring gets (1/9)² of the shadow's alpha and the innermost (8/9)².
        const double share = double(margin - n + 1) / (margin + 1);
        colour.setAlphaF(float(look.shadow.alphaF() * share * share));
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(card.adjusted(-n, -n, n, n).translated(0, lift)), radius + n, radius + n);
    }
    // Still in Source mode, so a translucent background replaces the shadow under the card and
    // does not blend with it. The edge and the texts that follow need SourceOver to blend with
    // this background.
    painter.setBrush(look.menuBackground);
    painter.drawRoundedRect(QRectF(card), radius, radius);

    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(look.menuEdge, m.lineWidth));
    painter.setBrush(Qt::NoBrush);
    const double edgeRadius = std::max(radius - half, 0.0);
    painter.drawRoundedRect(QRectF(card).adjusted(half, half, -half, -half), edgeRadius, edgeRadius);

    const int x0 = card.left() + m.padX;
    int y = card.top() + m.padY;
    const int labelX = x0 + columns.keysColumn;
    const int slash = int(std::ceil(advance(m.captionFont, QStringLiteral("/"))));
    for (const Row& row : rows) {
        int x = x0;
        const int ky = y + (m.rowHeight - m.keyHeight) / 2;
        for (int i = 0; i < row.keys.size(); ++i) {
            if (i > 0) {
                painter.setPen(look.faint);
                painter.setFont(m.captionFont);
                painter.drawText(
                    QRect(x + m.separatorGap, ky, slash, m.keyHeight), Qt::AlignCenter, QStringLiteral("/"));
                x += m.separatorGap + slash + m.separatorGap;
            }
            x += drawKeyCap(painter, x, ky, row.keys[i], m, keyRadius, look);
        }
        painter.setPen(look.text);
        painter.setFont(m.textFont);
        painter.drawText(
            QRect(labelX, y, columns.labels + m.padX, m.rowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.label);
        y += m.rowHeight + m.rowGap;
    }

    // The loop added a row gap after the last row too, which is taken back here; without rows
    // there is none to take back.
    y += m.dividerGap - (rows.empty() ? 0 : m.rowGap);
    painter.fillRect(QRect(x0, y, columns.inner(), m.lineWidth), look.divider);
    y += m.dividerGap + m.lineWidth;

    const int capWidth = drawKeyCap(painter, x0, y, QStringLiteral("?"), m, keyRadius, look);
    painter.setFont(m.captionFont);
    painter.setPen(look.subtext);
    const int hideWidth = int(std::ceil(advance(m.captionFont, hideText())));
    painter.drawText(QRect(x0 + capWidth + m.footerGap, y, hideWidth + m.keyPad, m.keyHeight),
        Qt::AlignLeft | Qt::AlignVCenter, hideText());
    painter.setPen(look.faint);
    const int hintWidth = int(std::ceil(advance(m.captionFont, rightHint())));
    // The hint ends at the right edge of the content. The key padding added to the box is slack
    // that keeps the last glyph from being cut off.
    painter.drawText(QRect(x0 + columns.inner() - hintWidth, y, hintWidth + m.keyPad, m.keyHeight),
        Qt::AlignLeft | Qt::AlignVCenter, rightHint());
}

// Adds height to top because QRect::bottom() is one less than the real edge. For a work area of
// 1920 by 1040 at the origin, scale 1 and a card of 300 by 200, top is 1040 - 16 - 200 = 824 and
// left is 16, or 1604 in the other corner. A pin within 12 pixels of a corner also rules it out.
QRect PinKeyCard::spot(QSize size, const QRect& workArea, const QRect& pinRect, double scale)
{
    const int inset = roundAway(16 * scale);
    const int gap = roundAway(12 * scale);
    const int top = workArea.top() + workArea.height() - inset - size.height();
    const QRect left(QPoint(workArea.left() + inset, top), size);
    const QRect right(QPoint(workArea.left() + workArea.width() - inset - size.width(), top), size);
    for (const QRect& candidate : {left, right})
        if (!candidate.adjusted(-gap, -gap, gap, gap).intersects(pinRect))
            return candidate;
    return {};
}

// Can be called again while the card is up, to move or repaint it. The surface is made on first
// use and reused after hide(), and no rows or no free corner hides a card that was showing.
bool PinKeyCard::show(
    const std::vector<Row>& rows, const QRect& workArea, const QRect& pinRect, double scale, const Look& look)
{
    if (rows.empty()) {
        hide();
        return false;
    }
    const QRect chosen = spot(cardSize(rows, scale, look), workArea, pinRect, scale);
    if (chosen.isEmpty()) {
        hide();
        return false;
    }
    if (!surface_) {
        qx::platform::surface::Options options;
        options.inputTransparent = true;
        options.topmost = true;
        options.className = className;
        surface_ = std::make_unique<qx::platform::surface::Surface>(options);
        surface_->setTitle(CardText::tr("Quillet 贴图按键"));
    }
    const int margin = shadowMargin(scale);
    cardRect_ = chosen;
    windowRect_ = chosen.adjusted(-margin, -margin, margin, margin);
    painted_ = render(rows, scale, look);
    // A card that is already up keeps its alpha, so a refresh does not start the fade again. The
    // picture is handed over before the surface is shown, so the window comes up with its own
    // content and place.
    if (!visible_)
        alpha_ = 0;
    present();
    if (!visible_) {
        visible_ = true;
        surface_->show();
        fade_.start();
    }
    return true;
}

void PinKeyCard::present()
{
    surface_->setGeometry(windowRect_);
    surface_->setPicture(withConstantAlpha(painted_, alpha_));
}

void PinKeyCard::fadeTick()
{
    if (!surface_) {
        fade_.stop();
        return;
    }
    // With a step of 28 the ninth tick reaches 252 and the tenth is capped at 255, so the fade
    // takes about 160 ms at 16 ms a tick.
    alpha_ = std::min(255, alpha_ + fadeStep);
    present();
    if (alpha_ >= 255)
        fade_.stop();
}

void PinKeyCard::hide()
{
    fade_.stop();
    visible_ = false;
    if (surface_)
        surface_->hide();
}

bool PinKeyCard::isShown() const
{
    return visible_;
}

std::uint32_t PinKeyCard::nativeId() const
{
    return surface_ ? surface_->nativeId() : 0;
}

// Builds the rows in display order, leaving out what the pin or the callbacks do not offer at the
// moment. The wheel row is added without a condition, so the result is not empty even with no keys
// bound.
std::vector<PinKeyCard::Row> pinKeyRows(const CaptureKeys::Keys& keys, bool textAvailable, bool translated,
    bool translationShown, bool clotheslineAvailable)
{
    std::vector<PinKeyCard::Row> rows;
    // Joins several actions into one row and skips unbound ones; a row left with no key is
    // dropped, so no label stands without a cap.
    const auto bound = [&](std::initializer_list<KeyAction> actions, const QString& label) {
        PinKeyCard::Row row{{}, label};
        for (const KeyAction action : actions) {
            const QKeyCombination key = keys[std::size_t(action)];
            if (key.key() != Qt::Key_unknown && !CaptureKeys::isNone(key))
                row.keys.append(QKeySequence(key).toString(QKeySequence::NativeText));
        }
        if (!row.keys.isEmpty())
            rows.push_back(row);
    };
    bound({KeyAction::PinEdit}, ManagerText::tr("编辑"));
    bound({KeyAction::PinCopy}, ManagerText::tr("复制"));
    bound({KeyAction::PinSave}, ManagerText::tr("保存到“屏幕截图”"));
    if (clotheslineAvailable)
        bound({KeyAction::PinHang}, ManagerText::tr("挂到晾衣绳"));
    if (textAvailable) {
        bound({KeyAction::PinOcr}, translated ? ManagerText::tr("原文和译文") : ManagerText::tr("识别文字"));
        bound({KeyAction::PinOcrCopy}, ManagerText::tr("复制全部文字"));
        bound({KeyAction::PinTextPick}, ManagerText::tr("选择文字"));
    }
    bound({KeyAction::PinFormula}, ManagerText::tr("识别公式"));
    // Tab is written out as text because it is not looked up in the key table, so a rebinding
    // there does not change this row.
    if (translated)
        rows.push_back(
            {{QStringLiteral("Tab")}, translationShown ? ManagerText::tr("显示原文") : ManagerText::tr("显示译文")});
    bound({KeyAction::PinRotateRight, KeyAction::PinFlipHorizontal, KeyAction::PinFlipVertical},
        ManagerText::tr("旋转与翻转"));
    rows.push_back({{HintText::tr("滚轮"), CardText::tr("Ctrl+滚轮")}, CardText::tr("缩放 / 透明度")});
    bound({KeyAction::PinCollapse}, ManagerText::tr("收成小块"));
    bound({KeyAction::PinClose}, ManagerText::tr("关闭"));
    return rows;
}

} // namespace qx::capture
