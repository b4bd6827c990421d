#pragma once

#include "switches/backends/registry_watch.h"

namespace qx::shell {

// Reports every change of a value directly under a key of the current
// user's registry, on the thread that made it, until destroyed; a key that
// cannot be watched is logged once and never reports. The switches plug-in's
// watch serves both.
using RegistryWatch = qx::RegistryWatch;

} // namespace qx::shell
