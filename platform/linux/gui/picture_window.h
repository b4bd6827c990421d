#pragma once

#include <QImage>
#include <QPainter>
#include <QRasterWindow>

namespace qx::platform::surface {

// A window drawn from a premultiplied picture, 1:1 in device pixels from the
// top-left; what the picture leaves uncovered is transparent.
struct PictureWindow : QRasterWindow {
    QImage picture;

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(0, 0), size()), Qt::transparent);
        if (!picture.isNull())
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(picture.size()) / devicePixelRatio()), picture);
    }
};

} // namespace qx::platform::surface
