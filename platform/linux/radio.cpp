#include "qx/platform/radio.h"

#include "platform/linux/inotify_watch.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/netlink.h>
#include <linux/rfkill.h>
#include <linux/rtnetlink.h>
#include <sstream>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::platform {

namespace {

constexpr char sysfsFolder[] = "/sys/class/rfkill";
constexpr char controlDevice[] = "/dev/rfkill";

// An unset or relative value gives an empty string, which standIn takes as "use the real system".
// The environment is read again on each call, so the value has to stay the same while a watch is
// open: takeChange compares event folders with paths built anew from it.
std::string platformRoot()
{
    const char* root = std::getenv("QX_PLATFORM_ROOT");
    return root && root[0] == '/' ? std::string(root) : std::string();
}

bool standIn()
{
    return !platformRoot().empty();
}

std::string radioFolder()
{
    return standIn() ? platformRoot() + "/rfkill" : std::string(sysfsFolder);
}

// The first line of a small file, without its line break; none when unreadable.
std::optional<std::string> firstLine(const std::string& path, ErrorCode* error = nullptr)
{
    std::ifstream in(path);
    if (!in) {
        if (error)
            *error = lastError();
        return std::nullopt;
    }
    std::string line;
    std::getline(in, line);
    // getline has already dropped the line feed, so a carriage return or spaces left at the end
    // would spoil exact comparisons such as == "1". An empty file yields an empty string, not
    // none.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

RadioKind kindOfType(const std::string& type)
{
    if (type == "wlan")
        return RadioKind::WiFi;
    if (type == "bluetooth")
        return RadioKind::Bluetooth;
    return RadioKind::Other;
}

// Device events carry the type as a number where sysfs gives a word. This mapping and kindOfType
// have to agree, or a reported switch would not match the kind that listRadios gives.
RadioKind kindOfRfkillType(unsigned type)
{
    if (type == RFKILL_TYPE_WLAN)
        return RadioKind::WiFi;
    if (type == RFKILL_TYPE_BLUETOOTH)
        return RadioKind::Bluetooth;
    return RadioKind::Other;
}

// "rfkill12" -> 12; none for other names.
std::optional<unsigned> radioIndex(const std::string& name)
{
    if (name.size() <= 6 || name.compare(0, 6, "rfkill") != 0)
        return std::nullopt;
    // At most 15 characters leaves nine digits after the prefix, so the largest index is
    // 999999999, which fits a 32-bit unsigned. As only digits may follow, an accepted id holds no
    // slash and names a direct child of the radio folder.
    if (!std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; }) || name.size() > 15)
        return std::nullopt;
    return static_cast<unsigned>(std::strtoul(name.c_str() + 6, nullptr, 10));
}

std::vector<std::string> radioNames(const std::string& folder, ErrorCode* error)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        // A missing folder means there are no radios, which counts as success with an empty list;
        // other failures are passed on.
        if (error)
            *error = errno == ENOENT ? error::success : lastError();
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (radioIndex(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    // Sorted by number, as plain text order would put rfkill10 before rfkill2. Dereferencing is
    // valid because the loop above kept only names that have an index.
    std::sort(names.begin(), names.end(),
        [](const std::string& a, const std::string& b) { return *radioIndex(a) < *radioIndex(b); });
    return names;
}

bool isWireless(const std::string& netFolder, const std::string& adapter)
{
    // Either entry marks the adapter as wireless; only its presence counts, not its content.
    return ::access((netFolder + "/" + adapter + "/wireless").c_str(), F_OK) == 0
        || ::access((netFolder + "/" + adapter + "/phy80211").c_str(), F_OK) == 0;
}

std::string netFolder()
{
    return standIn() ? platformRoot() + "/net" : std::string("/sys/class/net");
}

} // namespace

