#pragma once

#include "qx/platform/shape_cut.h"

#include <QImage>
#include <QPainter>
#include <QRasterWindow>

namespace qx::platform::surface {

// A window drawn from a premultiplied picture, 1:1 in device pixels from the
// top-left; what the picture leaves uncovered is transparent. Without a
// compositing manager it is cut to what the picture draws.
struct PictureWindow : QRasterWindow {
    QImage picture;
    qint64 cutPicture = 0; // the picture the window's shape was last made for
    bool cutComposited = false;

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(0, 0), size()), Qt::transparent);
        if (!picture.isNull())
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(picture.size()) / devicePixelRatio()), picture);
        cut();
    }

    void cut()
    {
        const bool composited = compositorRunning();
        if (cutPicture == picture.cacheKey() && cutComposited == composited && cutPicture != 0)
            return;
        followCompositor(*this);
        if (cutToDrawnShape(*this, picture)) {
            cutPicture = picture.cacheKey();
            cutComposited = composited;
        }
    }
};

} // namespace qx::platform::surface
