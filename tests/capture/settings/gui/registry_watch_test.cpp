/*
 * Watches keys of a registry kept in a temporary folder and counts the callbacks that changes
 * cause. Each test constructs a RegistryWatch, writes or deletes a value through the platform
 * calls and runs the event loop until the count is reached. Warnings printed during construction
 * are collected separately and must be absent.
 */
#include "capture/settings/registry_watch.h"

#include "qx/platform/registry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using qx::platform::RegistryHive;
using qx::platform::RegistryValue;

constexpr char keyboard[] = "Control Panel\\Keyboard";

// The registry stand-in in a folder of the test's own.
class RegistryWatchTest : public testing::Test {
protected:
    // The variable is set before the test body touches the registry and removed afterwards, so
    // each test sees only its own folder.
    void SetUp() override { setenv("QX_PLATFORM_ROOT", root_.path().toLocal8Bit().constData(), 1); }
    void TearDown() override { unsetenv("QX_PLATFORM_ROOT"); }

    // Handles events until the count reaches `wanted`, or a generous bound passes.
    static void waitFor(const int& count, int wanted)
    {
        // The bound only keeps a missing callback from hanging the test; the caller still has to
        // check the count.
        QDeadlineTimer deadline(20000);
        while (count < wanted && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    QTemporaryDir root_;
};

// A Qt message handler is a plain function that cannot capture, so the texts are kept in a global
// that each test clears first.
QStringList warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        warnings << text;
}

} // namespace

TEST_F(RegistryWatchTest, EachChangeOfAValueFiresOnce)
{
    // Writing another value first makes sure that the key exists before it is watched.
    ASSERT_EQ(qx::platform::writeRegistryValue(RegistryHive::CurrentUser, keyboard, "Other", RegistryValue::dword(0)),
        qx::platform::error::success);
    int changes = 0;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    qx::shell::RegistryWatch watch(QString::fromLatin1(keyboard), [&changes] { ++changes; });
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty());

    ASSERT_EQ(qx::platform::writeRegistryValue(
                  RegistryHive::CurrentUser, keyboard, "PrintScreenKeyForSnippingEnabled", RegistryValue::dword(1)),
        qx::platform::error::success);
    // The first change must be reported before the second is made, so that the two cannot be
    // merged into one callback.
    waitFor(changes, 1);
    EXPECT_EQ(changes, 1);

    ASSERT_EQ(
        qx::platform::deleteRegistryValue(RegistryHive::CurrentUser, keyboard, "PrintScreenKeyForSnippingEnabled"),
        qx::platform::error::success);
    waitFor(changes, 2);
    EXPECT_EQ(changes, 2);
}

TEST_F(RegistryWatchTest, AMissingKeyIsWatchedUntilItAppears)
{
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    int changes = 0;
    qx::shell::RegistryWatch watch(QStringLiteral("Control Panel\\Missing"), [&changes] { ++changes; });
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty());
    // This write creates the key as well as the value, and together they must count as one change.
    ASSERT_EQ(qx::platform::writeRegistryValue(
                  RegistryHive::CurrentUser, "Control Panel\\Missing", "Value", RegistryValue::dword(1)),
        qx::platform::error::success);
    waitFor(changes, 1);
    EXPECT_EQ(changes, 1);
}
