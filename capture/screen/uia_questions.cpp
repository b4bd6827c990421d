/*
 * Decides which windows are worth an accessibility query and filters what comes back. shouldAsk
 * consults the per-window statistics that take updates, so a window that was slow or kept giving
 * nothing is left alone until clear. Those statistics, the log counter and the set of browsers
 * already logged last for one capture.
 */
#include "capture/screen/uia_questions.h"

#include "capture/screen/window_list.h"

#include <QDebug>
#include <QStringList>

namespace qx::capture {

namespace {

constexpr int minimumSide = 8;
constexpr int maxMisses = 6;

QString answerLine(const QList<QRect>& rects, std::int64_t ms)
{
    QStringList written;
    for (const QRect& r : rects)
        written << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return QStringLiteral("Screen capture: AT-SPI gave %1 controls in %2 ms%3%4")
        .arg(rects.size())
        .arg(ms)
        .arg(ms > UiaProbe::budgetMs ? QStringLiteral(" (over the budget: this window's child windows only)")
                                     : QString())
        .arg(rects.isEmpty() ? QString() : QStringLiteral(": ") + written.join(QStringLiteral(" | ")));
}

} // namespace

bool uiaFriendlyClass(const QString& className, int childWindows)
{
    if (isBrowserRenderClass(className))
        return false;
    // A window without child windows offers no finer rectangles of its own, so it is asked
    // whatever its class; one that has them must be on the list below.
    if (childWindows < 1)
        return true;
    static const QStringList drawnInside{QStringLiteral("MozillaWindowClass"), QStringLiteral("ApplicationFrameWindow"),
        QStringLiteral("Windows.UI.Core.CoreWindow"), QStringLiteral("WinUIDesktopWin32WindowClass"),
        QStringLiteral("XamlWindow")};
    return drawnInside.contains(className);
}

bool shouldAskUia(const UiaStats& stats, std::uint64_t window)
{
    // An unknown window may be asked. One slow answer rules it out, as do six misses in a row.
    const auto found = stats.constFind(window);
    return found == stats.constEnd() || (!found->slow && found->misses < maxMisses);
}

void noteUiaAnswer(UiaStats& stats, std::uint64_t window, std::int64_t ms, int usable)
{
    UiaWindowStats& entry = stats[window];
    if (ms > UiaProbe::budgetMs)
        entry.slow = true;
    // One usable rectangle resets the count, so five misses, a hit and five more misses still
    // allow a question.
    entry.misses = usable < 1 ? entry.misses + 1 : 0;
}

QList<QRect> uiaCandidates(const QList<QRect>& rects, const QRect& window)
{
    QList<QRect> taken;
    for (const QRect& r : rects) {
        // Checks follow the clipping: in an 800 pixel wide window, a 50 x 20 rectangle at x 790
        // shrinks to 10 x 20 and stays, while one at x 795 is 5 wide and goes.
        const QRect clipped = r.intersected(window);
        if (clipped.isEmpty() || clipped.width() < minimumSide || clipped.height() < minimumSide || clipped == window
            || taken.contains(clipped))
            continue;
        taken.append(clipped);
    }
    return taken;
}

bool UiaQuestions::shouldAsk(const Window& window)
{
    if (window.handle == 0 || !shouldAskUia(stats_, window.handle))
        return false;
    if (window.browser) {
        if (!skipped_.contains(window.handle)) {
            skipped_.insert(window.handle);
            qInfo().noquote() << QStringLiteral("Screen capture: AT-SPI skipped for a Chromium window (class "
                                                "%1): its elements are read from the picture")
                                     .arg(window.className);
        }
        return false;
    }
    return uiaFriendlyClass(window.className, window.childWindows);
}

QList<QRect> UiaQuestions::take(const UiaProbe::Answer& answer, const QRect& window)
{
    const QList<QRect> rects = uiaCandidates(answer.rects, window);
    noteUiaAnswer(stats_, answer.window, answer.elapsedMs, int(rects.size()));
    // Exactly 150 ms is still in time. A late answer is logged even past the first 40, but its
    // rectangles are not returned.
    const bool over = answer.elapsedMs > UiaProbe::budgetMs;
    if (answers_ < loggedAnswers || over)
        qInfo().noquote() << answerLine(rects, answer.elapsedMs);
    ++answers_;
    return answer.ok && !over ? rects : QList<QRect>();
}

void UiaQuestions::clear()
{
    stats_.clear();
    answers_ = 0;
    skipped_.clear();
    noProbe_ = false;
}

} // namespace qx::capture
