#pragma once

#include "tests/platform/desktop/dbus_mock.h"
#include "tests/platform/desktop/mock_logind.h"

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

// Gives the logind mock a session whose LockedHint is `locked`: the one
// GetSessionByPID names when `byPid` (any process's; answered only after
// `stallSeconds` when those are given), else the one at session/auto, which
// the mock lacks a GetSessionByPID for.
bool addLogindSession(const MockLogind& logind, bool locked, bool byPid, int stallSeconds = 0);

} // namespace qx::testhost
