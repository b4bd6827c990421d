/*
 * Collects the record of one capture and renders it as text. scrollRecord() and frameRecord()
 * update the counters and pass a formatted line to event(), which keeps a bounded log. They are
 * linked by lastScrollKey_: movement found in a frame is credited to the scroll step recorded
 * last, so calls must arrive in the order things happened. setInfo() wipes what was gathered, so
 * it belongs before the first record, and diagnosticsReport() reads the result without changing
 * it.
 */
#include "capture/longcapture/scroll_diagnostics.h"

#include <QStringList>
#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qx::capture::scroll {

Diagnostics::Diagnostics(int capacity)
    : capacity_(std::max(capacity, 1))
{
}

void Diagnostics::setInfo(const Info& info)
{
    // Assigning a fresh object resets the counters, the log and the end state in one go; only the
    // capacity is carried over, in a copy taken before the assignment.
    const int capacity = capacity_;
    *this = Diagnostics(capacity);
    info_ = info;
}

void Diagnostics::event(std::int64_t timeMs, const QString& text)
{
    // The time is padded to at least six characters, so 1234 gets two spaces in front and the
    // texts line up.
    events_.push_back(QStringLiteral("%1 ms  %2").arg(timeMs, 6).arg(text));
    while (events_.size() > static_cast<size_t>(capacity_))
        events_.pop_front();
    // Dropped events stay in this count, so the report can say how many there were beyond those
    // kept.
    ++totalEvents_;
}

void Diagnostics::scrollRecord(std::int64_t timeMs, const StepResult& result, double amount)
{
    const QString method = methodName(static_cast<Method>(result.method));
    const QString status = statusName(result.status);
    // Method and status together form the key, such as "post wheel ok", so each outcome of a
    // method has its own count and movement.
    lastScrollKey_ = method + QLatin1Char(' ') + status;
    ++scrollCounts_[lastScrollKey_].count;
    QString text = QStringLiteral("scroll: %1 by %2: %3").arg(method).arg(amount, 0, 'f', 2).arg(status);
    if (result.error != 0)
        text += QStringLiteral(" (%1)").arg(static_cast<unsigned>(result.error));
    event(timeMs, text);
}

void Diagnostics::frameRecord(std::int64_t timeMs, const ScrollStitcher::Step& step, int stitchMs)
{
    ++frames_;
    ++statusCounts_[step.status];
    if (step.hinted)
        ++guessed_;
    QString text = QStringLiteral("frame %1: %2").arg(frames_).arg(ScrollStitcher::statusName(step.status));
    // Just these two statuses count as movement; a hinted step with another status still gets its
    // numbers logged, but adds nothing to the scroll counts.
    const bool moved = step.status == ScrollStitcher::Appended || step.status == ScrollStitcher::Behind;
    if (moved || step.hinted)
        text
            += QStringLiteral(", dy %1, score %2, votes %3").arg(step.shift).arg(step.score, 0, 'f', 3).arg(step.votes);
    if (step.hinted)
        text += QStringLiteral(", guessed");
    if (step.refused)
        text += QStringLiteral(", refused: too little of the region showed to confirm a place");
    text += QStringLiteral(", %1 px high, bands %2/%3, %4 ms")
                .arg(step.height)
                .arg(step.fixedTop)
                .arg(step.fixedBottom)
                .arg(stitchMs);
    event(timeMs, text);
    // The page movement a scroll step brought, counted to the step's key.
    if (moved && !lastScrollKey_.isEmpty())
        scrollCounts_[lastScrollKey_].moved += std::abs(step.shift);
    resultHeight_ = step.height;
    fixedTop_ = step.fixedTop;
    fixedBottom_ = step.fixedBottom;
    // Stays set once a frame was guessed, until endRecord() puts the final verdict in its place.
    partlyGuessed_ = partlyGuessed_ || step.hinted;
}

void Diagnostics::endRecord(
    std::int64_t timeMs, const QString& reason, int height, int fixedTop, int fixedBottom, bool partial)
{
    endReason_ = reason;
    resultHeight_ = height;
    fixedTop_ = fixedTop;
    fixedBottom_ = fixedBottom;
    partlyGuessed_ = partial;
    endTime_ = timeMs;
    event(timeMs,
        QStringLiteral("end: %1, %2 px high%3")
            .arg(reason)
            .arg(height)
            .arg(partial ? QStringLiteral(", partly guessed") : QString()));
}

