#pragma once

#include "capture/uikit/shadow_pictures.h"

#include <QtQuick/QQuickItem>

namespace qx::uikit {

// An item that shows a shadow picture made on the CPU as up to nine image
// nodes: corners as they are, edges and middle stretched. Every scene graph
// renderer draws it, the software one included.
class ShadowPatch : public QQuickItem {
    Q_OBJECT

public:
    explicit ShadowPatch(QQuickItem* parent = nullptr);

protected:
    // The picture for the item's current size and properties at `dpr`.
    virtual ShadowPicture picture(qreal dpr) const = 0;

    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
};

} // namespace qx::uikit
