/*
 * Holds a drop shadow's parameters, which the setters pass through the shared change helper, and
 * gives them to boxShadowPicture when a picture is asked for.
 */
#include "capture/uikit/box_shadow.h"

#include <algorithm>

namespace qx::uikit {

BoxShadow::BoxShadow(QQuickItem* parent)
    : ShadowPatch(parent)
{
}

void BoxShadow::setCornerRadius(qreal radius) { change(cornerRadius_, radius, &BoxShadow::cornerRadiusChanged); }
void BoxShadow::setRadius(qreal radius) { change(radius_, radius, &BoxShadow::radiusChanged); }
void BoxShadow::setVerticalOffset(qreal offset) { change(verticalOffset_, offset, &BoxShadow::verticalOffsetChanged); }
void BoxShadow::setSourceOpacity(qreal opacity) { change(sourceOpacity_, opacity, &BoxShadow::sourceOpacityChanged); }

// Clamped before the comparison, so 100 is stored as 64 and -3 as 0.
void BoxShadow::setSamples(int samples) { change(samples_, std::clamp(samples, 0, 64), &BoxShadow::samplesChanged); }

void BoxShadow::setColor(const QColor& color) { change(color_, color, &BoxShadow::colorChanged); }

ShadowPicture BoxShadow::picture(qreal dpr) const
{
    QColor shown = color_;
    // The two alphas multiply: a colour at 0.5 with source opacity 0.5 is drawn at 0.25.
    shown.setAlphaF(float(color_.alphaF() * std::clamp(sourceOpacity_, qreal(0), qreal(1))));
    return boxShadowPicture(size(), cornerRadius_, radius_, samples_, verticalOffset_, shown, dpr);
}

} // namespace qx::uikit
