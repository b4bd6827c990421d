// The volume switch against a private sound server.
#include "qx/platform/audio.h"
#include "switches/backends/switch_audio.h"
#include "tests/switches/sound_server.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

using namespace qx;
namespace audio = qx::platform::audio;

namespace {

// Things seen on another thread, waited for with a bound.
template <typename T> struct Seen {
    // Guards items, which callbacks fill from other threads while the test waits.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<T> items;

    void add(T item)
    {
        std::lock_guard lock(mutex);
        items.push_back(std::move(item));
        changed.notify_all();
    }
    std::vector<T> waitFor(std::function<bool(const std::vector<T>&)> done)
    {
        std::unique_lock lock(mutex);
        // The condition is checked before the first wait, so earlier items count. It runs under
        // the lock and must not call add(). After ten seconds the items are returned as they are,
        // so callers check the contents.
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return done(items); });
        return items;
    }
};

class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running. PULSE_SERVER is set for the whole
        // process, so TearDown removes it again.
        if (!server.running())
            GTEST_SKIP() << "no sound server program";
        ::setenv("PULSE_SERVER", server.address().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("PULSE_SERVER"); }
    static std::unique_ptr<audio::OutputVolumeControl> connect(audio::OutputVolumeControl::Events events = {})
    {
        platform::media::HResult error = 0;
        auto control = audio::OutputVolumeControl::connect(std::move(events), &error);
        EXPECT_TRUE(control) << error;
        return control;
    }
    testhost::SoundServer server;
};

} // namespace

TEST(SwitchAudioLevel, RoundsHalvesAwayFromZeroWithinPercent)
{
    // 0.555 is 55.5 percent and rounds up to 56, while 0.4 percent rounds to 0. Values outside the
    // range are clamped: 1.5 gives 100 and -0.2 gives 0.
    const std::pair<float, int> cases[] = {{0.555f, 56}, {0.004f, 0}, {1.0f, 100}, {1.5f, 100}, {0.0f, 0}, {-0.2f, 0}};
    for (const auto& [scalar, level] : cases)
        EXPECT_EQ(SwitchAudio::levelOf(scalar), level) << scalar;
}

TEST_F(VolumeTest, TellsEachChangeWithTheContextItWasMadeWith)
{
    Seen<std::uint64_t> contexts;
    // Changes made through either connection arrive here. The context tells them apart: 42 marks
    // this connection's own, 0 the other's.
    auto own = connect({nullptr, [&](std::uint64_t context) { contexts.add(context); }});
    auto other = connect();
    ASSERT_TRUE(own && other);
    audio::OutputVolume volume;
    ASSERT_EQ(own->read(&volume), 0u);
    EXPECT_EQ(volume.name, "Quillet-Test");

    // The server tells a change without its values, which are read afterwards:
    // each change is seen before the next is made, or two fold into one.
    auto seenCount = [&](std::size_t count) {
        return contexts.waitFor([count](const auto& items) { return items.size() >= count; }).size();
    };
    ASSERT_EQ(own->setLevel(0.3f, 42), 0u);
    ASSERT_EQ(seenCount(1), 1u);
    ASSERT_EQ(other->setLevel(0.6f, 0), 0u);
    ASSERT_EQ(seenCount(2), 2u);
    ASSERT_EQ(own->setMute(true, 42), 0u);
    // The output is already muted, so the call reports that nothing changed.
    EXPECT_EQ(own->setMute(true, 42), audio::unchangedResult);
    EXPECT_EQ(
        contexts.waitFor([](const auto& items) { return items.size() >= 3; }), (std::vector<std::uint64_t>{42, 0, 42}));
    // Read through the other connection, to show that the changes reached the server. Muting
    // leaves the level at 60.
    ASSERT_EQ(other->read(&volume), 0u);
    EXPECT_TRUE(volume.muted);
    EXPECT_EQ(SwitchAudio::levelOf(volume.level), 60);
}

TEST_F(VolumeTest, TheSwitchReportsOnlyChangesMadeByOthers)
{
    auto observer = connect();
    ASSERT_TRUE(observer);
    // Each report notes the level at that moment: a report of the switch's
    // own change would come first, with its level.
    Seen<int> reports;
    // Declared after observer and reports, which its callback uses, so it is destroyed before
    // them.
    SwitchAudio backend;
    backend.watch([&](const QString& id) {
        audio::OutputVolume now;
        if (id == QLatin1String("volume") && observer->read(&now) == 0)
            reports.add(SwitchAudio::levelOf(now.level));
    });
    ASSERT_EQ(backend.read(QStringLiteral("volume")).level, 100);
    EXPECT_TRUE(backend.write(QStringLiteral("volume"), {SwitchIntent::Kind::SetLevel, 30}).ok);
    // Off mutes and leaves the level alone.
    EXPECT_TRUE(backend.write(QStringLiteral("volume"), {SwitchIntent::Kind::Off, 0}).wrote);
    // The temporary connection lives until the end of this statement, long enough to make the
    // change as an outsider.
    ASSERT_EQ(connect()->setLevel(0.7f, 0), 0u);
    EXPECT_EQ(reports.waitFor([](const auto& items) { return !items.empty(); }), std::vector<int>{70});
    const SwitchState state = backend.read(QStringLiteral("volume"));
    // The outside change moved the level from 30 to 70 but did not unmute, so on is still 0.
    EXPECT_EQ(state.level, 70);
    EXPECT_EQ(state.on, 0);
    backend.stop();
}
