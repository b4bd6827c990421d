#pragma once

#include "capture/uikit/shadow_patch.h"

#include <QtGui/QColor>

namespace qx::uikit {

// A soft glow around the item's rectangle (a menu's or a card's shadow): the
// glow reaches `glowRadius` past the item, its corners `cornerRadius` round.
class BoxGlow : public ShadowPatch {
    Q_OBJECT
    Q_PROPERTY(qreal glowRadius READ glowRadius WRITE setGlowRadius NOTIFY glowRadiusChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY spreadChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit BoxGlow(QQuickItem* parent = nullptr);

    qreal glowRadius() const { return glowRadius_; }
    void setGlowRadius(qreal radius);
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);
    qreal spread() const { return spread_; }
    void setSpread(qreal spread);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

signals:
    void glowRadiusChanged();
    void cornerRadiusChanged();
    void spreadChanged();
    void colorChanged();

protected:
    ShadowPicture picture(qreal dpr) const override;

private:
    qreal glowRadius_ = 0;
    qreal cornerRadius_ = 0;
    qreal spread_ = 0;
    QColor color_ = Qt::white;
};

} // namespace qx::uikit
