#pragma once

#include "qx/platform/errors.h"
#include "qx/platform/registry.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Watches the values directly under one registry key of the file-backed
// registry (registry.h) through inotify on the hive's folder. The descriptor
// turns readable after the hive file changed, like the event a key
// notification sets; takeChange then says whether this key's values did.
// A key, hive or folder that does not exist yet is watched from the nearest
// folder that does, and its values count from when it appears.
namespace qx::platform {

class RegistryWatch {
public:
    ~RegistryWatch();
    RegistryWatch(const RegistryWatch&) = delete;
    RegistryWatch& operator=(const RegistryWatch&) = delete;

    // Starts watching `key`. None with the error when the hive is damaged
    // (invalidData) or inotify fails.
    static std::unique_ptr<RegistryWatch> open(RegistryHive hive, std::string_view key, ErrorCode* error = nullptr);

    // Poll it for reading (a QSocketNotifier, poll(2)).
    int descriptor() const;

    // Reads the pending events without blocking; true when a value under the
    // key was added, changed or removed since the last call (or the start).
    // `error` gets fileNotFound once the hive's folder is gone: the watch
    // then stays quiet.
    bool takeChange(ErrorCode* error = nullptr);

private:
    RegistryWatch();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform
