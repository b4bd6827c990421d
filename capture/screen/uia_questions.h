#pragma once

// What a capture asks the accessibility tree and what it takes from the
// answers: which windows are worth asking, the time budget per window, the
// usable rectangles of an answer and its log line.

#include "capture/screen/uia_probe.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>

#include <cstdint>

namespace qx::capture {

struct UiaWindowStats {
    bool slow = false;
    int misses = 0;
};
using UiaStats = QHash<std::uint64_t, UiaWindowStats>;

// Whether a window of this class with this many child windows is worth asking.
bool uiaFriendlyClass(const QString& className, int childWindows);
bool shouldAskUia(const UiaStats& stats, std::uint64_t window);
void noteUiaAnswer(UiaStats& stats, std::uint64_t window, std::int64_t ms, int usable);
// The usable rectangles of an answer, clipped to the window, in order.
QList<QRect> uiaCandidates(const QList<QRect>& rects, const QRect& window);

// The bookkeeping of one capture.
class UiaQuestions {
public:
    struct Window {
        std::uint64_t handle = 0;
        QString className;
        int childWindows = 0;
        bool browser = false;
    };

    // Whether to ask about the window now; a browser is logged once a capture.
    bool shouldAsk(const Window& window);
    // The rectangles an answer adds to the window, noted and logged; empty
    // when the answer is not to be used.
    QList<QRect> take(const UiaProbe::Answer& answer, const QRect& window);
    void clear();
    // The probe thread could not start: no more questions in this capture.
    void noteNoProbe() { noProbe_ = true; }
    bool probeAllowed() const { return !noProbe_; }

    static constexpr int loggedAnswers = 40;

private:
    bool noProbe_ = false;
    UiaStats stats_;
    int answers_ = 0;
    QSet<std::uint64_t> skipped_;
};

} // namespace qx::capture
