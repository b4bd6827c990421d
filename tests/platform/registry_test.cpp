/*
 * Writes registry values into hive files under a root made for each test and reads them back. The
 * tests cover the value kinds, names that differ only in case, the listing of subkeys and the
 * error codes for values that are absent and files that cannot be parsed.
 */
#include "qx/platform/registry.h"
#include "tests/platform/platform_root_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace qx::platform;

namespace {

class RegistryTest : public PlatformRootTest {
protected:
    RegistryTest()
        : PlatformRootTest("qx-registry")
    {
    }
};

} // namespace

TEST_F(RegistryTest, TypedValuesRoundTripAndNamesIgnoreCase)
{
    const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    // Chosen to strain the text form of a hive: quotes, backslashes, line breaks, a control
    // character, non-ASCII text, the largest dword and a number beyond 32 bits. Data holding zero
    // bytes is given with its length, as a plain literal would end at the first zero.
    const RegistryValue values[] = {
        RegistryValue::text("\"/opt/Quillet/Quillet\" --background \\ \n\t\x01 报告"),
        RegistryValue::dword(0xFFFFFFFF),
        {RegistryKind::Qword, {}, 1ULL << 60},
        {RegistryKind::Binary, std::string("\0\xFF\x10", 3), 0},
        {RegistryKind::MultiString, std::string("a\0b\0", 4), 0},
        {RegistryKind::ExpandString, "%HOME%", 0},
    };
    int n = 0;
    for (const RegistryValue& value : values)
        ASSERT_EQ(writeRegistryValue(RegistryHive::CurrentUser, key, "v" + std::to_string(n++), value), 0u);
    n = 0;
    for (const RegistryValue& value : values) {
        // Read through another spelling: different case in key and name, and a backslash at the
        // key's end.
        auto read = readRegistryValue(RegistryHive::CurrentUser, "SOFTWARE\\microsoft\\Windows\\CurrentVersion\\Run\\",
            "V" + std::to_string(n++));
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, value);
    }
    ASSERT_EQ(writeRegistryValue(RegistryHive::CurrentUser, key, "v0", RegistryValue::text("new")), 0u);
    EXPECT_EQ(readRegistryValue(RegistryHive::CurrentUser, key, "v0")->data, "new");
    EXPECT_EQ(deleteRegistryValue(RegistryHive::CurrentUser, key, "V0"), 0u);
    ErrorCode error = 0;
    EXPECT_FALSE(readRegistryValue(RegistryHive::CurrentUser, key, "v0", &error));
    EXPECT_EQ(error, error::fileNotFound);
    EXPECT_EQ(deleteRegistryValue(RegistryHive::CurrentUser, key, "v0"), error::fileNotFound);
    // The same key and name were written in the other hive only; the hives share nothing.
    EXPECT_FALSE(readRegistryValue(RegistryHive::LocalMachine, key, "v1", &error));
    EXPECT_EQ(error, error::fileNotFound);
}

TEST_F(RegistryTest, SubkeysAndDamagedFiles)
{
    const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    writeRegistryValue(
        RegistryHive::LocalMachine, uninstall + "\\Quillet", "DisplayName", RegistryValue::text("Quillet"));
    writeRegistryValue(RegistryHive::LocalMachine, uninstall + "\\Other\\Deeper", "x", RegistryValue::dword(1));
    writeRegistryValue(RegistryHive::LocalMachine, uninstall + "\\quillet", "Version", RegistryValue::text("1"));
    // "quillet" joins the key first written as "Quillet", whose spelling stays. "Other" is listed
    // though only its subkey holds a value, and "Deeper" is not, being one level further down.
    EXPECT_EQ(registrySubkeys(RegistryHive::LocalMachine, uninstall), (std::vector<std::string>{"Quillet", "Other"}));

    std::ofstream(registryHivePath(RegistryHive::CurrentUser)) << "[Key]\nnot a value line\n";
    ErrorCode error = 0;
    EXPECT_FALSE(readRegistryValue(RegistryHive::CurrentUser, "Key", "x", &error));
    EXPECT_EQ(error, error::invalidData);
    // Writing to the damaged hive is refused like reading it, with the same error.
    EXPECT_EQ(writeRegistryValue(RegistryHive::CurrentUser, "Key", "x", RegistryValue::dword(1)), error::invalidData);
}
