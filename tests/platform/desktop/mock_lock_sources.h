#pragma once

#include "tests/platform/desktop/dbus_mock.h"
#include "tests/platform/desktop/mock_logind.h"
#include "tests/platform/desktop/stalled_bus.h"

#include <cstdint>
#include <string>

namespace qx::testhost {

// A private session bus with one screen saver from python3-dbusmock on it
// (`service` at `object`, its interface named as the service) whose GetActive
// answers `active`, or answers only after `stallSeconds` when those are given.
// Programs reach it through DBUS_SESSION_BUS_ADDRESS = address().
class MockActiveScreenSaver {
public:
    MockActiveScreenSaver(const std::string& service, const std::string& object, bool active, int stallSeconds = 0);

    bool running() const { return running_; }
    std::string address() const { return mock_.address(); }
    // GetActive answers `active` from now on.
    bool setActive(bool active, int stallSeconds = 0) const;

private:
    DbusMock mock_;
    std::string service_;
    std::string object_;
    bool running_ = false;
};

// Gives the logind mock the session `id` (the one XDG_SESSION_ID names in
// its login's environment) with its LockedHint `locked`.
bool addLogindSession(const MockLogind& logind, const std::string& id, bool locked);
// Sets the session's LockedHint, as a locker does.
bool setLockedHint(const MockLogind& logind, const std::string& id, bool locked);
// Has GetSessionByPID name the session `id` for the process `pid` (any
// process when 0), after `stallSeconds` when those are given; other
// processes are in no session, as logind says.
bool answerSessionByPid(const MockLogind& logind, const std::string& id, std::uint32_t pid, int stallSeconds = 0);

} // namespace qx::testhost
