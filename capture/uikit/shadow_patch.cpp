/*
 * Draws a picture from picture() as a grid of up to nine image nodes that share one texture.
 * Changes of size, pixel ratio or scene, and of properties set through change(), request an
 * update; the scene graph then calls updatePaintNode, which asks for the picture, refreshes the
 * texture if the pixels differ, and lays out the pieces again.
 */
#include "capture/uikit/shadow_patch.h"

#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGTexture>
#include <QtQuick/QSGTransformNode>

#include <array>
#include <memory>

namespace qx::uikit {

namespace {

// The patch's pieces under one node that owns their texture. A transform
// node, not a plain one: the software renderer keeps the place, opacity and
// clip of transform nodes only, and pieces added later under a plain node
// would be drawn at the window's origin, unclipped and fully opaque.
class PatchNode : public QSGTransformNode {
public:
    QImage image;
    std::unique_ptr<QSGTexture> texture;
};

// The three spans of a direction: in the picture's pixels and in item units.
struct Spans {
    std::array<qreal, 4> source;
    std::array<qreal, 4> target;
};

// Borders are in image pixels and become item units by division by dpr. With 41 pixels, borders of
// 20, dpr 2, start -10 and length 100, the source cuts are 0, 20, 21, 41 and the target cuts -10,
// 0, 80, 90, so one pixel is stretched over 80 units. On a short length the tail gets only what
// the head leaves, so the spans do not overlap.
Spans spansOf(int pixels, int before, int after, qreal start, qreal length, qreal dpr)
{
    const qreal head = std::min(before / dpr, length);
    const qreal tail = std::min(after / dpr, length - head);
    return {{0, qreal(before), qreal(pixels - after), qreal(pixels)},
        {start, start + head, start + length - tail, start + length}};
}

} // namespace

ShadowPatch::ShadowPatch(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void ShadowPatch::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void ShadowPatch::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        update();
}

QSGNode* ShadowPatch::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // Qt calls this on the render thread while the GUI thread is blocked, which is why picture()
    // may read the item's properties here.
    auto* node = static_cast<PatchNode*>(old);
    QQuickWindow* win = window();
    const qreal dpr = win ? win->effectiveDevicePixelRatio() : 1;
    ShadowPicture made = win ? picture(dpr) : ShadowPicture{};
    if (made.image.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new PatchNode;
    // Images compare by their pixels. A glow that only grows longer yields the same image, so the
    // texture stays and just the target rectangles move.
    if (!node->texture || node->image != made.image) {
        QSGTexture* texture = win->createTextureFromImage(made.image,
            QQuickWindow::CreateTextureOptions(QQuickWindow::TextureHasAlphaChannel | QQuickWindow::TextureCanUseAtlas));
        if (!texture) {
            delete node;
            return nullptr;
        }
        texture->setFiltering(QSGTexture::Linear);
        node->texture.reset(texture);
        node->image = made.image;
    }
    const Spans across = spansOf(
        made.image.width(), made.border.left(), made.border.right(), made.area.left(), made.area.width(), dpr);
    const Spans down = spansOf(
        made.image.height(), made.border.top(), made.border.bottom(), made.area.top(), made.area.height(), dpr);
    // The pieces are made afresh on each update, since the number of non-empty ones can change
    // with the size.
    while (QSGNode* child = node->firstChild()) {
        node->removeChildNode(child);
        delete child;
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF source(QPointF(across.source[column], down.source[row]),
                QPointF(across.source[column + 1], down.source[row + 1]));
            const QRectF target(QPointF(across.target[column], down.target[row]),
                QPointF(across.target[column + 1], down.target[row + 1]));
            // A picture 40 pixels wide with borders of 20 has no middle column, so its source
            // there is empty.
            if (source.isEmpty() || target.isEmpty())
                continue;
            QSGImageNode* piece = win->createImageNode();
            // The patch node owns the texture; a piece that owned it too would delete it a second
            // time.
            piece->setOwnsTexture(false);
            piece->setTexture(node->texture.get());
            piece->setFiltering(QSGTexture::Linear);
            piece->setSourceRect(source);
            piece->setRect(target);
            node->appendChildNode(piece);
        }
    }
    return node;
}

} // namespace qx::uikit
