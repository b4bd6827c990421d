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
    // Sets a property the picture is made from: the item is drawn again and `changed` told.
    template <typename Item, typename Value>
    void change(Value& field, const Value& value, void (Item::*changed)())
    {
        if (same(field, value))
            return;
        field = value;
        update();
        emit(static_cast<Item*>(this)->*changed)();
    }

    // The picture for the item's current size and properties at `dpr`.
    virtual ShadowPicture picture(qreal dpr) const = 0;

    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    static bool same(qreal a, qreal b) { return qFuzzyCompare(a + 1, b + 1); }
    template <typename Value>
    static bool same(const Value& a, const Value& b)
    {
        return a == b;
    }
};

} // namespace qx::uikit
