/*
 * Turns readiness of a settings watch's descriptor into a callback, through a socket notifier that
 * exists only if the watch opened.
 */
#include "switches/backends/desktop_watch.h"

#include <QtCore/QDebug>

namespace qx {

DesktopWatch::DesktopWatch(const std::vector<platform::DesktopSetting>& settings, std::function<void()> onChange)
    : onChange_(std::move(onChange))
{
    platform::ErrorCode error = platform::error::success;
    watch_ = platform::DesktopSettingsWatch::open(settings, &error);
    if (!watch_) {
        qWarning("Desktop watch: not watching %u", error);
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(watch_->descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        if (watch_->takeChange() && onChange_)
            onChange_();
    });
}

// Members go in reverse order, so the notifier is gone before the watch whose descriptor it uses.
DesktopWatch::~DesktopWatch() = default;

} // namespace qx
