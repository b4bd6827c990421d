#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Changes of properties of the root window (PropertyNotify), delivered on
// the thread that made the watch through its event loop: the active window
// (_NET_ACTIVE_WINDOW) and the stacking order (_NET_CLIENT_LIST_STACKING).
namespace qx::platform {

class RootPropertyWatch {
public:
    using Changed = std::function<void(const std::string& property)>;

    // Watches the named root properties on a connection of its own.
    RootPropertyWatch(const std::vector<std::string>& properties, Changed changed);
    ~RootPropertyWatch();
    RootPropertyWatch(const RootPropertyWatch&) = delete;
    RootPropertyWatch& operator=(const RootPropertyWatch&) = delete;

    // 0 while watching, else the error number why not (1400 no display).
    int error() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform
