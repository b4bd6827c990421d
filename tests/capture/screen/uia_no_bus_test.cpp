// A desktop without an accessibility bus: no provider, and the probe answers
// every question as a miss, at once.

#include "capture/screen/uia_probe.h"
#include "qx/platform/automation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <cstdlib>

using namespace qx::capture;

namespace {

TEST(NoAccessibilityBus, NoProviderAndEveryAnswerMisses)
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("AT_SPI_BUS_ADDRESS");
    EXPECT_FALSE(qx::platform::automation::connectProvider(UiaProbe::budgetMs));

    int argc = 1;
    char name[] = "uia_no_bus_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QObject target;
    QList<UiaProbe::Answer> answers;
    auto probe = UiaProbe::start(&target, [&](const UiaProbe::Answer& a) { answers.append(a); });
    ASSERT_TRUE(probe);
    probe->ask(0x400001, {10, 10});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 5000));
    EXPECT_FALSE(answers[0].ok);
    EXPECT_TRUE(answers[0].rects.isEmpty());
}

} // namespace
