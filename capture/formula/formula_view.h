#pragma once

#include "capture/formula/formula_renderer.h"

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace qx::capture {

// A typeset formula, shrunk to fit the item and centred.
class FormulaView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString latex READ latex WRITE setLatex NOTIFY latexChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QString error READ error NOTIFY drawn)
    Q_PROPERTY(double scale READ scale NOTIFY drawn)

public:
    explicit FormulaView(QQuickItem* parent = nullptr);
    ~FormulaView() override;

    QString latex() const { return m_latex; }
    QColor color() const { return m_color; }
    double fontSize() const { return m_fontSize; }
    QString error() const { return m_error; }
    double scale() const { return m_scale; }

    void setLatex(const QString& latex);
    void setColor(const QColor& color);
    void setFontSize(double size);

    void paint(QPainter* painter) override;

signals:
    void latexChanged();
    void colorChanged();
    void fontSizeChanged();
    void drawn();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void rerender();
    void fit();

    QString m_latex;
    QColor m_color = Qt::black;
    double m_fontSize = 26;
    QString m_error;
    double m_scale = 1;
    std::unique_ptr<formula::Rendered> m_rendered;
};

// A picture shrunk to fit the item, centred on whole device pixels.
class PictureView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)

public:
    explicit PictureView(QQuickItem* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    void paint(QPainter* painter) override;

    struct Placement {
        QRectF target;
        bool smooth = false;
    };
    // Where a picture of `pixels` at device pixel ratio `ratio` goes in an item of `item` size.
    static Placement placement(QSize pixels, double ratio, QSizeF item);

signals:
    void imageChanged();

private:
    QImage m_image;
};

} // namespace qx::capture
