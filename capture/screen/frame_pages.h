#pragma once

#include "qx/platform/memory.h"

#include <QQuickItem>

#include <memory>
#include <mutex>

namespace qx::capture {

// An item that draws nothing and notes, each frame it is drawn in, where the
// software renderer paints its window: the window's backing store in
// memory. A hidden window gives those pages back, and a capture's start maps
// them in again ahead of its first frame. Nothing is noted where the window
// draws with a graphics API.
class FramePages : public QQuickItem {
public:
    struct Seen {
        platform::MemoryRange range;
        QSize pixels;
    };

    explicit FramePages(QQuickItem* parent);

    // The backing store's bytes and size in pixels seen in the last frame;
    // empty before one.
    Seen seen() const;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    struct Shared {
        mutable std::mutex mutex;
        Seen seen;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

} // namespace qx::capture
