#pragma once

#include "switches/backends/registry_watch.h"
#include "switches/switch_backend.h"

#include <QtCore/QCoreApplication>

#include <memory>

namespace qx {

// "theme": on is dark and off light, for apps and the system; mixed when
// the two differ; a high-contrast theme blocks it.
class SwitchTheme : public SwitchBackend {
    Q_DECLARE_TR_FUNCTIONS(qx::SwitchTheme)
public:
    static const QString personalizeKey;
    // Where the high-contrast theme's flags live; bit 0 is "on".
    static const QString highContrastKey;

    QStringList ids() const override { return {QStringLiteral("theme")}; }
    void watch(std::function<void(const QString&)> onChange) override;
    SwitchState read(const QString& id) override;
    SwitchWriteResult write(const QString& id, const SwitchIntent& intent) override;

private:
    // The personalisation values and the high-contrast setting, each
    // reporting "theme" when it changes.
    struct Watch {
        std::unique_ptr<RegistryWatch> personalize;
        std::unique_ptr<RegistryWatch> highContrast;
    };
    std::unique_ptr<Watch> themeWatch_;
};

} // namespace qx
