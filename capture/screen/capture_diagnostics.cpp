/*
 * Condenses what a capture observes about itself into counters, JSON and log lines. StallStats and
 * CaptureWatch gather values over time; the tick methods that return a bool count each tick but
 * answer true only for the few worth reporting. The cursor, registry and timing functions keep no
 * state, though timingStats empties the list it is given. RendererName is written on the render
 * thread and read elsewhere, so a lock guards its text. Input that cannot be read gives an empty,
 * default or -1 result and no error.
 */
#include "capture/screen/capture_diagnostics.h"

#include "qx/platform/registry.h"

#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace qx::capture {

namespace {

constexpr int minimumGestureFrames = 8;

// Text values only, not expanded; empty when missing or empty.
QString registryText(const char* key, const char* name)
{
    const std::optional<platform::RegistryValue> value
        = platform::readRegistryValue(platform::RegistryHive::CurrentUser, key, name);
    if (!value
        || (value->kind != platform::RegistryKind::String && value->kind != platform::RegistryKind::ExpandString))
        return {};
    return QString::fromStdString(value->data);
}

std::optional<std::uint32_t> registryDword(const char* key, const char* name)
{
    const std::optional<platform::RegistryValue> value
        = platform::readRegistryValue(platform::RegistryHive::CurrentUser, key, name);
    if (!value || value->kind != platform::RegistryKind::Dword)
        return std::nullopt;
    return std::uint32_t(value->number);
}

QString fileNamePart(const QString& path)
{
    // lastIndexOf gives -1 for a separator that is absent, so a bare name is returned whole, and
    // of mixed separators the later one wins.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1).trimmed();
}

// Milliseconds with one decimal, halves away from zero.
double tenths(std::int64_t ns)
{
    // For example 16666667 ns is 166.67 tenths, rounded to 167, which gives 16.7.
    return std::round(double(ns) / 100000.0) / 10.0;
}

} // namespace

QString capturePhaseName(CapturePhase phase)
{
    switch (phase) {
    case CapturePhase::Hover:
        return QStringLiteral("hover");
    case CapturePhase::Pressed:
    case CapturePhase::Dragging:
        return QStringLiteral("dragging");
    case CapturePhase::Selected:
        return QStringLiteral("selected");
    case CapturePhase::Adjusting:
        return QStringLiteral("adjusting");
    case CapturePhase::Annotating:
        return QStringLiteral("annotating");
    }
    return QStringLiteral("other");
}

// A gap of 150 ms is no stall, 151 ms is. The normal 50 ms between ticks is taken off, so a gap of
// 400 ms counts as a stall of 350 ms. Of equally long stalls the first is kept. Every stall is
// counted, but only the first five return true.
bool StallStats::noteTick(std::int64_t gap, std::int64_t sinceShow, const QString& phase)
{
    if (gap <= stallOverMs)
        return false;
    const std::int64_t stall = gap - watchMs;
    ++count;
    if (stall > longest) {
        longest = stall;
        longestAt = sinceShow;
        longestPhase = phase;
    }
    return count <= reportedStalls;
}

// The counters go up before the key is looked at, so a repeated key, or a fourth different one,
// still counts although it is not reported. pointerTicks is the sum of the shown, hidden and
// covered ticks, so each note method must raise it once.
bool StallStats::noteCovered(const QString& key)
{
    ++pointerTicks;
    ++coveredTicks;
    if (coveringKeys.contains(key) || coveringKeys.size() >= reportedCovers)
        return false;
    coveringKeys.append(key);
    return true;
}

bool StallStats::noteHidden()
{
    ++pointerTicks;
    return ++hiddenTicks == 1;
}

