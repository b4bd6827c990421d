/*
 * Finds the memory a window's software renderer paints into by putting a node in the scene graph
 * that draws nothing and looks at the painter in use. The node hands the image's address, byte
 * count and size to a callback, which stores them under a mutex. Item and node share ownership of
 * that storage, so a render that comes after the item is gone still writes to live memory.
 */
#include "capture/screen/frame_pages.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>

namespace qx::capture {

namespace {

class NotingNode : public QSGRenderNode {
public:
    NotingNode(QQuickWindow* window, std::function<void(const FramePages::Seen&)> note)
        : window_(window)
        , note_(std::move(note))
    {
    }

    void render(const RenderState*) override
    {
        QSGRendererInterface* renderer = window_ ? window_->rendererInterface() : nullptr;
        if (!renderer || renderer->graphicsApi() != QSGRendererInterface::Software)
            return;
        auto* painter = static_cast<QPainter*>(renderer->getResource(window_, QSGRendererInterface::PainterResource));
        QPaintDevice* device = painter ? painter->device() : nullptr;
        // The cast below holds only for a QImage; on another device the last noted value stays.
        if (!device || device->devType() != QInternal::Image)
            return;
        const auto* image = static_cast<const QImage*>(device);
        note_({{reinterpret_cast<std::uintptr_t>(image->constBits()), std::uint64_t(image->sizeInBytes())},
            image->size()});
    }

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return QRectF(0, 0, 1, 1); }

private:
    QQuickWindow* window_;
    std::function<void(const FramePages::Seen&)> note_;
};

} // namespace

FramePages::FramePages(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode.
    setFlag(ItemHasContents);
    setSize(QSizeF(1, 1));
}

FramePages::Seen FramePages::seen() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->seen;
}

QSGNode* FramePages::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    if (old)
        return old;
    return new NotingNode(window(), [shared = shared_](const Seen& seen) {
        std::lock_guard lock(shared->mutex);
        shared->seen = seen;
    });
}

} // namespace qx::capture
