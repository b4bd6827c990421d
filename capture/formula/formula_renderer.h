#pragma once

#include "capture/formula/math_layout.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

namespace qx::capture::formula {

// A typeset formula. Without a layout nothing is drawn; `error` then says why
// (empty for blank input).
class Rendered {
public:
    Rendered() = default;
    Rendered(const Rendered&) = delete;
    Rendered& operator=(const Rendered&) = delete;
    Rendered(Rendered&&) = default;
    Rendered& operator=(Rendered&&) = default;
    ~Rendered();

    bool isEmpty() const { return !m_box; }
    const QString& error() const { return m_error; }
    // Width and height in pixels, each truncated and plus one.
    QSizeF size() const { return m_size; }

    // Paints the formula with its top-left corner at `offset`.
    void draw(QPainter& painter, QPointF offset) const;

private:
    friend Rendered render(const QString& latex, double pixelSize, const QColor& colour);
    std::unique_ptr<LayoutBox> m_box;
    QString m_error;
    QSizeF m_size;
    double m_scale = 1; // pixels per design unit
    QColor m_colour;
};

// Typesets LaTeX in display style at a text size in pixels.
Rendered render(const QString& latex, double pixelSize, const QColor& colour);
// The most device pixels a formula's picture may have (64 MiB at 32 bits a pixel).
constexpr qint64 maxImagePixels = 16777216;
// Whether toImage at `ratio` with `margin` stays within maxImagePixels.
bool fitsImage(const Rendered& rendered, double ratio, double margin);
// The formula on a background with a margin, at a device pixel ratio; null
// without a layout or when it would take more than maxImagePixels.
QImage toImage(const Rendered& rendered, double ratio, double margin, const QColor& background);
// The formula as an SVG document with a margin; empty without a layout.
QByteArray toSvg(const Rendered& rendered, double margin);

} // namespace qx::capture::formula
