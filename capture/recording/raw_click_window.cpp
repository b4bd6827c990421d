/*
 * Listens to raw input and hands left and right presses to a shared click stream. Presses the
 * program injected itself and those over the stream's control window are dropped on the way.
 */
#include "capture/recording/raw_click_window.h"

#include <QDebug>

namespace qx::capture::recording {

using platform::input::RawEvent;

RawClickWindow::RawClickWindow(std::shared_ptr<ClickStream> stream)
    : stream_(std::move(stream))
{
    platform::ErrorCode code = 0;
    listener_ = platform::input::RawInputListener::open(
        false, [this](const RawEvent& event) { onEvent(event); }, &code);
    // Events may already arrive while open() is still running; until this pointer is set,
    // onEvent() finds null and drops them.
    active_ = listener_.get();
    if (!listener_)
        qWarning().noquote() << "Screen capture: no raw mouse input for the clicks, error" << code;
}

RawClickWindow::~RawClickWindow()
{
    listener_.reset(); // joins the listening thread before the stream goes
}

void RawClickWindow::onEvent(const RawEvent& event)
{
    // Physical buttons 1 (left) and 3 (right); the system's swap makes the left one secondary.
    platform::input::RawInputListener* listener = active_.load();
    if (!listener || event.kind != RawEvent::Kind::ButtonPress || (event.detail != 1 && event.detail != 3)
        || listener->isOwnInjection(event))
        return;
    int x = 0, y = 0;
    // The position is asked for separately, and a press whose position cannot be read is left out.
    if (!listener->pointer(&x, &y))
        return;
    const std::uint32_t panel = stream_->controlWindow();
    if (panel && listener->windowContains(panel, x, y))
        return;
    const bool swapped = listener->buttonsSwapped();
    stream_->addAtServerTime(QPoint(x, y), event.detail == 1 ? swapped : !swapped, event.time);
}

} // namespace qx::capture::recording
