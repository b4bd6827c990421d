/*
 * Checks process names, the matching of shell host names and the test's own integrity level.
 */
#include "capture/settings/process_info.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace qx::winfo;

TEST(ProcessInfo, ImageNamesAndShellHosts)
{
    // Holds only while the test program is called settings_test.
    EXPECT_EQ(processImageName(std::uint32_t(::getpid())).toStdString(), "settings_test");
    EXPECT_TRUE(processImageName(0).isEmpty());
    // Far above the process ids Linux gives out.
    EXPECT_TRUE(processImageName(0x7ffffff0).isEmpty());

    EXPECT_TRUE(isStartMenuHostProcess(QStringLiteral("searchhost.exe")));
    // ShellHost counts as a shell host but not as the Start menu's.
    EXPECT_FALSE(isStartMenuHostProcess(QStringLiteral("ShellHost.exe")));
    EXPECT_TRUE(isShellHostProcess(QStringLiteral("SHELLHOST.EXE")));
    EXPECT_TRUE(isShellHostProcess(QStringLiteral("StartMenuExperienceHost.exe")));
    EXPECT_FALSE(isShellHostProcess(QStringLiteral("explorer.exe")));

    EXPECT_EQ(ownIntegrityLevel(), ::geteuid() == 0 ? 0x3000 : 0x2000);
}
