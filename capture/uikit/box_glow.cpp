#include "capture/uikit/box_glow.h"

namespace qx::uikit {

BoxGlow::BoxGlow(QQuickItem* parent)
    : ShadowPatch(parent)
{
}

void BoxGlow::change(qreal& field, qreal value, void (BoxGlow::*changed)())
{
    if (qFuzzyCompare(field + 1, value + 1))
        return;
    field = value;
    update();
    emit (this->*changed)();
}

void BoxGlow::setGlowRadius(qreal radius) { change(glowRadius_, radius, &BoxGlow::glowRadiusChanged); }
void BoxGlow::setCornerRadius(qreal radius) { change(cornerRadius_, radius, &BoxGlow::cornerRadiusChanged); }
void BoxGlow::setSpread(qreal spread) { change(spread_, spread, &BoxGlow::spreadChanged); }

void BoxGlow::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
    emit colorChanged();
}

ShadowPicture BoxGlow::picture(qreal dpr) const
{
    return boxGlowPicture(size(), glowRadius_, cornerRadius_, spread_, color_, dpr);
}

} // namespace qx::uikit
