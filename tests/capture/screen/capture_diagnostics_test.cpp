// The pieces of a capture's self-observation: stall counting, pointer and
// cursor reports, gesture frame statistics and the pointer settings.

#include "capture/screen/capture_diagnostics.h"
#include "qx/platform/registry.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdlib>

using namespace qx::capture;

namespace {

// Checks the capture's diagnostics without opening an overlay. StallStats is fed ticks by hand,
// with gaps and times passed in, so its counts do not depend on a clock. The other tests give
// fixed values to functions that turn them into JSON or log text and compare the whole result. The
// pointer settings are read from a registry kept in a temporary directory, which the test fills
// itself.
TEST(CaptureDiagnostics, PhaseNames)
{
    // Pressed and Dragging share one name on purpose of the table, and a value outside the enum,
    // such as 42, gives "other" instead of an empty name.
    const std::pair<CapturePhase, const char*> cases[] = {{CapturePhase::Hover, "hover"},
        {CapturePhase::Pressed, "dragging"}, {CapturePhase::Dragging, "dragging"}, {CapturePhase::Selected, "selected"},
        {CapturePhase::Adjusting, "adjusting"}, {CapturePhase::Annotating, "annotating"}, {CapturePhase(42), "other"}};
    for (const auto& [phase, name] : cases)
        EXPECT_EQ(capturePhaseName(phase), QString::fromLatin1(name));
}

TEST(CaptureDiagnostics, StallsAreGapsOver150MsAndOnlyFiveAreReported)
{
    StallStats stats;
    // A gap of exactly 150 ms is not a stall; 151 is the first that counts.
    EXPECT_FALSE(stats.noteTick(150, 1000, QStringLiteral("hover")));
    EXPECT_EQ(stats.count, 0);
    EXPECT_TRUE(stats.noteTick(151, 1100, QStringLiteral("hover")));
    // The length kept is the gap less 50 ms: 151 gives 101 here, and the gap of 1000 below gives
    // 950.
    EXPECT_EQ(stats.longest, 101);
    EXPECT_TRUE(stats.noteTick(450, 2000, QStringLiteral("selected")));
    EXPECT_TRUE(stats.noteTick(200, 2500, QStringLiteral("annotating")));
    EXPECT_TRUE(stats.noteTick(200, 2600, QStringLiteral("hover")));
    EXPECT_TRUE(stats.noteTick(200, 2700, QStringLiteral("hover")));
    EXPECT_FALSE(stats.noteTick(1000, 3000, QStringLiteral("dragging"))); // the sixth: counted only
    // The sixth stall returned false but still entered the totals: the longest length, its time
    // and its phase all come from it.
    EXPECT_EQ(stats.toJson(),
        QJsonObject({{"count", 6}, {"longest_ms", 950}, {"longest_at_ms", 3000}, {"longest_phase", "dragging"},
            {"pointer_ticks", 0}, {"hidden_ticks", 0}, {"covered_ticks", 0}}));
}

TEST(CaptureDiagnostics, PointerTicksReportThreeCoveringWindowsAndOneHiddenCursor)
{
    StallStats stats;
    EXPECT_TRUE(stats.noteCovered(QStringLiteral("10|Term")));
    // The same window again is counted but not reported. The fourth different window below is
    // treated the same way, as three have been reported by then.
    EXPECT_FALSE(stats.noteCovered(QStringLiteral("10|Term")));
    EXPECT_TRUE(stats.noteCovered(QStringLiteral("11|Panel")));
    EXPECT_TRUE(stats.noteCovered(QStringLiteral("12|Dock")));
    EXPECT_FALSE(stats.noteCovered(QStringLiteral("13|Other")));
    EXPECT_TRUE(stats.noteHidden());
    EXPECT_FALSE(stats.noteHidden());
    stats.noteShown();
    EXPECT_EQ(stats.coveredTicks, 5);
    EXPECT_EQ(stats.hiddenTicks, 2);
    // Every call is a pointer tick, whether it reported or not: 5 covered, 2 hidden and 1 shown
    // make 8.
    EXPECT_EQ(stats.pointerTicks, 8);
}

TEST(CaptureDiagnostics, TimingStatsTakeThe95thPercentileAndTheMaximum)
{
    std::vector<std::int64_t> none;
    // No samples give an empty object, not one filled with zeros.
    EXPECT_TRUE(timingStats(none).isEmpty());
    std::vector<std::int64_t> two{20'000'000, 10'000'000};
    // Samples are nanoseconds in any order, and results are milliseconds. With two samples the
    // percentile takes the lower one, which fits a position of 0.95 × (2 - 1) rounded down to 0.
    EXPECT_EQ(timingStats(two), QJsonObject({{"count", 2}, {"p95_ms", 10.0}, {"max_ms", 20.0}}));
    // The call empties the caller's vector, so the samples cannot be used again afterwards.
    EXPECT_TRUE(two.empty());
    // Halves round away from zero.
    std::vector<std::int64_t> half{1'250'000};
    EXPECT_EQ(timingStats(half).value(QStringLiteral("max_ms")).toDouble(), 1.3);
}

TEST(CaptureDiagnostics, AGestureLineNeedsEightIntervals)
{
    std::vector<std::int64_t> frames(7, 16'000'000);
    EXPECT_TRUE(gestureLine(frames, 3).isEmpty());
    // Sorted, in ms: 15, 16, 16, 16, 16.2, 16.5, 17, 40. Positions 3.5 and 6.65 round down to 3
    // and 6, giving 16.0 and 17.0, so the one slow frame shows only in the maximum.
    frames = {16'000'000, 17'000'000, 15'000'000, 16'500'000, 40'000'000, 16'000'000, 16'000'000, 16'200'000};
    EXPECT_EQ(gestureLine(frames, 3),
        QStringLiteral(
            "Screen capture: gesture of 8 frames, between them p50 16.0 ms, p95 17.0 ms, max 40.0 ms (3 items)"));
}

TEST(CaptureDiagnostics, CursorReportsSayWhatCouldBeRead)
{
    qx::platform::cursor::CursorImage image;
    image.serial = 5;
    image.width = 24;
    image.height = 32;
    image.hotX = 3;
    image.hotY = 4;
    const CursorInfo info = readCursorInfo(image);
    EXPECT_EQ(cursorText(info), QStringLiteral("colour 32bpp 24x32"));
    EXPECT_EQ(cursorReport(true, info, 1),
        QJsonObject({{"flags", 1}, {"kind", "colour 32bpp"}, {"size", "24x32"}, {"hotspot_x", 3}, {"hotspot_y", 4}}));
    // A cursor that is present but gave no details is "unreadable"; with no cursor, as in the next
    // check, it is "none". Both leave out size and hotspot.
    EXPECT_EQ(cursorReport(true, CursorInfo{}, 0), QJsonObject({{"flags", 0}, {"kind", "unreadable"}}));
    EXPECT_EQ(cursorReport(false, readCursorInfo({}), 0), QJsonObject({{"flags", 0}, {"kind", "none"}}));
    EXPECT_EQ(cursorText(CursorInfo{}), QString());
    CursorInfo mono = info;
    mono.monochrome = true;
    EXPECT_EQ(cursorKindText(mono), QStringLiteral("monochrome"));
}

TEST(CaptureDiagnostics, PointerSettingsComeFromTheUserHive)
{
    QTemporaryDir root;
    // Points the registry functions at an empty directory. It has to come before the first read,
    // or the defaults checked below could be hidden by existing values.
    setenv("QX_PLATFORM_ROOT", root.path().toLocal8Bit().constData(), 1);
    using qx::platform::RegistryHive;
    using qx::platform::RegistryValue;

    // Despite the name, only the presence of these keys is checked. QJsonObject sorts its keys, so
    // their sequence here does not matter.
    const QStringList order{"scheme", "cursor_base_size", "crosshair_file", "ibeam_file", "mouse_trails",
        "cursor_shadow", "mouse_sonar", "system_cross", "system_ibeam"};
    QJsonObject empty = cursorSettingsReport();
    EXPECT_EQ(empty.value(QStringLiteral("cursor_base_size")).toInt(), 32);
    EXPECT_EQ(empty.value(QStringLiteral("scheme")).toString(), QString());
    // The two accessibility keys are left out while unset, unlike the others, which are reported
    // with a default.
    EXPECT_FALSE(empty.contains(QStringLiteral("accessibility_cursor_type")));
    EXPECT_FALSE(empty.contains(QStringLiteral("accessibility_cursor_color")));
    for (const QString& key : order)
        EXPECT_TRUE(empty.contains(key)) << key.toStdString();

    const char* cursors = "Control Panel\\Cursors";
    // The empty name addresses the key's default value, which is where the scheme's name is read
    // from.
    qx::platform::writeRegistryValue(RegistryHive::CurrentUser, cursors, "", RegistryValue::text("Large"));
    qx::platform::writeRegistryValue(RegistryHive::CurrentUser, cursors, "CursorBaseSize", RegistryValue::dword(48));
    // Only the file name should be reported: the folders go, whether split by a backslash or a
    // slash, and so do the trailing spaces.
    qx::platform::writeRegistryValue(
        RegistryHive::CurrentUser, cursors, "Crosshair", RegistryValue::text("%Root%\\Cursors/cross_l.cur  "));
    // A number where text is expected reads as empty.
    qx::platform::writeRegistryValue(RegistryHive::CurrentUser, cursors, "IBeam", RegistryValue::dword(3));
    qx::platform::writeRegistryValue(
        RegistryHive::CurrentUser, "Software\\Microsoft\\Accessibility", "CursorType", RegistryValue::dword(2));
    const QJsonObject set = cursorSettingsReport();
    EXPECT_EQ(set.value(QStringLiteral("scheme")).toString(), QStringLiteral("Large"));
    EXPECT_EQ(set.value(QStringLiteral("cursor_base_size")).toInt(), 48);
    EXPECT_EQ(set.value(QStringLiteral("crosshair_file")).toString(), QStringLiteral("cross_l.cur"));
    EXPECT_EQ(set.value(QStringLiteral("ibeam_file")).toString(), QString());
    EXPECT_EQ(set.value(QStringLiteral("accessibility_cursor_type")).toInt(), 2);
    // The type was written and the colour was not, so each of the two appears independently of the
    // other.
    EXPECT_FALSE(set.contains(QStringLiteral("accessibility_cursor_color")));
    unsetenv("QX_PLATFORM_ROOT");
}

TEST(CaptureDiagnostics, SecondsSinceStartCountFromThisProcess)
{
    const std::int64_t seconds = secondsSinceStart();
    EXPECT_GE(seconds, 0);
    // A loose limit of ten minutes: it tells the age of this process from the time since boot or
    // an epoch, provided the test runs within that time.
    EXPECT_LT(seconds, 600);
}

} // namespace

TEST(CaptureDiagnostics, GraphicsAdaptersNameTheProvidersThenTheRendererEachOnce)
{
    struct Case {
        std::vector<std::string> providers;
        QString renderer;
        QStringList expected;
    };
    // The rows cover nothing at all, a renderer alone, a repeated provider with a renderer already
    // listed, and an empty provider name. Empty names are dropped, and a repeat keeps its first
    // place, so the third row yields two names.
    const Case cases[] = {
        {{}, QString(), {}},
        {{}, QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), {QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)")}},
        {{"modesetting", "NVIDIA-0", "modesetting"}, QStringLiteral("NVIDIA-0"),
            {QStringLiteral("modesetting"), QStringLiteral("NVIDIA-0")}},
        {{"", "amdgpu"}, QStringLiteral("AMD Radeon RX 6600 (radeonsi)"),
            {QStringLiteral("amdgpu"), QStringLiteral("AMD Radeon RX 6600 (radeonsi)")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            qx::capture::graphicsAdapters(c.providers, c.renderer).toVariantList(), QVariant(c.expected).toList());
}