QJsonObject StallStats::toJson() const
{
    // The casts pick QJsonValue's qint64 constructor; where std::int64_t is a long, the bare value
    // would be ambiguous.
    return {{QStringLiteral("count"), count}, {QStringLiteral("longest_ms"), qint64(longest)},
        {QStringLiteral("longest_at_ms"), qint64(longestAt)}, {QStringLiteral("longest_phase"), longestPhase},
        {QStringLiteral("pointer_ticks"), pointerTicks}, {QStringLiteral("hidden_ticks"), hiddenTicks},
        {QStringLiteral("covered_ticks"), coveredTicks}};
}

// X cursors are ARGB pictures; a core (two-colour) cursor arrives as one too.
CursorInfo readCursorInfo(const platform::cursor::CursorImage& image)
{
    CursorInfo info;
    // A zero serial or an empty size returns the default info, whose `valid` is false; the
    // functions below rely on that flag.
    if (image.serial == 0 || image.width <= 0 || image.height <= 0)
        return info;
    info.bitsPerPixel = 32;
    info.width = image.width;
    info.height = image.height;
    info.hotX = image.hotX;
    info.hotY = image.hotY;
    info.valid = true;
    return info;
}

QString cursorKindText(const CursorInfo& info)
{
    return info.monochrome ? QStringLiteral("monochrome") : QStringLiteral("colour %1bpp").arg(info.bitsPerPixel);
}

QString cursorText(const CursorInfo& info)
{
    return info.valid ? QStringLiteral("%1 %2x%3").arg(cursorKindText(info)).arg(info.width).arg(info.height)
                      : QString();
}

// Tells three cases apart: a valid picture is described, one that was present but not valid is
// "unreadable", and otherwise the kind is "none". `present` has no effect when the info is valid.
QJsonObject cursorReport(bool present, const CursorInfo& info, std::uint32_t flags)
{
    QJsonObject report{{QStringLiteral("flags"), qint64(flags)}};
    if (info.valid) {
        report.insert(QStringLiteral("kind"), cursorKindText(info));
        report.insert(QStringLiteral("size"), QStringLiteral("%1x%2").arg(info.width).arg(info.height));
        report.insert(QStringLiteral("hotspot_x"), info.hotX);
        report.insert(QStringLiteral("hotspot_y"), info.hotY);
    } else {
        report.insert(QStringLiteral("kind"), present ? QStringLiteral("unreadable") : QStringLiteral("none"));
    }
    return report;
}

// The values sit in the user hive of the platform's registry. X has no
// cursor shadow or sonar, and the system cursors are the theme's, which X
// does not hand out: those read as false and empty.
QJsonObject cursorSettingsReport()
{
    const char* cursors = "Control Panel\\Cursors";
    const char* accessibility = "Software\\Microsoft\\Accessibility";
    QJsonObject report;
    report.insert(QStringLiteral("scheme"), registryText(cursors, ""));
    report.insert(QStringLiteral("cursor_base_size"), qint64(registryDword(cursors, "CursorBaseSize").value_or(32)));
    report.insert(QStringLiteral("crosshair_file"), fileNamePart(registryText(cursors, "Crosshair")));
    report.insert(QStringLiteral("ibeam_file"), fileNamePart(registryText(cursors, "IBeam")));
    report.insert(QStringLiteral("mouse_trails"), registryText("Control Panel\\Mouse", "MouseTrails"));
    // Both accessibility values are left out when missing, so that unset differs from 0, whereas a
    // missing base size above is reported as 32.
    if (const auto type = registryDword(accessibility, "CursorType"))
        report.insert(QStringLiteral("accessibility_cursor_type"), qint64(*type));
    if (const auto color = registryDword(accessibility, "CursorColor"))
        report.insert(QStringLiteral("accessibility_cursor_color"), qint64(*color));
    report.insert(QStringLiteral("cursor_shadow"), false);
    report.insert(QStringLiteral("mouse_sonar"), false);
    report.insert(QStringLiteral("system_cross"), cursorText({}));
    report.insert(QStringLiteral("system_ibeam"), cursorText({}));
    return report;
}

