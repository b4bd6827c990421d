#pragma once

#include "switches/switch_backend.h"

#include <memory>
#include <vector>

namespace qx {

// The plug-in's back ends in the service's order. The lid-close record
// lives in the data folder; without one no record is kept.
std::vector<std::unique_ptr<SwitchBackend>> systemSwitchBackends(const QString& dataDir);

// Where "lid-close.json" lives for a data folder; empty without one.
QString lidRecordPath(const QString& dataDir);

} // namespace qx
