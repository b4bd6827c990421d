/*
 * Watches one key under the current user's hive and calls back when a change is taken from the
 * watch. The descriptor's notifier drives it.
 */
#include "switches/backends/registry_watch.h"

#include <QtCore/QDebug>

namespace qx {

RegistryWatch::RegistryWatch(const QString& subKey, std::function<void()> onChange)
    : onChange_(std::move(onChange))
{
    platform::ErrorCode error = platform::error::success;
    watch_ = platform::RegistryWatch::open(platform::RegistryHive::CurrentUser, subKey.toStdString(), &error);
    if (!watch_) {
        qWarning("Registry watch: not watching %s %u", qPrintable(subKey), error);
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(watch_->descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { rearm(); });
}

RegistryWatch::~RegistryWatch() = default;

// Runs on each activation of the notifier. An error turns the notifier off for good, yet a change
// taken by the same call is still reported.
void RegistryWatch::rearm()
{
    platform::ErrorCode error = platform::error::success;
    const bool changed = watch_->takeChange(&error);
    if (error != platform::error::success) {
        qWarning("Registry watch: cannot watch again");
        notifier_->setEnabled(false);
    }
    if (changed && onChange_)
        onChange_();
}

} // namespace qx
