/*
 * Keeps the requested position in a dynamic property on the window itself, so it goes away with
 * the window.
 */
#include "capture/uikit/asked_position.h"

#include <QVariant>
#include <QWindow>

namespace qx::capture {

namespace {

constexpr char askedProperty[] = "quilletAskedPosition";

} // namespace

void moveWindowTo(QWindow* window, QPoint at)
{
    window->setProperty(askedProperty, at);
    window->setPosition(at);
}

std::optional<QPoint> askedPosition(const QWindow* window)
{
    const QVariant asked = window->property(askedProperty);
    if (!asked.isValid())
        return std::nullopt;
    return asked.toPoint();
}

void forgetAskedPosition(QWindow* window)
{
    // Setting an invalid QVariant removes the dynamic property, which askedPosition then reports
    // as nullopt.
    window->setProperty(askedProperty, QVariant());
}

} // namespace qx::capture
