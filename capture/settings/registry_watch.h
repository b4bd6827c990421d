#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace qx::platform {
class RegistryWatch;
}

namespace qx::shell {

// Reports every change of a value directly under a key of the current
// user's registry, on the thread that made it, until destroyed. A key that
// cannot be watched is logged once; the watch then stays quiet.
class RegistryWatch {
public:
    RegistryWatch(const QString& subKey, std::function<void()> onChange);
    ~RegistryWatch();
    RegistryWatch(const RegistryWatch&) = delete;
    RegistryWatch& operator=(const RegistryWatch&) = delete;

    bool watching() const { return notifier_ != nullptr; }

private:
    void rearm();

    std::function<void()> onChange_;
    std::unique_ptr<platform::RegistryWatch> watch_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace qx::shell
