#pragma once

#include "switches/switch_backend.h"

#include <memory>
#include <vector>

namespace qx {

// The plug-in's back ends in the service's order. The lid-close record
// lives in the data folder, else in the user's state folder, so an override
// left by a run that died is always put back at the next start.
std::vector<std::unique_ptr<SwitchBackend>> systemSwitchBackends(const QString& dataDir);

// Where "lid-close.json" lives for a data folder.
QString lidRecordPath(const QString& dataDir);

} // namespace qx