RadioAccess requestRadioAccess()
{
    // The real system has nothing to ask beforehand: a refusal shows up in setRadioState, when the
    // control device is opened or written.
    if (!standIn())
        return RadioAccess::Allowed;
    const auto access = firstLine(radioFolder() + "/access");
    if (access == "denied-by-user")
        return RadioAccess::DeniedByUser;
    if (access == "denied-by-system")
        return RadioAccess::DeniedBySystem;
    return RadioAccess::Allowed;
}

std::optional<std::vector<Radio>> listRadios(ErrorCode* error)
{
    ErrorCode listError = error::success;
    const std::string folder = radioFolder();
    const std::vector<std::string> names = radioNames(folder, &listError);
    if (listError != error::success) {
        if (error)
            *error = listError;
        return std::nullopt;
    }
    std::vector<Radio> radios;
    for (const std::string& name : names) {
        const auto type = firstLine(folder + "/" + name + "/type");
        // A radio can vanish between the listing and this read; it is then left out and the rest
        // are still returned.
        if (type)
            radios.push_back({name, kindOfType(*type)});
    }
    return radios;
}

std::optional<RadioState> radioState(const std::string& id, ErrorCode* error)
{
    // Checked before the id becomes part of a path, so text that is not a radio name never reaches
    // the file system.
    if (!radioIndex(id)) {
        if (error)
            *error = error::fileNotFound;
        return std::nullopt;
    }
    const std::string folder = radioFolder() + "/" + id;
    const auto hard = firstLine(folder + "/hard", error);
    // Without a readable "hard" the second read is skipped, so the error reported is that of the
    // first failure.
    const auto soft = hard ? firstLine(folder + "/soft", error) : std::nullopt;
    if (!soft)
        return std::nullopt;
    // The hardware block comes first because it holds whatever the soft one says: hard 1 with soft
    // 0 is Disabled, not On.
    if (*hard == "1")
        return RadioState::Disabled;
    if (*soft == "1")
        return RadioState::Off;
    return *soft == "0" ? RadioState::On : RadioState::Unknown;
}

RadioAccess setRadioState(const std::string& id, bool on, ErrorCode* error)
{
    const auto index = radioIndex(id);
    if (!index || ::access((radioFolder() + "/" + id).c_str(), F_OK) != 0) {
        if (error)
            *error = error::fileNotFound;
        return RadioAccess::Unspecified;
    }
    if (standIn()) {
        // A refusal is told by the return value alone; the error is left untouched.
        if (requestRadioAccess() != RadioAccess::Allowed)
            return requestRadioAccess();
        std::ofstream out(radioFolder() + "/" + id + "/soft", std::ios::trunc);
        out << (on ? "0\n" : "1\n");
        out.close();
        // Tested after close, since buffered text may only reach the file then and a failed write
        // would otherwise go unseen.
        if (!out) {
            if (error)
                *error = lastError();
            return RadioAccess::Unspecified;
        }
        return RadioAccess::Allowed;
    }
    const int fd = ::open(controlDevice, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (error)
            *error = fromErrno(code);
        return code == EACCES || code == EPERM ? RadioAccess::DeniedBySystem : RadioAccess::Unspecified;
    }
    // Zeroed first so that the fields not set here go out as 0. The event is a soft block, hence
    // the inversion: on gives 0, off gives 1. RFKILL_OP_CHANGE addresses the one radio with this
    // index.
    rfkill_event event{};
    event.idx = *index;
    event.op = RFKILL_OP_CHANGE;
    event.soft = on ? 0 : 1;
    const bool written = ::write(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
    // Saved before close, which may overwrite errno.
    const int code = errno;
    ::close(fd);
    if (!written) {
        if (error)
            *error = fromErrno(code);
        return code == EACCES || code == EPERM ? RadioAccess::DeniedBySystem : RadioAccess::Unspecified;
    }
    return RadioAccess::Allowed;
}

bool wirelessAdapterUp()
{
    const std::string folder = netFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool up = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Once one adapter is up, the short circuit spares the remaining operstate reads.
        if (name != "." && name != ".." && isWireless(folder, name))
            up = up || firstLine(folder + "/" + name + "/operstate") == "up";
    }
    ::closedir(dir);
    return up;
}

