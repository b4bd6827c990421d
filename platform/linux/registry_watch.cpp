#include "qx/platform/registry_watch.h"

#include "platform/linux/inotify_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>

namespace qx::platform {

namespace {

bool isFolder(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

} // namespace

struct RegistryWatch::State {
    RegistryHive hive = RegistryHive::CurrentUser;
    std::string key;
    std::string folder; // the hive's folder
    std::string hiveName;
    std::string ancestor; // the nearest existing folder above `folder` watched while it is missing
    bool reached = false; // `folder` itself is watched
    std::vector<RegistryNamedValue> seen;
    detail::InotifyWatch inotify;
    bool lost = false;

    std::vector<RegistryNamedValue> values() const
    {
        return registryValues(hive, key).value_or(std::vector<RegistryNamedValue>{});
    }

    // Watches the hive's folder, else the nearest folder above it that
    // exists, for the next folder on the way to appear.
    ErrorCode approach()
    {
        while (!reached) {
            std::string existing = folder;
            while (!isFolder(existing))
                existing = parentOf(existing);
            if (existing == ancestor)
                break;
            // The hive is replaced by a rename, so its folder is what is watched.
            const std::uint32_t mask
                = existing == folder ? IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE : IN_CREATE | IN_MOVED_TO;
            if (!inotify.add(existing, mask)) {
                if (errno == ENOENT || errno == ENOTDIR)
                    continue; // gone again meanwhile
                return lastError();
            }
            if (existing == folder)
                reached = true;
            else
                ancestor = existing; // a deeper folder may have come meanwhile: look again
        }
        return error::success;
    }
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
    state.folder = path.substr(0, slash);
    state.hiveName = path.substr(slash + 1);
    ErrorCode code = state.inotify.valid() ? state.approach() : lastError();
    // A key (or hive) that does not exist yet has no values; a damaged hive is refused.
    if (code == error::success && state.reached) {
        const auto values = registryValues(hive, key, &code);
        if (code == error::fileNotFound)
            code = error::success;
        state.seen = values.value_or(std::vector<RegistryNamedValue>{});
    }
    if (error)
        *error = code;
    return code == error::success ? std::move(watch) : nullptr;
}

int RegistryWatch::descriptor() const
{
    return state_->inotify.descriptor();
}

bool RegistryWatch::takeChange(ErrorCode* error)
{
    State& state = *state_;
    bool hiveTouched = false;
    bool onTheWay = false;
    for (const auto& event : state.inotify.drain(&state.lost)) {
        if (event.folder == state.folder)
            hiveTouched = hiveTouched || event.name == state.hiveName;
        else
            onTheWay = true;
    }
    if (onTheWay && !state.reached) {
        state.lost = state.approach() != error::success || state.lost;
        // The hive may have been written before its folder was watched.
        hiveTouched = hiveTouched || state.reached;
    }
    if (error)
        *error = state.lost ? error::fileNotFound : error::success;
    if (!hiveTouched)
        return false;
    auto now = state.values();
    if (now == state.seen)
        return false;
    state.seen = std::move(now);
    return true;
}

} // namespace qx::platform
