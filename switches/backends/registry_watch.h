#pragma once

#include "qx/platform/registry_watch.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace qx {

// Calls onChange on the thread that made it after any value directly under
// HKEY_CURRENT_USER\subKey changed. A key that cannot be watched is logged
// and never reports.
class RegistryWatch {
public:
    RegistryWatch(const QString& subKey, std::function<void()> onChange);
    ~RegistryWatch();
    RegistryWatch(const RegistryWatch&) = delete;
    RegistryWatch& operator=(const RegistryWatch&) = delete;

private:
    void rearm();

    std::function<void()> onChange_;
    std::unique_ptr<platform::RegistryWatch> watch_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace qx
