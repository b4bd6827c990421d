#pragma once

#include "qx/platform/errors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Radios (WLAN, Bluetooth) through rfkill: "/sys/class/rfkill", switched
// through "/dev/rfkill". With QX_PLATFORM_ROOT set, a file-backed stand-in of
// the same layout under "$QX_PLATFORM_ROOT/rfkill" (rfkillN/type, soft, hard;
// a soft switch is set by writing its file), whose file "access" may hold
// "denied-by-user" or "denied-by-system". Network state comes from
// "/sys/class/net" and "/proc/net/route" (stand-ins "$QX_PLATFORM_ROOT/net"
// and "$QX_PLATFORM_ROOT/net-route").
namespace qx::platform {

enum class RadioKind : std::uint8_t { Other = 0, WiFi = 1, Bluetooth = 3 };
enum class RadioState : std::uint8_t { Unknown = 0, On = 1, Off = 2, Disabled = 3 };
enum class RadioAccess : std::uint8_t { Unspecified = 0, Allowed = 1, DeniedByUser = 2, DeniedBySystem = 3 };

struct Radio {
    std::string id; // "rfkill0"
    RadioKind kind = RadioKind::Other;
};

// Whether this program may switch radios.
RadioAccess requestRadioAccess();

// The radios in index order; a system without rfkill has none. None with
// the error when the folder cannot be read.
std::optional<std::vector<Radio>> listRadios(ErrorCode* error = nullptr);

// A hard block reads Disabled, a soft block Off. fileNotFound for a radio that is gone.
std::optional<RadioState> radioState(const std::string& id, ErrorCode* error = nullptr);

// Turns a soft switch on or off: Allowed when done, DeniedBySystem when the
// system refuses (no access to rfkill), Unspecified with `error` for a radio
// that is gone or a write that failed.
RadioAccess setRadioState(const std::string& id, bool on, ErrorCode* error = nullptr);

// A wireless network adapter is up.
bool wirelessAdapterUp();
// The default route leaves through a wireless adapter.
bool internetViaWireless();

// Radios coming, going or switching: the descriptor turns readable, and
// takeChange reads what happened without blocking.
class RadioWatch {
public:
    struct Change {
        bool devices = false; // a radio came or went
        std::vector<RadioKind> switched; // kinds whose radios changed state
    };

    ~RadioWatch();
    RadioWatch(const RadioWatch&) = delete;
    RadioWatch& operator=(const RadioWatch&) = delete;

    // None with the error when nothing can be watched.
    static std::unique_ptr<RadioWatch> open(ErrorCode* error = nullptr);
    int descriptor() const;
    Change takeChange();

private:
    RadioWatch();
    struct State;
    std::unique_ptr<State> state_;
};

// Network changes (adapters up or down, addresses, routes): the descriptor
// turns readable, and takeChange reads what happened without blocking, true
// when anything did. rtnetlink on the system; the stand-in's "net" folder,
// its adapters' folders and "net-route" through inotify.
class NetworkWatch {
public:
    ~NetworkWatch();
    NetworkWatch(const NetworkWatch&) = delete;
    NetworkWatch& operator=(const NetworkWatch&) = delete;

    // None with the error when nothing can be watched.
    static std::unique_ptr<NetworkWatch> open(ErrorCode* error = nullptr);
    int descriptor() const;
    bool takeChange();

private:
    NetworkWatch();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform
