#include "capture/formula/formula_view.h"

#include <QPainter>
#include <QQuickWindow>

#include <cmath>

namespace qx::capture {

namespace {

bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

FormulaView::FormulaView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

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
    if (!(size > 0) || fuzzyEqual(size, m_fontSize))
        return;
    m_fontSize = size;
    emit fontSizeChanged();
    rerender();
}

void FormulaView::rerender()
{
    m_rendered.reset();
    m_error.clear();
    if (!m_latex.trimmed().isEmpty()) {
        auto rendered = std::make_unique<formula::Rendered>(formula::render(m_latex, m_fontSize, m_color));
        if (rendered->isEmpty())
            m_error = rendered->error();
        else
            m_rendered = std::move(rendered);
    }
    fit();
    emit drawn();
}

void FormulaView::fit()
{
    double factor = 1;
    if (m_rendered && !m_rendered->size().isEmpty() && width() > 0 && height() > 0)
        factor = std::min({1.0, width() / m_rendered->size().width(), height() / m_rendered->size().height()});
    if (!fuzzyEqual(factor, m_scale)) {
        m_scale = factor;
        emit drawn();
    }
    update();
}

void FormulaView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    fit();
}

void FormulaView::paint(QPainter* painter)
{
    if (!m_rendered)
        return;
    const QSizeF drawnSize = m_rendered->size() * m_scale;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate((width() - drawnSize.width()) / 2, (height() - drawnSize.height()) / 2);
    painter->scale(m_scale, m_scale);
    m_rendered->draw(*painter, QPointF(0, 0));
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
