#pragma once

#include "qx/platform/radio.h"
#include "switches/switch_backend.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>

#include <memory>
#include <optional>
#include <vector>

namespace qx {

// "bluetooth" and "wlan": the computer's radios of each kind, read and
// switched together; for WLAN also whether it is connected and carries the
// internet connection.
class SwitchRadios : public SwitchBackend {
    Q_DECLARE_TR_FUNCTIONS(qx::SwitchRadios)
public:
    SwitchRadios();
    ~SwitchRadios() override;

    QStringList ids() const override { return {QStringLiteral("bluetooth"), QStringLiteral("wlan")}; }
    void watch(std::function<void(const QString&)> onChange) override;
    SwitchState read(const QString& id) override;
    SwitchWriteResult write(const QString& id, const SwitchIntent& intent) override;
    void stop() override;

private:
    // What the last look at the radios found.
    struct System {
        platform::RadioAccess access = platform::RadioAccess::Unspecified;
        std::optional<std::vector<platform::Radio>> radios;
    };
    void list();
    void report(const platform::RadioWatch::Change& change);
    void watchNetwork();

    std::shared_ptr<SwitchRelay> relay_;
    std::unique_ptr<System> system_;
    // Radios coming, going and switching; on the main thread.
    std::unique_ptr<platform::RadioWatch> radioWatch_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<platform::NetworkWatch> networkWatch_;
    std::unique_ptr<QSocketNotifier> networkNotifier_;
};

} // namespace qx