bool internetViaWireless()
{
    std::ifstream in(standIn() ? platformRoot() + "/net-route" : std::string("/proc/net/route"));
    std::string line;
    std::getline(in, line); // the column names
    // The default route with the lowest metric carries the internet connection.
    std::string best;
    long bestMetric = -1;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string adapter, destination, gateway, flags, refs, use, metric, mask;
        if (!(fields >> adapter >> destination >> gateway >> flags >> refs >> use >> metric >> mask))
            continue;
        const long value = std::strtol(metric.c_str(), nullptr, 10);
        // Destination and mask both zero match every address, which makes a route the default. A
        // bestMetric of -1 means none found yet. With metrics 600 for wlan0 and 100 for eth0, eth0
        // wins and the answer is false; on a tie the earlier line stays.
        if (destination == "00000000" && mask == "00000000" && (bestMetric < 0 || value < bestMetric)) {
            best = adapter;
            bestMetric = value;
        }
    }
    return !best.empty() && isWireless(netFolder(), best);
}

// Once open has succeeded, exactly one source is set: control is at least 0, or inotify is
// non-null.
struct RadioWatch::State {
    // The stand-in: its folder and each radio's folder through inotify.
    std::unique_ptr<detail::InotifyWatch> inotify;
    std::vector<std::string> watched;
    // The system: events of the control device.
    int control = -1;

    void watchRadios()
    {
        const std::string folder = radioFolder();
        for (const std::string& name : radioNames(folder, nullptr)) {
            if (std::find(watched.begin(), watched.end(), name) != watched.end())
                continue;
            // Noted only when the watch was really added, so a radio that failed is tried again at
            // the next call.
            if (inotify->add(folder + "/" + name, IN_CLOSE_WRITE | IN_MOVED_TO))
                watched.push_back(name);
        }
    }
};

RadioWatch::RadioWatch()
    : state_(std::make_unique<State>())
{
}

RadioWatch::~RadioWatch()
{
    if (state_->control >= 0)
        ::close(state_->control);
}

