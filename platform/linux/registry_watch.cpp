#include "qx/platform/registry_watch.h"

#include "platform/linux/inotify_watch.h"

#include <sys/inotify.h>

namespace qx::platform {

struct RegistryWatch::State {
    RegistryHive hive = RegistryHive::CurrentUser;
    std::string key;
    std::string hiveName;
    std::optional<std::vector<RegistryNamedValue>> seen;
    detail::InotifyWatch inotify;
    bool lost = false;
};

RegistryWatch::RegistryWatch()
    : state_(std::make_unique<State>())
{
}

RegistryWatch::~RegistryWatch() = default;

std::unique_ptr<RegistryWatch> RegistryWatch::open(RegistryHive hive, std::string_view key, ErrorCode* error)
{
    std::unique_ptr<RegistryWatch> watch(new RegistryWatch);
    State& state = *watch->state_;
    const std::string path = registryHivePath(hive);
    const std::size_t slash = path.rfind('/');
    state.hive = hive;
    state.key = std::string(key);
    state.hiveName = path.substr(slash + 1);
    // The hive is replaced by a rename, so its folder is what is watched.
    if (!state.inotify.valid() || !state.inotify.add(path.substr(0, slash), IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE)) {
        const ErrorCode code = lastError();
        // Without the folder there is no hive, so no key either.
        if (error)
            *error = code == error::pathNotFound ? error::fileNotFound : code;
        return nullptr;
    }
    ErrorCode readError = error::success;
    state.seen = registryValues(hive, key, &readError);
    if (!state.seen) {
        if (error)
            *error = readError;
        return nullptr;
    }
    if (error)
        *error = error::success;
    return watch;
}

int RegistryWatch::descriptor() const
{
    return state_->inotify.descriptor();
}

bool RegistryWatch::takeChange(ErrorCode* error)
{
    State& state = *state_;
    bool hiveTouched = false;
    for (const auto& event : state.inotify.drain(&state.lost))
        hiveTouched = hiveTouched || event.name == state.hiveName;
    if (error)
        *error = state.lost ? error::fileNotFound : error::success;
    if (!hiveTouched)
        return false;
    auto now = registryValues(state.hive, state.key);
    if (now == state.seen)
        return false;
    state.seen = std::move(now);
    return true;
}

} // namespace qx::platform
