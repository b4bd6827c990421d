#pragma once

#include "qx/platform/errors.h"

#include <cstdint>
#include <memory>
#include <string>

// Power requests and power schemes. There is no system counterpart here: a
// file-backed stand-in under "$QX_PLATFORM_ROOT/power" (else the user's
// config folder + "/quillet/platform/power") keeps the platform's state and
// errors. Without files: no lid, no policy, the balanced scheme with the lid
// set to sleep on both sources.
namespace qx::platform {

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
    bool isValid() const { return !path_.empty(); }
    ErrorCode set(PowerRequestType type);
    ErrorCode clear(PowerRequestType type);

private:
    ErrorCode store() const;

    std::string path_;
    std::string reason_;
    unsigned types_ = 0;
};

// The lid-close action of a scheme: 0 do nothing, 1 sleep, 2 hibernate, 3 shut down.
enum class PowerSource { Ac, Dc };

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
// scheme did.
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

} // namespace qx::platform
