#include "capture/shell/ocr_bubble_watch.h"

#include "qx/platform/input_events.h"
#include "qx/platform/root_watch.h"
#include "qx/platform/window.h"

#include <QtCore/QDebug>
#include <QtCore/QMetaObject>
#include <QtGui/QWindow>

namespace qx::captureplugin {

namespace {

using platform::input::RawEvent;

// The buttons of a click: left, middle, right, back and forward; the wheel's
// "buttons" 4 to 7 scroll and dismiss nothing.
bool isClickButton(std::uint32_t button)
{
    return button == 1 || button == 2 || button == 3 || button == 8 || button == 9;
}

} // namespace

OcrBubbleWatch::OcrBubbleWatch(QObject* parent)
    : QObject(parent)
{
}

OcrBubbleWatch::~OcrBubbleWatch()
{
    // Joins the listening thread before anything it reaches goes.
    hearing_ = nullptr;
    listener_.reset();
}

void OcrBubbleWatch::watch(QWindow* window)
{
    stop();
    if (!window)
        return;
    watched_ = window;
    frontBefore_ = platform::foregroundWindow();
    const int generation = ++generation_;
    const auto bubble = std::uint32_t(window->winId());
    platform::ErrorCode error = 0;
    // The handler runs on the listener's thread; it only asks the X server
    // and posts what it found back here.
    listener_ = platform::input::RawInputListener::open(
        false,
        [this, bubble, generation](const RawEvent& event) {
            platform::input::RawInputListener* listener = hearing_.load();
            if (!listener || event.kind != RawEvent::Kind::ButtonPress || !isClickButton(event.detail)
                || listener->isOwnInjection(event))
                return;
            int x = 0, y = 0;
            if (!listener->pointer(&x, &y) || listener->windowContains(bubble, x, y))
                return;
            QMetaObject::invokeMethod(
                this, [this, generation] { pressedOutside(generation); }, Qt::QueuedConnection);
        },
        &error);
    hearing_ = listener_.get();
    if (!listener_)
        qWarning().noquote() << "Screen capture: presses outside the recognition card are not heard, error" << error;
    // Told after the watch has read all it was sent: stopping ends the watch.
    front_ = std::make_unique<platform::RootPropertyWatch>(
        std::vector<std::string>{"_NET_ACTIVE_WINDOW"}, [this, generation](const std::string&) {
            QMetaObject::invokeMethod(
                this, [this, generation] { frontChanged(generation); }, Qt::QueuedConnection);
        });
}

void OcrBubbleWatch::stop()
{
    ++generation_;
    hearing_ = nullptr;
    listener_.reset();
    front_.reset();
    watched_.clear();
    frontBefore_ = 0;
}

void OcrBubbleWatch::pressedOutside(int generation)
{
    if (generation == generation_ && watched_ && watched_->isVisible())
        fire();
}

void OcrBubbleWatch::frontChanged(int generation)
{
    if (generation != generation_ || !watched_ || !watched_->isVisible())
        return;
    const platform::WindowId front = platform::foregroundWindow();
    if (front != 0 && front != platform::WindowId(watched_->winId()) && front != frontBefore_)
        fire();
}

void OcrBubbleWatch::fire()
{
    stop();
    emit outsideActivated();
}

} // namespace qx::captureplugin
