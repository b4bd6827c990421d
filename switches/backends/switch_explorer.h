#pragma once

#include "switches/backends/registry_watch.h"
#include "switches/switch_backend.h"

#include <QtCore/QCoreApplication>

#include <memory>

namespace qx {

// "hidden-files" and "file-extensions": the file manager's view settings,
// DWORD values of the current user's Explorer key.
class SwitchExplorer : public SwitchBackend {
    Q_DECLARE_TR_FUNCTIONS(qx::SwitchExplorer)
public:
    static const QString advancedKey;

    QStringList ids() const override { return {QStringLiteral("hidden-files"), QStringLiteral("file-extensions")}; }
    void watch(std::function<void(const QString&)> onChange) override;
    SwitchState read(const QString& id) override;
    SwitchWriteResult write(const QString& id, const SwitchIntent& intent) override;

private:
    std::unique_ptr<RegistryWatch> registryWatch_;
};

// A DWORD of HKEY_CURRENT_USER; `fallback` when it is missing or not a DWORD.
std::uint32_t currentUserDword(const QString& key, const char* name, std::uint32_t fallback);

} // namespace qx
