#pragma once

// What a capture notes about itself while its overlay is up, for the event
// log: stalls of the GUI thread, where the pointer was and how the cursor
// looked, the frame timing of annotation gestures, and the pointer settings.

#include "capture/screen/capture_session.h"
#include "capture/screen/display_pulse.h"
#include "qx/platform/cursor_image.h"
#include "qx/platform/pointer_window.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QQuickWindow;

namespace qx::capture {

QString capturePhaseName(CapturePhase phase);

struct StallStats {
    static constexpr int watchMs = 50;
    static constexpr int stallOverMs = 150;
    static constexpr int reportedStalls = 5;
    static constexpr int reportedCovers = 3;

    int count = 0;
    std::int64_t longest = 0;
    std::int64_t longestAt = 0;
    QString longestPhase;
    int pointerTicks = 0;
    int hiddenTicks = 0;
    int coveredTicks = 0;
    QStringList coveringKeys;

    // A tick `gap` ms after the previous one; true when it is a stall to report.
    bool noteTick(std::int64_t gap, std::int64_t sinceShow, const QString& phase);
    // The pointer over another program's window; true when the key is to be reported.
    bool noteCovered(const QString& key);
    // The pointer over our window with the cursor not shown; true for the first.
    bool noteHidden();
    void noteShown() { ++pointerTicks; }
    QJsonObject toJson() const;
};

// A cursor picture as the report describes it.
struct CursorInfo {
    bool monochrome = false;
    int bitsPerPixel = 0;
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    bool valid = false;
};

CursorInfo readCursorInfo(const platform::cursor::CursorImage& image);
QString cursorKindText(const CursorInfo& info);
QString cursorText(const CursorInfo& info);
// `present`: a cursor was there to be read.
QJsonObject cursorReport(bool present, const CursorInfo& info, std::uint32_t flags);
// The user's pointer settings, read once a capture.
QJsonObject cursorSettingsReport();
// {count, p95_ms, max_ms} of frame intervals in ns; empty for none. Consumes the list.
QJsonObject timingStats(std::vector<std::int64_t>& intervals);
// The log line of one gesture's frame intervals (ns); empty below 8 intervals.
QString gestureLine(std::vector<std::int64_t> intervals, int items);
// Whole seconds since this process was made; -1 when unknown.
std::int64_t secondsSinceStart();

// The renderer that draws the overlays as the graphics library names it,
// noted on the render thread; empty until a scene graph was made on one.
class RendererName {
public:
    // On the render thread, with the scene graph's OpenGL context current;
    // nothing for other graphics interfaces.
    void noteCurrent();
    QString name() const;

private:
    mutable std::mutex lock_;
    QString name_;
};

// The adapter names a capture reports: the display server's providers, then
// the renderer, each once.
QJsonArray graphicsAdapters(const std::vector<std::string>& providers, const QString& renderer);

// The watch of one capture and what it gathered, kept by the controller.
struct CaptureWatch {
    QTimer timer; // 50 ms, precise
    QElapsedTimer tickClock;
    QElapsedTimer showClock;
    int ticks = 0;
    StallStats stalls;
    int vblankMax = -1;
    int dwmMax = -1;
    QString pulseError;
    std::unique_ptr<DisplayPulse> pulse;
    std::shared_ptr<std::atomic<int>> graphicsLost = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<RendererName> renderer = std::make_shared<RendererName>();
    int graphicsLostAtArm = 0;
    QSet<QQuickWindow*> watchedWindows;
    std::unique_ptr<platform::cursor::CursorReader> cursor;
    std::unique_ptr<platform::PointerWindowReader> pointer;
    QJsonObject cursorShown;
    QJsonObject cursorDragging;
    QJsonObject pointerSettings;
    // Gesture frame timing.
    bool gestureStats = false;
    QElapsedTimer frameClock;
    std::vector<std::int64_t> gestureFrames;
    std::vector<std::int64_t> captureFrames;
    bool stretchReported = false; // once per controller

    // Folds a pulse sample into the capture's maxima.
    void fold(const DisplayPulse::Sample& sample);
};

} // namespace qx::capture
