#pragma once

#include "capture/longcapture/scroll_methods.h"
#include "capture/longcapture/scroll_stitcher.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>

// What happened in one long capture: set-up facts, every frame, every scroll
// step, events and the end, rendered as a plain-text report. Guarded by the
// run's lock.
namespace qx::capture::scroll {

class Diagnostics {
public:
    struct Info {
        QString system; // the operating system's name and versions
        QString productVersion;
        QString program;
        bool elevated = false;
        QSize regionSize;
        double scale = 1.0;
        bool hdr = false;
        int margin = 0;
        bool autoScroll = false;
    };

    struct ScrollCount {
        int count = 0;
        int moved = 0; // pixels the stitcher measured after steps of this key
    };

    explicit Diagnostics(int capacity);

    void setInfo(const Info& info);
    void event(std::int64_t timeMs, const QString& text);
    void scrollRecord(std::int64_t timeMs, const StepResult& result, double amount);
    void frameRecord(std::int64_t timeMs, const ScrollStitcher::Step& step, int stitchMs);
    void endRecord(std::int64_t timeMs, const QString& reason, int height, int fixedTop, int fixedBottom, bool partial);

    const Info& info() const { return info_; }
    const std::deque<QString>& events() const { return events_; }
    std::int64_t totalEvents() const { return totalEvents_; }
    int frames() const { return frames_; }
    const std::map<int, int>& statusCounts() const { return statusCounts_; }
    int guessed() const { return guessed_; }
    const std::map<QString, ScrollCount>& scrollCounts() const { return scrollCounts_; }
    const QString& endReason() const { return endReason_; }
    int resultHeight() const { return resultHeight_; }
    int fixedTop() const { return fixedTop_; }
    int fixedBottom() const { return fixedBottom_; }
    bool partlyGuessed() const { return partlyGuessed_; }
    std::int64_t endTime() const { return endTime_; }

private:
    int capacity_;
    Info info_;
    std::deque<QString> events_;
    std::int64_t totalEvents_ = 0;
    int frames_ = 0;
    std::map<int, int> statusCounts_;
    int guessed_ = 0;
    std::map<QString, ScrollCount> scrollCounts_;
    QString lastScrollKey_; // the key that measured movement is counted to
    QString endReason_;
    int resultHeight_ = 0;
    int fixedTop_ = 0;
    int fixedBottom_ = 0;
    bool partlyGuessed_ = false;
    std::int64_t endTime_ = 0;
};

// The report with the newest `maxEvents` events; every line ends with "\n".
QString diagnosticsReport(const Diagnostics& diagnostics, int maxEvents);

// This machine's system for the report: kernel name and version, then the
// distribution's name, e.g. "Linux 6.1.0 (Debian GNU/Linux 12 (bookworm))".
QString systemName();

} // namespace qx::capture::scroll
