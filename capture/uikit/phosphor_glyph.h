#pragma once

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>

namespace qx {

// Draws one icon of a Phosphor font (or a path the library draws) from an
// 8-bit coverage mask laid out on whole device pixels. Masks are cached in the
// process, textures per window and colour.
class PhosphorGlyph : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString glyph READ glyph WRITE setGlyph NOTIFY iconChanged)
    Q_PROPERTY(QString iconName READ iconName WRITE setIconName NOTIFY iconChanged)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY iconChanged)
    Q_PROPERTY(bool caption READ caption WRITE setCaption NOTIFY iconChanged)
    Q_PROPERTY(QString overlay READ overlay WRITE setOverlay NOTIFY iconChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal inkScale READ inkScale WRITE setInkScale NOTIFY inkScaleChanged)
    Q_PROPERTY(bool fontDrawn READ fontDrawn NOTIFY fontDrawnChanged)

public:
    // What a mask is made of: the same key gives the same pixels.
    struct MaskKey {
        QString family;
        QString text;
        int inkSize64 = 0;
        int offsetX64 = 0;
        int offsetY64 = 0;
        int side = 0;
        bool operator==(const MaskKey&) const = default;
    };
    // The layout of an icon in an item, in device pixels (offsets in 1/64).
    struct Layout {
        int side = 0;
        qreal x = 0; // item coordinates
        qreal y = 0;
        int inkSize64 = 0;
        int offsetX64 = 0;
        int offsetY64 = 0;
        double inkLeft = 0; // exact ink edges inside the mask
        double inkTop = 0;
        double ink = 0;
    };

    explicit PhosphorGlyph(QQuickItem* parent = nullptr);
    ~PhosphorGlyph() override;

    QString glyph() const { return glyph_; }
    void setGlyph(const QString& glyph);
    QString iconName() const { return iconName_; }
    void setIconName(const QString& name);
    bool filled() const { return filled_; }
    void setFilled(bool filled);
    bool caption() const { return caption_; }
    void setCaption(bool caption);
    QString overlay() const { return overlay_; }
    void setOverlay(const QString& overlay);
    qreal size() const { return size_; }
    void setSize(qreal size);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal inkScale() const { return inkScale_; }
    void setInkScale(qreal scale);
    bool fontDrawn() const { return fontDrawn_; }

    // The resolved font family and text; empty when nothing resolves.
    QString resolvedFamily() const { return key_.family; }
    QString resolvedText() const { return key_.text; }
    QImage mask() const { return mask_; }

    static Layout layoutFor(qreal ratio, qreal size, qreal inkScale, qreal width, qreal height);
    static QImage colorize(const QImage& mask, QColor color);
    static void clearCache();
    static int cachedMaskCount();

signals:
    void iconChanged();
    void sizeChanged();
    void colorChanged();
    void inkScaleChanged();
    void fontDrawnChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void resolve();
    void layOut();

    QString glyph_;
    QString iconName_;
    bool filled_ = false;
    bool caption_ = false;
    QString overlay_;
    qreal size_ = 16;
    QColor color_;
    qreal inkScale_ = 1;
    bool fontDrawn_ = false;

    MaskKey key_; // family and text; the numbers of the current mask
    QImage mask_;
    qreal x_ = 0;
    qreal y_ = 0;
    qreal ratio_ = 1;
    bool dirty_ = true;
};

} // namespace qx
