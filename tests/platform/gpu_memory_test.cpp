// Graphics memory from the DRM drivers' fdinfo counters: the parser on the
// texts drivers write, and this process as it runs.
#include "qx/platform/gpu_memory.h"

#include <fcntl.h>
#include <glob.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qx::platform;

TEST(DrmFdinfo, ReadsEachDriversRegionsAsDedicatedOrShared)
{
    struct Case {
        const char* name;
        const char* text;
        std::uint64_t dedicated, shared;
    } cases[] = {
        // A card with its own memory, the older keys only.
        {"amdgpu",
            "pos:\t0\nflags:\t02100002\nmnt_id:\t24\nino:\t1042\ndrm-driver:\tamdgpu\ndrm-pdev:\t0000:03:00.0\n"
            "drm-client-id:\t7\ndrm-memory-vram:\t65536 KiB\ndrm-memory-gtt:\t2048 KiB\n"
            "drm-memory-cpu:\t0 KiB\ndrm-engine-gfx:\t123456 ns\n",
            64ull << 20, 2ull << 20},
        // The newer totals win over the older keys; a bare number is bytes.
        {"xe",
            "drm-driver: xe\ndrm-client-id: 3\ndrm-memory-local0: 999 MiB\ndrm-total-system0: 4096\n"
            "drm-shared-system0: 4096\ndrm-total-local0: 3 MiB\ndrm-resident-local0: 1 MiB\n",
            3ull << 20, 4096},
        // An integrated device: all of it system memory.
        {"i915", "drm-driver:\ti915\ndrm-client-id:\t12\ndrm-total-system0:\t1 MiB\ndrm-total-stolen-system0:\t0\n", 0,
            1ull << 20},
    };
    for (const Case& c : cases) {
        const std::optional<DrmClientMemory> client = parseDrmFdinfo(c.text);
        ASSERT_TRUE(client) << c.name;
        EXPECT_EQ(client->driver, c.name);
        EXPECT_EQ(client->memory.dedicatedBytes, c.dedicated) << c.name;
        EXPECT_EQ(client->memory.sharedBytes, c.shared) << c.name;
    }
    EXPECT_EQ(parseDrmFdinfo(cases[0].text)->clientId, 7u);
}

TEST(DrmFdinfo, AFileThatIsNoDrmClientsOrCountsNoMemoryGivesNothing)
{
    for (const char* text : {
             "pos:\t0\nflags:\t0100002\nmnt_id:\t25\nino:\t5\n", // a plain file
             "drm-driver:\tvgem\ndrm-client-id:\t4\n", // a driver that keeps no figures
             "drm-driver:\tmsm\ndrm-memory-memory:\tplenty\ndrm-total-memory:\t12 GiB\n", // unreadable amounts
             "drm-memory-vram:\t4 KiB\n", // no driver named
             "",
         })
        EXPECT_FALSE(parseDrmFdinfo(text)) << text;
}

TEST(ProcessGpuMemory, IsNotAvailableWhileNoDrmDeviceIsOpen)
{
    EXPECT_FALSE(processGpuMemory());
}

TEST(ProcessGpuMemory, CountsAnOpenDrmDeviceOnce)
{
    glob_t found{};
    std::vector<std::string> devices;
    if (::glob("/dev/dri/renderD*", 0, nullptr, &found) == 0)
        devices.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
    ::globfree(&found);
    if (devices.empty())
        GTEST_SKIP() << "this machine has no DRM device";
    const int device = ::open(devices.front().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(device, 0) << devices.front();
    const std::optional<GpuMemory> once = processGpuMemory();
    const int twice = ::dup(device);
    const std::optional<GpuMemory> duplicated = processGpuMemory();
    ::close(twice);
    ::close(device);
    if (!once)
        GTEST_SKIP() << devices.front() << ": its driver keeps no memory figures";
    ASSERT_TRUE(duplicated);
    EXPECT_EQ(duplicated->dedicatedBytes, once->dedicatedBytes);
    EXPECT_EQ(duplicated->sharedBytes, once->sharedBytes);
    EXPECT_FALSE(processGpuMemory()) << "closed again, nothing is open";
}
