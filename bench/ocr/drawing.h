#pragma once

#include "screenshots.h"

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>

// Drawing the benchmark's pictures: texts painted and kept in the order a
// person reads them.
namespace qx::bench::ocr {

inline const QString sans = QStringLiteral("Noto Sans CJK SC");
inline const QString latin = QStringLiteral("DejaVu Sans");
inline const QString mono = QStringLiteral("DejaVu Sans Mono");

// `text` wrapped to `width`: between words, or between any two wide characters.
QStringList wrapText(const QFontMetrics& metrics, int width, const QString& text);

class Drawing {
public:
    Drawing(QSize size, QColor background);

    void font(const QString& family, int pixels, QColor colour, bool bold = false);
    void fill(const QRect& rect, QColor colour);
    void frame(const QRect& rect, QColor colour);
    // A rectangle with rounded corners, filled, with a border when `border` is valid.
    void rounded(const QRect& rect, int radius, QColor colour, QColor border = QColor());
    // A text in `rect`; its width is the text's own when `rect` has none.
    void text(QRect rect, const QString& text, int flags = Qt::AlignLeft | Qt::AlignVCenter);
    // Keeps a text painted through painter().
    void keep(const QString& text) { drawn_[block_].append(text); }
    // Paragraph lines from `top`, `pitch` apart.
    void lines(int left, int top, int pitch, const QStringList& lines);
    int advance(const QString& text) const;
    QFontMetrics metrics() const { return painter_.fontMetrics(); }
    QPainter& painter() { return painter_; }

    // Texts from here on belong to block `order`: blocks are read lowest
    // first, the texts of a block in the order they were drawn. Texts start
    // in block 0.
    void block(int order) { block_ = order; }

    Screenshot finish(const QString& name, bool ordered);

private:
    QImage picture_;
    QPainter painter_;
    int block_ = 0;
    QMap<int, QStringList> drawn_;
};

} // namespace qx::bench::ocr
