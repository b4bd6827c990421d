#pragma once

// A session bus of the test's own, started once the display is there, so
// that the services it starts on demand (the accessibility bus launcher)
// know the display. Register it with testing::AddGlobalTestEnvironment.

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qx::testsupport {

class SessionBus : public ::testing::Environment {
public:
    void SetUp() override
    {
        bus_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bus_.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus_.waitForReadyRead(10000)) << "no session bus";
        setenv("DBUS_SESSION_BUS_ADDRESS", bus_.readLine().trimmed().constData(), 1);
    }
    void TearDown() override
    {
        bus_.terminate();
        bus_.waitForFinished(5000);
    }

private:
    QProcess bus_;
};

} // namespace qx::testsupport
