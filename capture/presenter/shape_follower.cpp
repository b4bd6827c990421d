#include "capture/presenter/shape_follower.h"

#include "qx/platform/shape_cut.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

// A logical region in device pixels, each rectangle aligned outwards.
std::vector<QRect> devicePixels(const QRegion& region, double dpr)
{
    QRegion device;
    for (const QRect& r : region)
        device += QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr).toAlignedRect();
    return {device.begin(), device.end()};
}

std::vector<QRect> within(const std::vector<QRect>& drawn, const std::vector<QRect>& mask)
{
    if (mask.empty())
        return drawn;
    QRegion inside;
    inside.setRects(mask.data(), int(mask.size()));
    QRegion shape;
    shape.setRects(drawn.data(), int(drawn.size()));
    shape &= inside;
    return {shape.begin(), shape.end()};
}

} // namespace

ShapeFollower::ShapeFollower(QQuickWindow& window)
    : QObject(&window)
    , m_window(window)
    , m_id(platform::WindowId(window.winId()))
    , m_software(window.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ShapeFollower::cutNow);
    connect(
        &window, &QQuickWindow::beforeSynchronizing, this,
        [this] {
            m_frameSize = QSize(qRound(m_window.width() * m_window.devicePixelRatio()),
                qRound(m_window.height() * m_window.devicePixelRatio()));
        },
        Qt::DirectConnection);
    connect(&window, &QQuickWindow::afterRendering, this, &ShapeFollower::readFrame, Qt::DirectConnection);
    connect(
        &window, &QQuickWindow::frameSwapped, this, [this] { ++m_swapped; }, Qt::DirectConnection);
    connect(&window, &QQuickWindow::frameSwapped, this, &ShapeFollower::frameShown, Qt::QueuedConnection);
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!m_cutting)
            return;
        // Shown again, it starts afresh rather than from what it drew before.
        if (!visible)
            apply(std::nullopt);
        m_forced = true;
    });
    platform::followCompositor(*this, [this](bool composited) { setCutting(!composited); });
    setCutting(!platform::compositorRunning());
}

void ShapeFollower::setMask(const QRegion& mask)
{
    m_mask = mask;
    std::optional<std::vector<QRect>> drawn;
    {
        std::lock_guard lock(m_lock);
        m_deviceMask = devicePixels(mask, m_window.devicePixelRatio());
        drawn = m_drawn;
    }
    if (m_cutting)
        apply(std::move(drawn));
    else
        m_window.setMask(mask);
}

void ShapeFollower::setCutting(bool on)
{
    if (on == m_cutting)
        return;
    m_cutting = on;
    {
        std::lock_guard lock(m_lock);
        m_cuttingNow = on;
        m_shape.reset();
    }
    if (on) {
        apply(std::nullopt);
        m_forced = true;
        cutNow();
    } else {
        m_timer.stop();
        m_window.setMask(m_mask);
    }
    emit cuttingChanged(on);
}

void ShapeFollower::frameShown()
{
    if (!m_cutting || m_read == m_swapped || m_timer.isActive())
        return;
    const qint64 wait = m_lastCut + cutIntervalMs - m_clock.elapsed();
    if (wait <= 0 && m_software)
        cutNow();
    else
        m_timer.start(int(std::max<qint64>(0, wait)));
}

void ShapeFollower::cutNow()
{
    if (!m_cutting || !m_window.isExposed())
        return;
    if (!m_software) {
        // The next frame is read as it is drawn.
        m_forced = true;
        m_window.update();
        return;
    }
    // Grabbing draws and shows what was still to come first.
    const QImage picture = m_window.grabWindow();
    m_read = m_swapped.load();
    m_lastCut = m_clock.elapsed();
    apply(platform::drawnShape(picture));
}

// On the render thread, the frame drawn but not yet shown.
void ShapeFollower::readFrame()
{
    if (!m_cuttingNow || m_software)
        return;
    const qint64 now = m_clock.elapsed();
    if (!m_forced.exchange(false) && now - m_lastCut < cutIntervalMs)
        return;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || m_frameSize.isEmpty())
        return;
    QImage picture(m_frameSize, QImage::Format_RGBA8888_Premultiplied);
    m_window.beginExternalCommands();
    QOpenGLFunctions* gl = context->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, context->defaultFramebufferObject());
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, picture.width(), picture.height(), GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
    m_window.endExternalCommands();
    m_read = m_swapped + 1;
    m_lastCut = now;
    // OpenGL keeps the bottom row first.
    apply(platform::drawnShape(picture.mirrored()));
}

void ShapeFollower::apply(std::optional<std::vector<QRect>> drawn)
{
    std::lock_guard lock(m_lock);
    if (!m_cuttingNow)
        return;
    // Until a frame has been read the window shows its mask, and so takes
    // clicks there as soon as it shows; without a mask, nothing.
    std::vector<QRect> shape = drawn ? within(*drawn, m_deviceMask) : m_deviceMask;
    m_drawn = std::move(drawn);
    // The same shape set again makes the server send crossing events.
    if (m_shape == shape)
        return;
    if (platform::setBoundingShape(m_id, shape))
        m_shape = std::move(shape);
}

} // namespace qx
