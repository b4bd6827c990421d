/*
 * Fades a picture by painting it at reduced opacity onto a transparent canvas.
 */
#include "capture/pins/pin_window_drawing.h"

#include <QPainter>

namespace qx::capture {

QImage withConstantAlpha(const QImage& picture, int alpha)
{
    // Full alpha needs no repaint and shares the pixels.
    if (alpha >= 255)
        return picture;
    QImage faded(picture.size(), QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(alpha / 255.0);
    painter.drawImage(0, 0, picture);
    return faded;
}

} // namespace qx::capture
