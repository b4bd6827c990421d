/*
 * Chooses which way of scrolling to try next from what earlier tries brought. After init() sets
 * the order, current() names the method to use, and the outcome comes back through record() as
 * measured movement or through react() as a status. Failures move current_ on to the next enabled
 * entry, and an entry that never worked is soon disabled. Once methods that used to work stop
 * bringing movement, exhausted_ makes current() answer Manual.
 */
#include "capture/longcapture/scroll_methods.h"

#include <algorithm>
#include <cmath>

namespace qx::capture::scroll {

QString methodName(Method method)
{
    switch (method) {
    case PostWheel:
        return QStringLiteral("post wheel");
    case SendWheel:
        return QStringLiteral("send wheel");
    case UiAutomation:
        return QStringLiteral("ui automation");
    case Manual:
        break;
    }
    return QStringLiteral("manual");
}

QString statusName(int status)
{
    switch (status) {
    case Ok:
        return QStringLiteral("ok");
    case AccessDenied:
        return QStringLiteral("access denied");
    case NoWindow:
        return QStringLiteral("no window");
    case MouseOutside:
        return QStringLiteral("mouse outside");
    case KeysHeld:
        return QStringLiteral("keys held");
    case NoScrollPattern:
        return QStringLiteral("no scroll pattern");
    case Failed:
        return QStringLiteral("failed");
    case AtEnd:
        return QStringLiteral("at end");
    default:
        return QStringLiteral("code %1").arg(status);
    }
}

void MethodList::init(bool manualOnly, bool sendFirst)
{
    const std::array<Method, 3> order
        = sendFirst ? std::array{SendWheel, PostWheel, UiAutomation} : std::array{PostWheel, SendWheel, UiAutomation};
    for (size_t i = 0; i < entries_.size(); ++i)
        entries_[i] = Entry{order[i], !manualOnly, false, 0, 0.0};
    current_ = 0;
    exhausted_ = false;
    sendSuspended_ = false;
    state_ = manualOnly ? ManualOnly : Normal;
}

Method MethodList::current() const
{
    const Entry& entry = entries_[static_cast<size_t>(current_)];
    return entry.enabled && !exhausted_ ? entry.kind : Manual;
}

bool MethodList::anyWorked() const
{
    for (const Entry& entry : entries_) {
        if (entry.worked)
            return true;
    }
    return false;
}

void MethodList::updateExhausted()
{
    int considered = 0;
    bool allFailing = true;
    for (const Entry& entry : entries_) {
        // Disabled entries and a suspended SendWheel have no say; the others must each have failed
        // at least twice since the last movement.
        if (!entry.enabled || (entry.kind == SendWheel && sendSuspended_))
            continue;
        ++considered;
        allFailing = allFailing && entry.failures > 1;
    }
    // Before any movement the list cannot be exhausted; record() disables the entries one by one
    // instead, until advance() sets NothingWorks.
    if (anyWorked() && considered > 0 && allFailing)
        exhausted_ = true;
}

void MethodList::advance()
{
    // The third step comes back to the current entry, so a lone enabled one is kept and tried
    // again.
    for (int step = 1; step <= 3; ++step) {
        const int index = (current_ + step) % 3;
        if (entries_[static_cast<size_t>(index)].enabled) {
            current_ = index;
            return;
        }
    }
    if (state_ != ManualOnly)
        state_ = NothingWorks;
}

void MethodList::record(int moved, double amount)
{
    Entry& entry = entries_[static_cast<size_t>(current_)];
    if (!entry.enabled)
        return;
    if (moved != 0) {
        entry.worked = true;
        if (amount > 0) {
            const double sample = std::abs(moved) / amount;
            // Averaging with each new sample favours recent ones: 240 px for an amount of 2 gives
            // 120, and after an earlier 100 the value becomes 110.
            entry.unitPixels = entry.unitPixels > 0 ? (entry.unitPixels + sample) / 2 : sample;
        }
        // Movement by one method clears the failures of all, so exhaustion needs a new run of
        // failures.
        for (Entry& e : entries_)
            e.failures = 0;
        sendSuspended_ = false;
        if (state_ == MouseOutsideOnly)
            state_ = Normal;
        return;
    }
    ++entry.failures;
    // An entry that never worked is dropped at its second failure; one that did stays enabled and
    // counts toward exhaustion.
    if (!entry.worked && entry.failures > 1)
        entry.enabled = false;
    updateExhausted();
    if (!exhausted_)
        advance();
}

void MethodList::react(int status)
{
    Entry& entry = entries_[static_cast<size_t>(current_)];
    if (!entry.enabled)
        return;
    switch (status) {
    case Ok:
    case KeysHeld:
        return;
    case AccessDenied:
        for (Entry& e : entries_)
            e.enabled = false;
        state_ = ManualOnly;
        return;
    case MouseOutside:
        sendSuspended_ = true;
        // Two steps, unlike the three in advance(), leave out the current entry, so finding none
        // means that no other method is left.
        for (int step = 1; step <= 2; ++step) {
            const int index = (current_ + step) % 3;
            if (entries_[static_cast<size_t>(index)].enabled) {
                current_ = index;
                return;
            }
        }
        state_ = MouseOutsideOnly;
        return;
    case NoScrollPattern:
        entry.enabled = false;
        advance();
        updateExhausted();
        return;
    case AtEnd:
        if (entry.worked) {
            exhausted_ = true;
            return;
        }
        // Raised to 2, where updateExhausted() starts to count an entry as failing, so one such
        // answer is enough.
        entry.failures = std::max(entry.failures, 2);
        updateExhausted();
        if (!exhausted_)
            advance();
        return;
    default:
        record(0, 0);
        return;
    }
}

} // namespace qx::capture::scroll
