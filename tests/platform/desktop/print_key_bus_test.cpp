// The desktop's Print bindings that live on the session bus (Xfce's xfconf,
// KDE's kglobalaccel) when that bus takes the connection and never answers.
#include "platform/linux/desktop/print_key_store.h"
#include "qx/platform/desktop_print_key.h"
#include "tests/host/temp_folder.h"
#include "tests/platform/desktop/stalled_bus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <vector>

using namespace qx::platform;
using namespace std::chrono_literals;

// Each call on the bindings fails in a person's wait, as if the desktop did
// not run, instead of the library's own limits (90 s for the greeting); a
// give-back that could not reach the desktop keeps its record for the next
// start.
TEST(PrintKeyOnAStalledBus, EveryCallFailsInItsTimeAndTheRecordsStay)
{
    qx::testhost::StalledBus stalled;
    ASSERT_TRUE(stalled.listening());
    const qx::testhost::TempFolder state;
    ::unsetenv("DISPLAY");
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", stalled.address().c_str(), 1);
    ASSERT_EQ(detail::writePrintKeyRecord("xfce", "taken\nxfce4-screenshooter"), error::success);
    ASSERT_EQ(detail::writePrintKeyRecord("kde", "org.kde.spectacle.desktop\n_launch\n\n16777225 "), error::success);

    const struct {
        const char* name;
        std::function<bool()> failed;
    } calls[] = {
        {"the bindings",
            [] {
                for (const PrintKeyBinding& binding : desktopPrintKeyBindings())
                    if (binding.holder == PrintKeyHolder::Xfce || binding.holder == PrintKeyHolder::Kde)
                        return false;
                return true;
            }},
        {"Xfce's take", [] { return takeDesktopPrintKey(PrintKeyHolder::Xfce) != error::success; }},
        {"KDE's take", [] { return takeDesktopPrintKey(PrintKeyHolder::Kde) != error::success; }},
        {"Xfce's give-back", [] { return giveBackDesktopPrintKey(PrintKeyHolder::Xfce) != error::success; }},
        {"KDE's give-back", [] { return giveBackDesktopPrintKey(PrintKeyHolder::Kde) != error::success; }},
    };
    std::vector<std::future<bool>> answers;
    for (const auto& call : calls)
        answers.push_back(std::async(std::launch::async, call.failed));
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(calls[i].name);
        // Far above a call's time, far below what the library waits by itself.
        ASSERT_EQ(answers[i].wait_for(30s), std::future_status::ready) << "it waits on a bus that never answers";
        EXPECT_TRUE(answers[i].get());
    }
    EXPECT_TRUE(detail::readPrintKeyRecord("xfce"));
    EXPECT_TRUE(detail::readPrintKeyRecord("kde"));
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_STATE_HOME");
}
