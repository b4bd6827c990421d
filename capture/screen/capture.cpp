#include "capture/screen/capture.h"

#include <QQmlEngine>

namespace qx::capture {

struct Capture::Impl {
    QQmlEngine* engine = nullptr;
    Callbacks callbacks;
    CaptureSession session;
    State state = Idle;
};

Capture::Capture(QQmlEngine* engine, Callbacks callbacks, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    d->engine = engine;
    d->callbacks = std::move(callbacks);
}

Capture::~Capture() = default;

void Capture::toggle()
{
}
void Capture::captureCopy()
{
}
void Capture::capturePin()
{
}
void Capture::recognize(int)
{
}
void Capture::record()
{
}
void Capture::longScreenshot()
{
}
void Capture::captureNow(int, const QString&)
{
}
void Capture::startDelayed(int)
{
}
bool Capture::pinKey()
{
    return d->state != Idle;
}
void Capture::pinLastShot()
{
}
void Capture::restoreDraft()
{
}
void Capture::prewarmIn(int)
{
}
void Capture::setKeepLastInMemory(bool)
{
}
std::vector<std::pair<const void*, std::size_t>> Capture::pixelRanges() const
{
    return {};
}
void Capture::startQuick(QuickPurpose)
{
}
void Capture::setIncludeCursor(bool)
{
}
void Capture::setHdrFile(bool)
{
}
void Capture::setControlsUia(bool)
{
}
void Capture::setDelaySeconds(int)
{
}
void Capture::setMagnifier(bool)
{
}
void Capture::setHistoryFolder(const QString&)
{
}
void Capture::setHistoryLimit(int)
{
}
CaptureSession& Capture::session()
{
    return d->session;
}
Capture::State Capture::state() const
{
    return d->state;
}

} // namespace qx::capture
