/*
 * Collects folder changes through one non-blocking inotify descriptor. Each added folder is
 * remembered under the watch number the kernel gave it, and draining reads until nothing is
 * pending, turning raw records back into folder names through that table.
 */
#include "platform/linux/inotify_watch.h"

#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <unistd.h>

namespace qx::platform::detail {

InotifyWatch::InotifyWatch()
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

InotifyWatch::~InotifyWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool InotifyWatch::add(const std::string& folder, std::uint32_t mask)
{
    if (fd_ < 0)
        return false;
    // IN_ONLYDIR makes the call fail for a path that is not a folder.
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), mask | IN_ONLYDIR);
    if (wd < 0)
        return false;
    folders_.emplace_back(wd, folder);
    return true;
}

std::vector<InotifyWatch::Event> InotifyWatch::drain(bool* lost)
{
    std::vector<Event> events;
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records vary in length: `len` counts the name with its padding, which may be 0.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            std::string folder;
            for (auto it = folders_.begin(); it != folders_.end(); ++it) {
                if (it->first != event->wd)
                    continue;
                folder = it->second;
                // The kernel sends IN_IGNORED once a watch has ended. Erasing invalidates `it`, so
                // the loop must be left right after.
                if (event->mask & IN_IGNORED) {
                    folders_.erase(it);
                    if (lost)
                        *lost = true;
                }
                break;
            }
            events.push_back({std::move(folder), event->len ? std::string(event->name) : std::string(), event->mask});
        }
    }
    return events;
}

} // namespace qx::platform::detail
