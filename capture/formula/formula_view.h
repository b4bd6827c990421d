#pragma once

#include "capture/formula/formula_typesetter.h"

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace qx::capture {

// A typeset formula, shrunk to fit the item and centred. It is typeset and
// drawn on a thread of its own; until the picture of the latest formula and
// size arrives, the one before stays, and `error` and `scale` are its.
class FormulaView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString latex READ latex WRITE setLatex NOTIFY latexChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QString error READ error NOTIFY drawn)
    Q_PROPERTY(double scale READ scale NOTIFY drawn)
    // A newer formula or size is being typeset.
    Q_PROPERTY(bool typesetting READ typesetting NOTIFY typesettingChanged)

public:
    explicit FormulaView(QQuickItem* parent = nullptr);
    ~FormulaView() override;

    QString latex() const { return m_latex; }
    QColor color() const { return m_color; }
    double fontSize() const { return m_fontSize; }
    QString error() const { return m_error; }
    double scale() const { return m_scale; }
    bool typesetting() const { return m_typesetting; }

    void setLatex(const QString& latex);
    void setColor(const QColor& color);
    void setFontSize(double size);

    void paint(QPainter* painter) override;

signals:
    void latexChanged();
    void colorChanged();
    void fontSizeChanged();
    void drawn();
    void typesettingChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    struct Typeset {
        QString error;
        double scale = 1;
        QImage picture; // null without a layout or without room for it
    };
    static Typeset typesetPicture(const formula::Rendered& rendered, QSizeF room, double ratio);
    void rerender();
    void show(const Typeset& typeset);
    void setTypesetting(bool typesetting);

    QString m_latex;
    QColor m_color = Qt::black;
    double m_fontSize = 26;
    QString m_error;
    double m_scale = 1;
    QImage m_picture;
    quint64 m_ticket = 0;
    bool m_typesetting = false;
    formula::FormulaTypesetter m_typesetter;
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