QString systemName()
{
    QString kernel = QSysInfo::kernelType();
    // The first character exists only in a non-empty string; "linux" becomes "Linux".
    if (!kernel.isEmpty())
        kernel[0] = kernel[0].toUpper();
    const QString name = QStringLiteral("%1 %2").arg(kernel, QSysInfo::kernelVersion());
    const QString distribution = QSysInfo::prettyProductName();
    return distribution.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, distribution);
}

QString diagnosticsReport(const Diagnostics& d, int maxEvents)
{
    const Diagnostics::Info& info = d.info();
    QString report = QStringLiteral("Quillet long screenshot diagnostics\n");
    report += QStringLiteral("Quillet %1, %2\n").arg(info.productVersion, info.system);
    // Both texts go in through one arg() call, so a program name that contains "%2" is not taken
    // for a placeholder.
    report += QStringLiteral("program: %1%2\n")
                  .arg(info.program.isEmpty() ? QStringLiteral("(none found)") : info.program,
                      info.elevated ? QStringLiteral(" (runs as administrator)") : QString());
    // A percent sign with no digit after it is literal, so a scale of 1.25 prints as "125 %".
    report += QStringLiteral("region: %1 x %2 px at %3 %, %4; right %5 px left out of the comparing; auto-scroll %6\n")
                  .arg(info.regionSize.width())
                  .arg(info.regionSize.height())
                  .arg(std::lround(info.scale * 100))
                  .arg(info.hdr ? QStringLiteral("HDR") : QStringLiteral("SDR"))
                  .arg(info.margin)
                  .arg(info.autoScroll ? QStringLiteral("on") : QStringLiteral("off"));
    // The reason is filled in by endRecord(), so while it is empty there is no end time to print.
    // 12340 ms shows as 12.3 s.
    if (!d.endReason().isEmpty())
        report += QStringLiteral("ended: %1 after %2 s\n").arg(d.endReason()).arg(d.endTime() / 1000.0, 0, 'f', 1);

    QStringList statuses;
    for (const auto& [status, count] : d.statusCounts())
        statuses << QStringLiteral("%1 %2").arg(ScrollStitcher::statusName(status)).arg(count);
    report += QStringLiteral("frames %1: %2%3\n")
                  .arg(d.frames())
                  .arg(statuses.isEmpty() ? QStringLiteral("none") : statuses.join(QStringLiteral(", ")))
                  .arg(d.guessed() > 0 ? QStringLiteral("; %1 guessed").arg(d.guessed()) : QString());
    report += QStringLiteral("result%1: %2 px high, fixed top %3 px, bottom %4 px%5\n")
                  .arg(d.endReason().isEmpty() ? QStringLiteral(" so far") : QString())
                  .arg(d.resultHeight())
                  .arg(d.fixedTop())
                  .arg(d.fixedBottom())
                  .arg(d.partlyGuessed() ? QStringLiteral(", partly guessed") : QString());

    QStringList scrolls;
    for (const auto& [key, entry] : d.scrollCounts())
        scrolls << QStringLiteral("%1 x%2 (moved %3)").arg(key).arg(entry.count).arg(entry.moved);
    report += QStringLiteral("scrolling: %1\n")
                  .arg(scrolls.isEmpty() ? QStringLiteral("none (manual)") : scrolls.join(QStringLiteral(", ")));

    const auto& events = d.events();
    // Clamped at both ends: a negative maxEvents gives 0, and more than the log holds gives its
    // size, so the start iterator below stays within the deque. With 50 events and a maximum of
    // 20, the output starts at the 31st.
    const size_t n = std::min(events.size(), static_cast<size_t>(std::max(maxEvents, 0)));
    report += QStringLiteral("events (the last %1 of %2):\n").arg(n).arg(d.totalEvents());
    for (auto it = events.end() - static_cast<std::ptrdiff_t>(n); it != events.end(); ++it)
        report += QStringLiteral("  ") + *it + QLatin1Char('\n');
    return report;
}

} // namespace qx::capture::scroll