std::unique_ptr<RadioWatch> RadioWatch::open(ErrorCode* error)
{
    std::unique_ptr<RadioWatch> watch(new RadioWatch);
    State& state = *watch->state_;
    if (!standIn()) {
        state.control = ::open(controlDevice, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (state.control < 0) {
            if (error)
                *error = lastError();
            return nullptr;
        }
        // The device first tells of every radio there is: those are no change.
        rfkill_event event{};
        while (::read(state.control, &event, sizeof event) > 0) { }
        return watch;
    }
    const std::string folder = radioFolder();
    state.inotify = std::make_unique<detail::InotifyWatch>();
    ::mkdir(folder.c_str(), 0700);
    // inotify can't watch a path that doesn't exist, hence the mkdir before. Its result is
    // ignored, as the folder is often there already; a real problem makes this call fail.
    if (!state.inotify->add(folder, IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) {
        if (error)
            *error = lastError();
        return nullptr;
    }
    // Called after the folder itself is watched: a radio that appears in between is found by this
    // listing or reported as an event, and not missed.
    state.watchRadios();
    return watch;
}

int RadioWatch::descriptor() const
{
    return state_->control >= 0 ? state_->control : state_->inotify->descriptor();
}

RadioWatch::Change RadioWatch::takeChange()
{
    State& state = *state_;
    Change change;
    // Lists each kind once however many events arrive, so two Wi-Fi switches in one batch give a
    // single entry. Kinds that map to Other are dropped.
    auto switched = [&change](RadioKind kind) {
        if (kind != RadioKind::Other
            && std::find(change.switched.begin(), change.switched.end(), kind) == change.switched.end())
            change.switched.push_back(kind);
    };
    if (state.control >= 0) {
        rfkill_event event{};
        // The device was opened non-blocking, so read returns -1 when the queue is empty and the
        // loop ends instead of waiting.
        while (::read(state.control, &event, sizeof event) >= static_cast<ssize_t>(8)) {
            if (event.op == RFKILL_OP_ADD || event.op == RFKILL_OP_DEL)
                change.devices = true;
            else if (event.op == RFKILL_OP_CHANGE)
                switched(kindOfRfkillType(event.type));
        }
        return change;
    }
    const std::string folder = radioFolder();
    for (const auto& event : state.inotify->drain()) {
        if (event.folder == folder) {
            if (radioIndex(event.name)) {
                change.devices = true;
                // Forgetting the name lets watchRadios add a new watch if a radio of the same name
                // returns, since the old watch went with the old folder.
                if (event.mask & (IN_DELETE | IN_MOVED_FROM))
                    std::erase(state.watched, event.name);
            }
            continue;
        }
        if (event.name == "soft" || event.name == "hard") {
            if (const auto type = firstLine(event.folder + "/type"))
                switched(kindOfType(*type));
        }
    }
    // Done after the whole batch, when removals have been taken out of the list, so that new
    // radios get watches of their own.
    if (change.devices)
        state.watchRadios();
    return change;
}

struct NetworkWatch::State {
    // The system: a route socket in the link, address and route groups.
    int socket = -1;
    // The stand-in: its root (for "net-route" and "net"), "net" and each adapter's folder.
    std::unique_ptr<detail::InotifyWatch> inotify;
    std::vector<std::string> watched;

    void watchAdapters()
    {
        const std::string folder = netFolder();
        // The folder may not exist yet. The watch on the root then reports its creation, and
        // takeChange calls this again.
        if (std::find(watched.begin(), watched.end(), folder) == watched.end()
            && inotify->add(folder, IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
            watched.push_back(folder);
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string path = folder + "/" + entry->d_name;
            if (entry->d_name[0] == '.' || std::find(watched.begin(), watched.end(), path) != watched.end())
                continue;
            if (inotify->add(path, IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE))
                watched.push_back(path);
        }
        ::closedir(dir);
    }
};

NetworkWatch::NetworkWatch()
    : state_(std::make_unique<State>())
{
}

NetworkWatch::~NetworkWatch()
{
    if (state_->socket >= 0)
        ::close(state_->socket);
}

std::unique_ptr<NetworkWatch> NetworkWatch::open(ErrorCode* error)
{
    std::unique_ptr<NetworkWatch> watch(new NetworkWatch);
    State& state = *watch->state_;
    if (!standIn()) {
        state.socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        // Binding with these groups subscribes the socket to link, address and route changes for
        // both IPv4 and IPv6.
        address.nl_groups
            = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
        // On failure the watch is destroyed on return, and its destructor closes the socket if one
        // was made.
        if (state.socket < 0
            || ::bind(state.socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            if (error)
                *error = lastError();
            return nullptr;
        }
        return watch;
    }
    state.inotify = std::make_unique<detail::InotifyWatch>();
    if (!state.inotify->add(platformRoot(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE)) {
        if (error)
            *error = lastError();
        return nullptr;
    }
    state.watchAdapters();
    return watch;
}

int NetworkWatch::descriptor() const
{
    return state_->socket >= 0 ? state_->socket : state_->inotify->descriptor();
}

bool NetworkWatch::takeChange()
{
    State& state = *state_;
    bool changed = false;
    if (state.socket >= 0) {
        char buffer[8192];
        // The messages are not parsed: that one arrived is all that counts, so one cut off at the
        // buffer's size does no harm.
        while (::recv(state.socket, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
            changed = true;
        return changed;
    }
    const std::string root = platformRoot();
    const std::string adapters = netFolder();
    for (const auto& event : state.inotify->drain()) {
        if (event.folder == root && event.name != "net" && event.name != "net-route")
            continue;
        if (event.folder == adapters && (event.mask & (IN_DELETE | IN_MOVED_FROM)))
            std::erase(state.watched, adapters + "/" + event.name);
        changed = true;
    }
    // Picks up adapters that came with this batch; those already watched are skipped.
    if (changed)
        state.watchAdapters();
    return changed;
}

} // namespace qx::platform
