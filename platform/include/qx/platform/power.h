#pragma once

#include "qx/platform/errors.h"

#include <cstdint>
#include <memory>
#include <string>

// Power requests and the lid-close action. On the desktop they are logind
// inhibitor locks over the system bus: a power request is one "sleep:idle"
// lock, held by its descriptor, and a display request also holds the
// screen saver off (the session's org.freedesktop.ScreenSaver, else the X
// screen saver) while it is set; setting a lid-close action to 0 ("do
// nothing") holds one "handle-lid-switch" lock for the process, and any other
// action gives the lid back to logind's own setting. logind has one
// configuration, shown as the balanced scheme. Under QX_PLATFORM_ROOT a
// file-backed stand-in in "$QX_PLATFORM_ROOT/power" keeps the same state and
// errors: without its files no lid, no policy, the balanced scheme with the
// lid set to sleep on both sources.
namespace qx::platform {

namespace detail {
class ScreenHold;
}

enum class PowerRequestType { SystemRequired = 0, DisplayRequired = 1 };

// A held power request; cleared and closed when destroyed.
class PowerRequest {
public:
    PowerRequest() = default;
    ~PowerRequest();
    PowerRequest(PowerRequest&& other) noexcept;
    PowerRequest& operator=(PowerRequest&& other) noexcept;
    PowerRequest(const PowerRequest&) = delete;
    PowerRequest& operator=(const PowerRequest&) = delete;

    // A new request with a simple reason text; invalid with the error on failure.
    static PowerRequest create(const std::string& reason, ErrorCode* error);
    bool isValid() const { return lock_ >= 0 || !path_.empty(); }
    ErrorCode set(PowerRequestType type);
    ErrorCode clear(PowerRequestType type);

private:
    ErrorCode store();
    void release();

    std::string path_; // the stand-in's file
    int lock_ = -1; // logind's inhibitor lock
    std::string reason_;
    unsigned types_ = 0;
    std::unique_ptr<detail::ScreenHold> screen_; // while a display request is set on the desktop
};

// The lid-close action of a scheme: 0 do nothing, 1 sleep, 2 hibernate, 3 shut down.
enum class PowerSource { Ac, Dc };

// On the desktop: an input device reports the lid switch.
bool powerLidPresent();
// A machine policy fixes the lid-close action.
bool powerLidActionLocked();
// The active scheme's GUID (lower case, no braces); empty when unreadable.
std::string powerActiveScheme();
ErrorCode powerSetActiveScheme(const std::string& scheme);
// fileNotFound for a scheme that does not exist.
ErrorCode powerReadLidAction(const std::string& scheme, PowerSource source, std::uint32_t* action);
ErrorCode powerWriteLidAction(const std::string& scheme, PowerSource source, std::uint32_t action);

// Changes of the active scheme: the descriptor turns readable after the
// stand-in's scheme files changed; takeChange then says whether the active
// scheme did. logind's one scheme never changes: open gives notSupported.
class PowerSchemeWatch {
public:
    ~PowerSchemeWatch();
    PowerSchemeWatch(const PowerSchemeWatch&) = delete;
    PowerSchemeWatch& operator=(const PowerSchemeWatch&) = delete;

    // Makes the stand-in's folder when it is missing; none with the error when it cannot be watched.
    static std::unique_ptr<PowerSchemeWatch> open(ErrorCode* error = nullptr);
    int descriptor() const;
    bool takeChange();

private:
    PowerSchemeWatch();
    struct State;
    std::unique_ptr<State> state_;
};

// The stand-in's folder.
std::string powerFolder();
// Whether the file-backed stand-in serves (QX_PLATFORM_ROOT is set).
bool powerStandIn();

} // namespace qx::platform
