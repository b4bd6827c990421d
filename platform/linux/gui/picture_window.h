#pragma once

#include "platform/linux/gui/app_connection.h"
#include "qx/platform/shape_cut.h"

#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QRegion>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx::platform::surface {

// A window drawn from a premultiplied picture, 1:1 in device pixels from the
// top-left; what the picture leaves uncovered is transparent. Without a
// compositing manager it is cut to what the picture draws.
struct PictureWindow : QRasterWindow {
    QImage picture;
    bool cutsShape = true; // cut to what it draws while no compositing manager runs
    qint64 cutPicture = 0; // the picture the window's shape was last made for
    bool cutComposited = false;
    bool shaped = false;
    std::optional<std::vector<QRect>> shape; // the bounding shape set; nullopt: the whole window

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(0, 0), size()), Qt::transparent);
        if (!picture.isNull())
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(picture.size()) / devicePixelRatio()), picture);
        if (cutsShape)
            cut();
    }

    // A shape set again, even the same one, makes the server send crossing
    // events: it is set only when it changes.
    void cut()
    {
        const bool composited = compositorRunning();
        if (shaped && cutPicture == picture.cacheKey() && cutComposited == composited && cutPicture != 0)
            return;
        followCompositor(*this);
        std::optional<std::vector<QRect>> wanted;
        if (!composited)
            wanted = drawnShape(picture);
        if ((!shaped || wanted != shape) && !setBoundingShape(*this, wanted))
            return;
        shaped = true;
        shape = std::move(wanted);
        cutPicture = picture.cacheKey();
        cutComposited = composited;
    }

    // Gives the made window `className` as its instance and class name.
    void nameClass(const std::string& className)
    {
        xcb_connection_t* c = appConnection();
        if (!c || className.empty())
            return;
        // Instance and class, each ending in a NUL.
        const std::string value = className + '\0' + className + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), XCB_ATOM_WM_CLASS,
            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(value.size()), value.data());
    }

    // Before the window is resized with its top-left moving by -shift: a cut
    // window keeps its drawn area where it lies on the desktop as well, so a
    // pointer over what it draws does not leave it (and come back) before the
    // next paint cuts it anew.
    void holdShapeAcross(QPoint shift)
    {
        if (!shaped || !shape || shift.isNull())
            return;
        QRegion held;
        for (const QRect& r : *shape)
            held += r;
        held += held.translated(shift);
        std::vector<QRect> wanted(held.begin(), held.end());
        if (!setBoundingShape(*this, wanted))
            return;
        shape = std::move(wanted);
        cutPicture = 0;
        update();
    }
};

} // namespace qx::platform::surface
