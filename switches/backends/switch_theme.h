#pragma once

#include "switches/backends/switch_explorer.h"

#include <QtCore/QCoreApplication>

#include <memory>

namespace qx {

// "theme": on is dark and off light, for apps and the system; mixed when
// the two differ; a high-contrast theme blocks it. The desktop keeps one
// colour scheme for both ("prefer-dark" is dark, any other light); without
// that setting the switch is absent.
class SwitchTheme : public SwitchBackend {
    Q_DECLARE_TR_FUNCTIONS(qx::SwitchTheme)
public:
    static const QString personalizeKey;
    // Where the high-contrast theme's flags live; bit 0 is "on".
    static const QString highContrastKey;

    explicit SwitchTheme(SettingsSource source = SettingsSource::Registry)
        : source_(source)
    {
    }

    QStringList ids() const override { return {QStringLiteral("theme")}; }
    void watch(std::function<void(const QString&)> onChange) override;
    SwitchState read(const QString& id) override;
    SwitchWriteResult write(const QString& id, const SwitchIntent& intent) override;

private:
    // The personalisation values and the high-contrast setting (or the
    // desktop's), each reporting "theme" when it changes.
    struct Watch {
        std::unique_ptr<RegistryWatch> personalize;
        std::unique_ptr<RegistryWatch> highContrast;
        std::unique_ptr<DesktopWatch> desktop;
    };
    // Sets apps and system dark or light; false when a value was not
    // written, `wrote` set when one was.
    bool store(bool dark, bool* wrote);

    SettingsSource source_;
    std::unique_ptr<Watch> themeWatch_;
};

} // namespace qx
