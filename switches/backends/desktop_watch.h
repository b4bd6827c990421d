#pragma once

#include "qx/platform/desktop_settings.h"

#include <QtCore/QSocketNotifier>

#include <functional>
#include <memory>
#include <vector>

namespace qx {

// Calls onChange on the thread that made it after one of the desktop's
// settings changed. Settings that cannot be watched are logged and never report.
class DesktopWatch {
public:
    DesktopWatch(const std::vector<platform::DesktopSetting>& settings, std::function<void()> onChange);
    ~DesktopWatch();
    DesktopWatch(const DesktopWatch&) = delete;
    DesktopWatch& operator=(const DesktopWatch&) = delete;

private:
    std::function<void()> onChange_;
    std::unique_ptr<platform::DesktopSettingsWatch> watch_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace qx
