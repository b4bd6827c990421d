/*
 * Keeps the machine awake on request, reads and sets what closing the lid does, and reports the
 * active power scheme. powerStandIn() chooses between two ways of working: with QX_PLATFORM_ROOT
 * set, everything is kept in small key=value files under powerFolder(); otherwise logind is asked,
 * and its inhibitor locks do the work. With logind there is a single scheme, and the lid setting
 * lasts only as long as this process holds its lock. That lid state is shared by the whole process
 * behind a mutex, while each PowerRequest owns its own lock or file.
 */
#include "qx/platform/power.h"

#include "platform/linux/desktop/lid_switch.h"
#include "platform/linux/desktop/logind.h"
#include "platform/linux/desktop/screen_hold.h"
#include "platform/linux/inotify_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>

namespace qx::platform {

namespace {

// The one scheme the logind way knows. With files it is also the default when none is named, and
// it needs no file of its own.
constexpr char balancedScheme[] = "381b4222-f694-41f0-9685-ff5bb260df2e";

// A missing file gives an empty map, just as an empty one does. Lines without "=" are skipped, the
// first "=" splits, so "a=b=c" gives "b=c" for "a", and a repeated key keeps its last value.
std::map<std::string, std::string> readValues(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (const std::size_t equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    return values;
}

ErrorCode makeFolders(const std::string& path)
{
    // Starts at 1 to pass over the leading slash: "/a/b/c" makes "/a" and "/a/b" here and the last
    // folder below. A folder that is already there is no error.
    for (std::size_t slash = 1; (slash = path.find('/', slash)) != std::string::npos; ++slash)
        if (::mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            return lastError();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return lastError();
    return error::success;
}

// Writes a file whole through a temporary name and a rename.
ErrorCode writeValues(const std::string& path, const std::map<std::string, std::string>& values)
{
    const std::size_t slash = path.rfind('/');
    if (ErrorCode made = makeFolders(path.substr(0, slash)); made != error::success)
        return made;
    std::ostringstream text;
    for (const auto& [key, value] : values)
        text << key << '=' << value << '\n';
    // In the same folder as the target, so the rename stays within one file system and replaces
    // the file in one step: a reader sees the old content or the new, not half of it.
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return lastError();
    const std::string bytes = text.str();
    // A short write counts as a failure, but it sets no errno, hence the separate writeFault
    // below.
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // Taken before the unlink, which could overwrite errno.
        const ErrorCode failure = written ? lastError() : error::writeFault;
        ::unlink(temporary.c_str());
        return failure;
    }
    return error::success;
}

// Accepts 36 characters with dashes at 8, 13, 18 and 23 and lower-case hex digits elsewhere. The
// string becomes a file name in schemePath(), so check it here first: what passes contains no
// slash or dot.
bool validScheme(const std::string& scheme)
{
    if (scheme.size() != 36)
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = scheme[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::string schemePath(const std::string& scheme)
{
    return powerFolder() + "/schemes/" + scheme;
}

const char* sourceKey(PowerSource source)
{
    return source == PowerSource::Ac ? "lid-ac" : "lid-dc";
}

constexpr char lidReason[] = "Quillet：保持唤醒";

// logind's lid-close action by its name; none for a name it may add later.
std::optional<std::uint32_t> actionNamed(const std::string& name)
{
    // The numbers are those powerWriteLidAction() accepts, 0 to 3. Several names share one, so a
    // number cannot be turned back into logind's name.
    static const std::map<std::string, std::uint32_t> actions{{"ignore", 0}, {"lock", 0}, {"suspend", 1},
        {"hibernate", 2}, {"hybrid-sleep", 2}, {"suspend-then-hibernate", 2}, {"poweroff", 3}, {"halt", 3},
        {"reboot", 3}, {"kexec", 3}};
    const auto found = actions.find(name);
    return found == actions.end() ? std::nullopt : std::optional(found->second);
}

// What logind itself does when the lid closes on this source. On mains power
// an empty setting means the battery's.
ErrorCode configuredLidAction(PowerSource source, std::uint32_t* action)
{
    ErrorCode error = error::success;
    std::optional<std::string> name;
    if (source == PowerSource::Ac)
        name = detail::logindProperty("HandleLidSwitchExternalPower", &error);
    if (!name && error == fromErrno(ETIMEDOUT))
        return error; // a logind that gave no answer in time is not asked again
    // Reached for the battery, for an empty mains setting, and when the mains property could not
    // be read for a reason other than the timeout.
    if (!name || name->empty())
        name = detail::logindProperty("HandleLidSwitch", &error);
    if (!name)
        return error;
    const std::optional<std::uint32_t> known = actionNamed(*name);
    if (!known)
        return error::invalidData;
    *action = *known;
    return error::success;
}

// The sources this process set to "do nothing" and the lock that does it.
struct LidHold {
    // Guards both fields below. One lock serves both sources, and it is open exactly while at
    // least one of them is held.
    std::mutex mutex;
    bool held[2] = {false, false};
    int lock = -1;
};

LidHold& lidHold()
{
    static LidHold hold;
    return hold;
}

ErrorCode readHeldLidAction(const std::string& scheme, PowerSource source, std::uint32_t* action)
{
    if (scheme != balancedScheme)
        return error::fileNotFound;
    LidHold& hold = lidHold();
    std::lock_guard lock(hold.mutex);
    // Our own hold overrides logind's setting, so the answer is 0 without a call. Otherwise logind
    // is asked with the mutex still held, and other lid calls wait meanwhile.
    if (hold.held[static_cast<int>(source)]) {
        *action = 0;
        return error::success;
    }
    return configuredLidAction(source, action);
}

// Action 0 takes a hold on this source. Any other action only lifts it, and the number itself is
// not kept: after writing 2 where logind is set to suspend, a read gives 1.
ErrorCode writeHeldLidAction(const std::string& scheme, PowerSource source, std::uint32_t action)
{
    if (scheme != balancedScheme)
        return error::fileNotFound;
    LidHold& hold = lidHold();
    std::lock_guard lock(hold.mutex);
    bool& held = hold.held[static_cast<int>(source)];
    if (action == 0 && !held) {
        std::uint32_t configured = 0;
        if (const ErrorCode read = configuredLidAction(source, &configured); read != error::success)
            return read;
        // logind already does nothing on this source, so no lock is needed and the source is not
        // marked as held.
        if (configured == 0)
            return error::success;
        // The second source reuses the lock of the first. If logind refuses, the function returns
        // before anything is marked as held.
        if (hold.lock < 0) {
            ErrorCode taken = error::success;
            hold.lock = detail::logindInhibit("handle-lid-switch", lidReason, &taken);
            if (hold.lock < 0)
                return taken;
        }
        held = true;
    } else if (action != 0) {
        held = false;
        // The lock goes back only when neither source needs it. With both held, lifting one leaves
        // it open and lifting the other closes it.
        if (!hold.held[0] && !hold.held[1] && hold.lock >= 0) {
            ::close(hold.lock);
            hold.lock = -1;
        }
    }
    return error::success;
}

} // namespace

bool powerStandIn()
{
    // A variable that is set but empty counts as not set, here and in powerFolder(), so the two
    // agree.
    const char* root = std::getenv("QX_PLATFORM_ROOT");
    return root && *root;
}

std::string powerFolder()
{
    if (const char* root = std::getenv("QX_PLATFORM_ROOT"); root && *root)
        return std::string(root) + "/power";
    // A relative path is passed over, as the XDG base directory specification asks, and HOME is
    // used in its place.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/quillet/platform/power";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/quillet/platform/power";
}

PowerRequest::~PowerRequest()
{
    release();
}

// Can run more than once: each resource is reset after it is given back, so the destructor finds
// nothing left to do after an explicit call.
void PowerRequest::release()
{
    screen_.reset();
    if (!path_.empty())
        ::unlink(path_.c_str());
    if (lock_ >= 0)
        ::close(lock_);
    path_.clear();
    lock_ = -1;
}

// The source is left with an empty path and -1, so its destructor neither deletes the file nor
// closes the lock that now belong here.
PowerRequest::PowerRequest(PowerRequest&& other) noexcept
    : path_(std::exchange(other.path_, {}))
    , lock_(std::exchange(other.lock_, -1))
    , reason_(std::move(other.reason_))
    , types_(other.types_)
    , screen_(std::move(other.screen_))
{
}

PowerRequest& PowerRequest::operator=(PowerRequest&& other) noexcept
{
    // Without this test, a self-assignment would release the very lock it is meant to keep.
    if (this != &other) {
        release();
        path_ = std::exchange(other.path_, {});
        lock_ = std::exchange(other.lock_, -1);
        reason_ = std::move(other.reason_);
        types_ = other.types_;
        screen_ = std::move(other.screen_);
    }
    return *this;
}

PowerRequest PowerRequest::create(const std::string& reason, ErrorCode* error)
{
    // Together with the process id this gives each request its own file, such as 4242.1 and then
    // 4242.2, also when threads create them at once.
    static std::atomic<unsigned> counter{0};
    PowerRequest request;
    if (!powerStandIn()) {
        // One lock keeps both the system (sleep) and the display (idle) awake.
        request.lock_ = detail::logindInhibit("sleep:idle", reason, error);
        request.reason_ = reason;
        return request;
    }
    const std::string folder = powerFolder() + "/requests";
    if (const std::map<std::string, std::string> refuse = readValues(powerFolder() + "/capabilities");
        refuse.count("refuse-requests") && refuse.at("refuse-requests") == "1") {
        *error = error::accessDenied;
        return request;
    }
    request.path_ = folder + "/" + std::to_string(::getpid()) + "." + std::to_string(++counter);
    request.reason_ = reason;
    *error = request.store();
    // Without a path, release() has no file to remove for a request that was not stored.
    if (*error != error::success)
        request.path_.clear();
    return request;
}

ErrorCode PowerRequest::store()
{
    // A held lock marks the logind way. It covers sleep and idle whatever the types are, so only
    // the screen hold follows them here; with files, the whole set is written anew each time.
    if (lock_ >= 0) {
        // The screen stays on only as far as the desktop offers; the lock keeps the system up either way.
        const bool display = types_ & (1u << static_cast<unsigned>(PowerRequestType::DisplayRequired));
        // Taken once and kept while the display is wanted. If an earlier attempt gave nothing, the
        // next store() tries again.
        if (display && !screen_)
            screen_ = detail::ScreenHold::take(reason_);
        else if (!display)
            screen_.reset();
        return error::success;
    }
    return writeValues(
        path_, {{"reason", reason_}, {"system", (types_ & 1) ? "1" : "0"}, {"display", (types_ & 2) ? "1" : "0"}});
}

ErrorCode PowerRequest::set(PowerRequestType type)
{
    if (!isValid())
        return error::invalidHandle;
    // The types are bits, not counts: setting one twice is undone by a single clear().
    types_ |= 1u << static_cast<unsigned>(type);
    return store();
}

ErrorCode PowerRequest::clear(PowerRequestType type)
{
    if (!isValid())
        return error::invalidHandle;
    types_ &= ~(1u << static_cast<unsigned>(type));
    return store();
}

bool powerLidPresent()
{
    if (!powerStandIn())
        return detail::inputHasLidSwitch("/sys/class/input");
    const auto values = readValues(powerFolder() + "/capabilities");
    return values.count("lid") && values.at("lid") == "1";
}

// logind has no policy that fixes the lid: its inhibitor locks always count.
bool powerLidActionLocked()
{
    if (!powerStandIn())
        return false;
    const auto values = readValues(powerFolder() + "/capabilities");
    return values.count("lid-policy") && values.at("lid-policy") == "1";
}

std::string powerActiveScheme()
{
    if (!powerStandIn())
        return balancedScheme;
    const auto values = readValues(powerFolder() + "/active");
    if (!values.count("scheme"))
        return balancedScheme;
    // A malformed name gives an empty string, unlike a missing one, which gives the default.
    // Callers can thus tell a broken file from an absent one.
    return validScheme(values.at("scheme")) ? values.at("scheme") : std::string();
}

ErrorCode powerSetActiveScheme(const std::string& scheme)
{
    if (!validScheme(scheme))
        return error::invalidParameter;
    // There is nothing to switch to with logind: the single scheme is accepted without any action
    // and other valid names are reported as not found.
    if (!powerStandIn())
        return scheme == balancedScheme ? error::success : error::fileNotFound;
    return writeValues(powerFolder() + "/active", {{"scheme", scheme}});
}

ErrorCode powerReadLidAction(const std::string& scheme, PowerSource source, std::uint32_t* action)
{
    if (!validScheme(scheme))
        return error::invalidParameter;
    if (!powerStandIn())
        return readHeldLidAction(scheme, source, action);
    struct stat st { };
    // Only the balanced scheme may lack a file. Its lid action is then 1, the same value used when
    // a file has no entry for this source.
    const bool exists = ::stat(schemePath(scheme).c_str(), &st) == 0;
    if (!exists && scheme != balancedScheme)
        return error::fileNotFound;
    const auto values = readValues(schemePath(scheme));
    const auto found = values.find(sourceKey(source));
    *action = found == values.end() ? 1 : static_cast<std::uint32_t>(std::strtoul(found->second.c_str(), nullptr, 10));
    return error::success;
}

ErrorCode powerWriteLidAction(const std::string& scheme, PowerSource source, std::uint32_t action)
{
    if (!validScheme(scheme) || action > 3)
        return error::invalidParameter;
    if (!powerStandIn())
        return writeHeldLidAction(scheme, source, action);
    auto values = readValues(schemePath(scheme));
    // An empty map may come from a missing file or from an empty one, and only the first means an
    // unknown scheme. The check also comes before the refusal below, so an unknown scheme is
    // reported as not found even when writes are refused.
    if (values.empty() && scheme != balancedScheme) {
        struct stat st { };
        if (::stat(schemePath(scheme).c_str(), &st) != 0)
            return error::fileNotFound;
    }
    const auto locked = readValues(powerFolder() + "/capabilities");
    if (locked.count("refuse-writes") && locked.at("refuse-writes") == "1")
        return error::accessDenied;
    // The file was read whole and is written back whole, so the entry for the other source is
    // kept.
    values[sourceKey(source)] = std::to_string(action);
    return writeValues(schemePath(scheme), values);
}

// The scheme last reported, next to the watch, so that takeChange() can tell a real change from a
// mere rewrite.
struct PowerSchemeWatch::State {
    detail::InotifyWatch inotify;
    std::string scheme;
};

PowerSchemeWatch::PowerSchemeWatch()
    : state_(std::make_unique<State>())
{
}

PowerSchemeWatch::~PowerSchemeWatch() = default;

std::unique_ptr<PowerSchemeWatch> PowerSchemeWatch::open(ErrorCode* error)
{
    if (!powerStandIn()) {
        if (error)
            *error = error::notSupported;
        return nullptr;
    }
    std::unique_ptr<PowerSchemeWatch> watch(new PowerSchemeWatch);
    const std::string folder = powerFolder();
    ErrorCode made = makeFolders(folder);
    // The folder is watched and not the file, because each write replaces the file by a rename and
    // a watch on the old one would go silent. The folder must exist for this, hence makeFolders()
    // first.
    if (made == error::success && !watch->state_->inotify.add(folder, IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE))
        made = lastError();
    if (error)
        *error = made;
    if (made != error::success)
        return nullptr;
    // Read after the watch is in place, so a change made in between is either in this value or
    // waiting as an event.
    watch->state_->scheme = powerActiveScheme();
    return watch;
}

int PowerSchemeWatch::descriptor() const
{
    return state_->inotify.descriptor();
}

bool PowerSchemeWatch::takeChange()
{
    bool touched = false;
    // Goes through every queued event, without stopping at the first match. The temporary file's
    // own events carry the name "active.tmp" and do not count.
    for (const auto& event : state_->inotify.drain())
        touched = touched || event.name == "active";
    if (!touched)
        return false;
    std::string now = powerActiveScheme();
    // Writing the same scheme again touches the file but is not a change. Several changes drained
    // together count as one, and if the last restores the former scheme, as none.
    if (now == state_->scheme)
        return false;
    state_->scheme = std::move(now);
    return true;
}

} // namespace qx::platform
