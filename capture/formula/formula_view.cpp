/*
 * Turns a formula into a picture off the item's own thread and paints it. A change of text,
 * colour, font size, item size or device pixel ratio leads to rerender, which hands the typesetter
 * a job; the job draws the picture on the worker thread and queues it to the application's thread,
 * where show stores it and asks for a repaint. A ticket number ties each picture to its request,
 * so late ones are dropped. PictureView paints a given image, shrunk and centred in a similar way,
 * without a thread.
 */
#include "capture/formula/formula_view.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>

#include <cmath>

namespace qx::capture {

namespace {

bool fuzzyEqual(double a, double b)
{
    // The gap may be at most 1e-12 of the smaller magnitude: 26 and 26 + 1e-11 count as equal (10
    // <= 26), 26 and 26 + 1e-10 do not.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

FormulaView::FormulaView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// m_typesetter is declared last and so destroyed first, which joins the worker before the other
// members go.
FormulaView::~FormulaView() = default;

void FormulaView::setLatex(const QString& latex)
{
    if (latex == m_latex)
        return;
    m_latex = latex;
    emit latexChanged();
    rerender();
}

void FormulaView::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    rerender();
}

void FormulaView::setFontSize(double size)
{
    // Written as !(size > 0) so that NaN is refused too.
    if (!(size > 0) || fuzzyEqual(size, m_fontSize))
        return;
    m_fontSize = size;
    emit fontSizeChanged();
    rerender();
}

void FormulaView::rerender()
{
    // Raised before the empty check, so clearing the text also outdates a picture still on its
    // way.
    const quint64 ticket = ++m_ticket;
    if (m_latex.trimmed().isEmpty()) {
        show({});
        return;
    }
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    setTypesetting(true);
    // The job runs on the worker thread, so it takes the size and ratio by value and leaves the
    // item alone; the guard is looked at only in the queued call.
    m_typesetter.typeset(m_latex, m_fontSize, m_color,
        [guard = QPointer<FormulaView>(this), ticket, room = size(), ratio](const formula::Rendered& rendered) {
            Typeset typeset = typesetPicture(rendered, room, ratio);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, ticket, typeset = std::move(typeset)] {
                    if (guard && guard->m_ticket == ticket)
                        guard->show(typeset);
                },
                Qt::QueuedConnection);
        });
}

FormulaView::Typeset FormulaView::typesetPicture(const formula::Rendered& rendered, QSizeF room, double ratio)
{
    Typeset typeset;
    if (rendered.isEmpty()) {
        typeset.error = rendered.error();
        return typeset;
    }
    const QSizeF natural = rendered.size();
    if (natural.isEmpty() || room.width() <= 0 || room.height() <= 0)
        return typeset;
    typeset.scale = std::min({1.0, room.width() / natural.width(), room.height() / natural.height()});
    // A 400 x 100 layout in a 200 x 200 item at ratio 2 gets scale 0.5 and 400 x 100 pixels.
    // Rounding up keeps a last part of a pixel from being cut off.
    const QSize pixels(int(std::ceil(natural.width() * typeset.scale * ratio)),
        int(std::ceil(natural.height() * typeset.scale * ratio)));
    // Multiplied in 64 bits, as the product of two large sides can overflow an int.
    if (pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > formula::maxImagePixels)
        return typeset;
    typeset.picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    if (typeset.picture.isNull())
        return typeset;
    // With the ratio set, the painter works in logical units and only the fit scale is left to
    // apply.
    typeset.picture.setDevicePixelRatio(ratio);
    typeset.picture.fill(Qt::transparent);
    QPainter painter(&typeset.picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(typeset.scale, typeset.scale);
    rendered.draw(painter, QPointF(0, 0));
    return typeset;
}

void FormulaView::show(const Typeset& typeset)
{
    m_error = typeset.error;
    m_scale = typeset.scale;
    m_picture = typeset.picture;
    setTypesetting(false);
    emit drawn();
    update();
}

void FormulaView::setTypesetting(bool typesetting)
{
    if (typesetting == m_typesetting)
        return;
    m_typesetting = typesetting;
    emit typesettingChanged();
}

void FormulaView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs no new picture. After a resize the typesetter can reuse its layout, as
    // text, font size and colour are the same.
    if (newGeometry.size() != oldGeometry.size())
        rerender();
}

void FormulaView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        rerender();
}

void FormulaView::paint(QPainter* painter)
{
    if (m_picture.isNull())
        return;
    // On whole device pixels, so the picture is copied as it was drawn.
    const double ratio = m_picture.devicePixelRatio();
    const QSizeF shown = QSizeF(m_picture.size()) / ratio;
    const QPointF at(std::round((width() - shown.width()) / 2 * ratio) / ratio,
        std::round((height() - shown.height()) / 2 * ratio) / ratio);
    painter->drawImage(at, m_picture);
}

PictureView::PictureView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

void PictureView::setImage(const QImage& image)
{
    m_image = image;
    emit imageChanged();
    update();
}

PictureView::Placement PictureView::placement(QSize pixels, double ratio, QSizeF item)
{
    const QSizeF logical = QSizeF(pixels) / ratio;
    // 800 x 600 pixels at ratio 2 are 400 x 300 logical; in a 200 x 200 item the factor is 0.5 and
    // the target 200 x 150 at (0, 25).
    const double factor = std::min({1.0, item.width() / logical.width(), item.height() / logical.height()});
    const QSizeF target = logical * factor;
    const double left = std::round((item.width() - target.width()) / 2 * ratio) / ratio;
    const double top = std::round((item.height() - target.height()) / 2 * ratio) / ratio;
    return {QRectF(QPointF(left, top), target), factor < 1};
}

void PictureView::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const Placement place = placement(m_image.size(), ratio, size());
    painter->setRenderHint(QPainter::SmoothPixmapTransform, place.smooth);
    painter->drawImage(place.target, m_image);
}

} // namespace qx::capture
