/*
 * Holds the glow's parameters for QML and hands them, with the item's size and the pixel ratio, to
 * boxGlowPicture; each setter goes through the shared change helper with its field and signal.
 */
#include "capture/uikit/box_glow.h"

namespace qx::uikit {

BoxGlow::BoxGlow(QQuickItem* parent)
    : ShadowPatch(parent)
{
}

void BoxGlow::setGlowRadius(qreal radius) { change(glowRadius_, radius, &BoxGlow::glowRadiusChanged); }
void BoxGlow::setCornerRadius(qreal radius) { change(cornerRadius_, radius, &BoxGlow::cornerRadiusChanged); }
void BoxGlow::setSpread(qreal spread) { change(spread_, spread, &BoxGlow::spreadChanged); }

void BoxGlow::setColor(const QColor& color) { change(color_, color, &BoxGlow::colorChanged); }

ShadowPicture BoxGlow::picture(qreal dpr) const
{
    return boxGlowPicture(size(), glowRadius_, cornerRadius_, spread_, color_, dpr);
}

} // namespace qx::uikit
