#pragma once

#include "switches/backends/desktop_watch.h"
#include "switches/backends/registry_watch.h"
#include "switches/switch_backend.h"

#include <QtCore/QCoreApplication>

#include <memory>

namespace qx {

// Where the theme and file-manager switches keep their values: the
// desktop's own settings, or the registry stand-in.
enum class SettingsSource { Registry, Desktop };

// "hidden-files" and "file-extensions": the file manager's view settings,
// DWORD values of the current user's Explorer key. On the desktop hidden
// files are the file choosers' and file managers' settings (GTK 4's, GTK 3's,
// Nemo's, Caja's, those installed); file extensions are always shown there,
// so that switch is absent.
class SwitchExplorer : public SwitchBackend {
    Q_DECLARE_TR_FUNCTIONS(qx::SwitchExplorer)
public:
    static const QString advancedKey;

    explicit SwitchExplorer(SettingsSource source = SettingsSource::Registry)
        : source_(source)
    {
    }

    QStringList ids() const override { return {QStringLiteral("hidden-files"), QStringLiteral("file-extensions")}; }
    void watch(std::function<void(const QString&)> onChange) override;
    SwitchState read(const QString& id) override;
    SwitchWriteResult write(const QString& id, const SwitchIntent& intent) override;

private:
    // Writes the switch's value; the error code of a failed write. `wrote`:
    // whether a value was written (on the desktop, the first of its keys).
    platform::ErrorCode store(const QString& id, bool on, bool* wrote);

    SettingsSource source_;
    std::unique_ptr<RegistryWatch> registryWatch_;
    std::unique_ptr<DesktopWatch> desktopWatch_;
};

// A DWORD of HKEY_CURRENT_USER; `fallback` when it is missing or not a DWORD.
std::uint32_t currentUserDword(const QString& key, const char* name, std::uint32_t fallback);

} // namespace qx
