#pragma once

#include "capture/uikit/shadow_patch.h"

#include <QtGui/QColor>

namespace qx::uikit {

// The drop shadow of a rounded rectangle the item's size (a raised key's or
// pill's): its coverage blurred over `radius` with `samples` taps, coloured
// and moved down by `verticalOffset`. `sourceOpacity` is the rectangle's own
// alpha, which the shadow takes.
class BoxShadow : public ShadowPatch {
    Q_OBJECT
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(int samples READ samples WRITE setSamples NOTIFY samplesChanged)
    Q_PROPERTY(qreal verticalOffset READ verticalOffset WRITE setVerticalOffset NOTIFY verticalOffsetChanged)
    Q_PROPERTY(qreal sourceOpacity READ sourceOpacity WRITE setSourceOpacity NOTIFY sourceOpacityChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit BoxShadow(QQuickItem* parent = nullptr);

    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    int samples() const { return samples_; }
    void setSamples(int samples);
    qreal verticalOffset() const { return verticalOffset_; }
    void setVerticalOffset(qreal offset);
    qreal sourceOpacity() const { return sourceOpacity_; }
    void setSourceOpacity(qreal opacity);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

signals:
    void cornerRadiusChanged();
    void radiusChanged();
    void samplesChanged();
    void verticalOffsetChanged();
    void sourceOpacityChanged();
    void colorChanged();

protected:
    ShadowPicture picture(qreal dpr) const override;

private:
    qreal cornerRadius_ = 0;
    qreal radius_ = 4;
    int samples_ = 9;
    qreal verticalOffset_ = 0;
    qreal sourceOpacity_ = 1;
    QColor color_ = Qt::black;
};

} // namespace qx::uikit
