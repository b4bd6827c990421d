#pragma once

// Keeps a translucent Qt Quick window cut to what it draws while no
// compositing manager runs, where X shows no translucency: the window's
// frames are read back and their drawn part becomes its bounding shape. With
// the OpenGL renderer the frame is read on the render thread as it is drawn
// and cut before it shows; the software renderer's buffer is read on the GUI
// thread just after it is shown. A frame is read at once after a quiet spell,
// else at most every cutIntervalMs while the window keeps changing, the last
// change always. With a compositing manager the window keeps its mask alone.

#include "qx/platform/window.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

class QQuickWindow;

namespace qx {

class ShapeFollower : public QObject {
    Q_OBJECT

public:
    static constexpr int cutIntervalMs = 40;

    // The window must have its native window already; the follower is its child.
    explicit ShapeFollower(QQuickWindow& window);

    // The most of the window that may show, in its logical coordinates
    // (empty: all of it); with a compositing manager, the window's mask.
    void setMask(const QRegion& mask);
    // No compositing manager runs: the window shows only what it draws.
    bool cutting() const { return m_cutting; }

signals:
    void cuttingChanged(bool cutting);

private:
    void setCutting(bool on);
    void frameShown();
    void cutNow();
    void readFrame();
    void apply(std::optional<std::vector<QRect>> drawn);

    QQuickWindow& m_window;
    const platform::WindowId m_id;
    const bool m_software; // not OpenGL: read from the renderer's own picture
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_cutting = false;
    QRegion m_mask;
    std::atomic<bool> m_cuttingNow{false};
    std::atomic<bool> m_forced{false};
    std::atomic<qint64> m_lastCut{-cutIntervalMs};
    std::atomic<quint64> m_swapped{0}; // frames shown
    std::atomic<quint64> m_read{0}; // the count of frames shown once the last one read is
    QSize m_frameSize; // device pixels, taken while the GUI thread waits for the sync

    std::mutex m_lock; // guards what follows, which render threads use too
    std::vector<QRect> m_deviceMask;
    std::optional<std::vector<QRect>> m_drawn; // what the last frame read drew
    std::optional<std::vector<QRect>> m_shape; // as set while cutting
};

} // namespace qx
