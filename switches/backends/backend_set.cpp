/*
 * Builds the set of back ends behind the switches and hands their ownership to the caller. One
 * settings source is chosen for both the theme and the explorer back end, so the two read from the
 * same place.
 */
#include "switches/backends/backend_set.h"

#include "qx/platform/desktop_settings.h"
#include "switches/backends/switch_audio.h"
#include "switches/backends/switch_explorer.h"
#include "switches/backends/switch_keep_awake.h"
#include "switches/backends/switch_radios.h"
#include "switches/backends/switch_theme.h"

namespace qx {

QString lidRecordPath(const QString& dataDir)
{
    // Without this test an empty folder would give "/lid-close.json" in the root directory.
    return dataDir.isEmpty() ? QString() : dataDir + QStringLiteral("/lid-close.json");
}

std::vector<std::unique_ptr<SwitchBackend>> systemSwitchBackends(const QString& dataDir)
{
    std::vector<std::unique_ptr<SwitchBackend>> backends;
    const SettingsSource source
        = platform::desktopSettingsStandIn() ? SettingsSource::Registry : SettingsSource::Desktop;
    backends.push_back(std::make_unique<SwitchTheme>(source));
    backends.push_back(std::make_unique<SwitchExplorer>(source));
    backends.push_back(std::make_unique<SwitchRadios>());
    backends.push_back(std::make_unique<SwitchAudio>());
    // Constructing this can already write to a power scheme, because a record left in the file is
    // put back at once.
    auto lidOverride = std::make_unique<LidOverride>(std::make_unique<SystemPlans>(), lidRecordPath(dataDir));
    backends.push_back(std::make_unique<SwitchKeepAwake>(&QDateTime::currentDateTime, std::move(lidOverride)));
    return backends;
}

} // namespace qx
