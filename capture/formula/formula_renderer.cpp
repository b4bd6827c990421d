/*
 * Typesets LaTeX into a box of design units and paints it through a QPainter, as a raster image or
 * as SVG. render leaves either a layout or an error in the Rendered, and neither for blank input;
 * the picture functions then size their output from it and paint with its draw. One non-recursive
 * mutex guards the shared font, taken by render, draw and the destructor of Rendered, so code that
 * holds it must not call into these.
 */
#include "capture/formula/formula_renderer.h"

#include "capture/formula/latex_parser.h"
#include "capture/formula/math_font.h"
#include "capture/formula/normalizer.h"
#include "capture/formula/symbol_tables.h"

#include <QBuffer>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <cmath>

namespace qx::capture::formula {

namespace {

// Held around every use of the font and the layout, which share one QRawFont.
QMutex& rendererMutex()
{
    static QMutex mutex;
    return mutex;
}

// The font is read once; its failure is kept and given to every later render.
const QString& setUpError()
{
    static const QString error
        = MathFont::instance() ? QString() : QStringLiteral("The math font is not in the program");
    return error;
}

// The parser repairs what TeX would refuse; the renderer refuses it as TeX does.
QString balanceError(const QString& latex)
{
    int depth = 0;
    int fences = 0;
    for (qsizetype i = 0; i < latex.size(); ++i) {
        const QChar c = latex[i];
        if (c == u'\\') {
            const QStringView rest = QStringView(latex).mid(i);
            // A following letter makes it another command, as in \leftarrow, which opens no fence.
            if (rest.startsWith(u"\\left") && !(rest.size() > 5 && rest[5].isLetter()))
                ++fences;
            else if (rest.startsWith(u"\\right") && !(rest.size() > 6 && rest[6].isLetter()))
                --fences;
            // Skips the escaped character, so \{, \} and \% count neither as braces nor as a
            // comment.
            ++i;
            continue;
        }
        if (c == u'%') {
            while (i < latex.size() && latex[i] != u'\n')
                ++i;
            continue;
        }
        // Going below zero fails at once, which catches }{ although its totals balance.
        if (c == u'{')
            ++depth;
        else if (c == u'}' && --depth < 0)
            return QStringLiteral("Extra close brace or missing open brace");
    }
    if (depth > 0)
        return QStringLiteral("Missing close brace");
    if (fences != 0)
        return QStringLiteral("Missing \\left or \\right");
    return {};
}

void drawBox(QPainter& painter, const LayoutBox& box, const QColor& colour)
{
    const QRawFont& font = MathFont::instance()->raw();
    painter.setPen(Qt::NoPen);
    for (const LayoutItem& item : box.items) {
        switch (item.kind) {
        case LayoutItem::Glyph: {
            // Glyphs are filled as outlines, so they scale smoothly and an SVG needs no math font
            // to show them.
            const QPainterPath path = font.pathForGlyph(item.glyph);
            painter.save();
            painter.translate(item.x, item.y);
            painter.scale(item.scaleX, item.scaleY);
            painter.fillPath(path, colour);
            painter.restore();
            break;
        }
        case LayoutItem::Rule:
            painter.fillRect(item.rect, colour);
            break;
        case LayoutItem::Text:
            painter.save();
            painter.setFont(item.font);
            painter.setPen(colour);
            painter.drawText(QPointF(item.x, item.y), item.text);
            painter.restore();
            break;
        }
    }
}

} // namespace

Rendered::~Rendered()
{
    // The box is released by hand because members are destroyed after this body, when the lock is
    // already gone.
    QMutexLocker lock(&rendererMutex());
    m_box.reset();
}

void Rendered::draw(QPainter& painter, QPointF offset) const
{
    if (!m_box)
        return;
    QMutexLocker lock(&rendererMutex());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Points pass through these steps in reverse: down by the box's height in design units, then
    // scaled to pixels, then moved to the offset. With a height of 700 and a scale of 0.02 the
    // baseline lies 14 pixels below the offset.
    painter.translate(offset);
    painter.scale(m_scale, m_scale);
    painter.translate(0, m_box->height);
    drawBox(painter, *m_box, m_colour);
    painter.restore();
}

Rendered render(const QString& latex, double pixelSize, const QColor& colour)
{
    // Declared before the lock so that it is destroyed after the unlock; its destructor takes the
    // same mutex and would otherwise deadlock.
    Rendered rendered;
    if (latex.trimmed().isEmpty())
        return rendered;
    QMutexLocker lock(&rendererMutex());
    if (!setUpError().isEmpty()) {
        rendered.m_error = setUpError();
        return rendered;
    }
    // The lookahead leaves longer command names alone.
    static const QRegularExpression withLimits(QStringLiteral("\\\\operatornamewithlimits(?![A-Za-z])"));
    QString text = latex;
    text.replace(withLimits, QStringLiteral("\\operatorname*"));
    // Has to come before parsing, as the parser would mend the imbalance and hide it.
    if (const QString error = balanceError(text); !error.isEmpty()) {
        rendered.m_error = error;
        return rendered;
    }
    QString error;
    LayoutBox box = layoutFormula(latex::normalize(latex::parse(text, false)), &error);
    if (!error.isEmpty()) {
        rendered.m_error = error.trimmed();
        return rendered;
    }
    // A box without items but with a positive width still counts as a formula.
    if (box.items.empty() && box.width <= 0) {
        rendered.m_error = QStringLiteral("Nothing to draw");
        return rendered;
    }
    rendered.m_scale = pixelSize / MathFont::instance()->unitsPerEm();
    rendered.m_colour = colour;
    // Widths of 30.0 and 30.7 both become 31, so the size is never zero and covers the layout.
    rendered.m_size = QSizeF(
        std::trunc(box.width * rendered.m_scale) + 1, std::trunc((box.height + box.depth) * rendered.m_scale) + 1);
    rendered.m_box = std::make_unique<LayoutBox>(std::move(box));
    return rendered;
}

namespace {

// The picture's width and height in device pixels.
std::pair<double, double> imageSide(const Rendered& rendered, double ratio, double margin)
{
    const QSizeF size = rendered.size();
    // The margin is in logical pixels and is scaled too: width 31, margin 8 and ratio 1.5 give
    // 70.5, rounded up to 71.
    return {std::ceil((size.width() + 2 * margin) * ratio), std::ceil((size.height() + 2 * margin) * ratio)};
}

} // namespace

bool fitsImage(const Rendered& rendered, double ratio, double margin)
{
    if (rendered.isEmpty())
        return false;
    const auto [width, height] = imageSide(rendered, ratio, margin);
    // Compared as doubles, so a huge formula is refused before toImage casts its sides to int;
    // 4096 x 4096 just fits.
    return width >= 1 && height >= 1 && width * height <= double(maxImagePixels);
}

QImage toImage(const Rendered& rendered, double ratio, double margin, const QColor& background)
{
    if (!fitsImage(rendered, ratio, margin))
        return {};
    const auto [width, height] = imageSide(rendered, ratio, margin);
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // Set before the painter opens, so that draw and the margin work in logical pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    QPainter painter(&image);
    rendered.draw(painter, QPointF(margin, margin));
    return image;
}

QByteArray toSvg(const Rendered& rendered, double margin)
{
    if (rendered.isEmpty())
        return {};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QSizeF size(rendered.size().width() + 2 * margin, rendered.size().height() + 2 * margin);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // The document size is rounded to whole pixels, while the view box keeps the exact one.
    generator.setSize(size.toSize());
    generator.setViewBox(QRectF(QPointF(0, 0), size));
    generator.setResolution(96);
    QPainter painter(&generator);
    rendered.draw(painter, QPointF(margin, margin));
    // Ending the painter completes the document, so it must happen before the buffer is read.
    painter.end();
    return buffer.data();
}

} // namespace qx::capture::formula