QJsonObject timingStats(std::vector<std::int64_t>& intervals)
{
    if (intervals.empty())
        return {};
    std::vector<std::int64_t> v = std::move(intervals);
    // A moved-from vector has no guaranteed content, so it is cleared for the next round of
    // intervals.
    intervals.clear();
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // The index is cut down to a whole number: 20 intervals give 18.05, so 18, the second largest.
    // A single interval gives 0. The early return for an empty list keeps n - 1 from wrapping
    // around.
    const auto i95 = std::size_t(double(n - 1) * 0.95);
    return {{QStringLiteral("count"), qint64(n)}, {QStringLiteral("p95_ms"), tenths(v[i95])},
        {QStringLiteral("max_ms"), tenths(v[n - 1])}};
}

// Takes its own copy, so sorting leaves the caller's list in order. With the minimum of 8
// intervals, p50, p95 and max are the sorted entries 3, 6 and 7.
QString gestureLine(std::vector<std::int64_t> intervals, int items)
{
    const std::size_t n = intervals.size();
    if (n < minimumGestureFrames)
        return {};
    std::sort(intervals.begin(), intervals.end());
    const auto ms = [](std::int64_t ns) { return QString::number(double(ns) / 1e6, 'f', 1); };
    return QStringLiteral(
        "Screen capture: gesture of %1 frames, between them p50 %2 ms, p95 %3 ms, max %4 ms (%5 items)")
        .arg(n)
        .arg(ms(intervals[std::size_t(double(n - 1) * 0.5)]), ms(intervals[std::size_t(double(n - 1) * 0.95)]),
            ms(intervals[n - 1]))
        .arg(items);
}

// From the start time in /proc/self/stat and the system's uptime.
std::int64_t secondsSinceStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The process name stands in parentheses and may itself contain spaces or a closing one, so
    // the fields can be counted only from the last parenthesis.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    constexpr int startTimeField = 19; // field 22 counted from the state (field 3)
    if (fields.size() <= startTimeField)
        return -1;
    // The start time is in clock ticks since boot. At 100 ticks a second, 12345 is 123.45 s; with
    // an uptime of 200.10 s the age is 76.65 s, returned as 76.
    const double ticks = double(sysconf(_SC_CLK_TCK));
    const double started = fields[startTimeField].toDouble() / ticks;
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    return now >= started ? std::int64_t(now - started) : -1;
}

// The maxima start at -1, so that value remains until a sample exceeds it. The last non-empty
// error is kept, and a later sample without one does not clear it.
void CaptureWatch::fold(const DisplayPulse::Sample& sample)
{
    vblankMax = std::max(vblankMax, sample.vblankGapMs);
    dwmMax = std::max(dwmMax, sample.dwmGapMs);
    if (!sample.error.isEmpty())
        pulseError = sample.error;
}

void RendererName::noteCurrent()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    const auto* text = context ? context->functions()->glGetString(GL_RENDERER) : nullptr;
    // Without a current context or a name, the name noted earlier stays.
    if (!text)
        return;
    std::lock_guard guard(lock_);
    // fromUtf8 copies the text, because the graphics library owns the string it returned.
    name_ = QString::fromUtf8(reinterpret_cast<const char*>(text)).trimmed();
}

QString RendererName::name() const
{
    std::lock_guard guard(lock_);
    return name_;
}

QJsonArray graphicsAdapters(const std::vector<std::string>& providers, const QString& renderer)
{
    QStringList names;
    for (const std::string& provider : providers)
        names.append(QString::fromStdString(provider));
    // The renderer may still be empty at this point, so empty names are removed after it is added.
    // Removing duplicates keeps the first of each: providers A, an empty name and A with renderer
    // B give A, B.
    names.append(renderer);
    names.removeAll(QString());
    names.removeDuplicates();
    return QJsonArray::fromStringList(names);
}

} // namespace qx::capture
