/*
 * Works out which key hint rows fit the session's present state and whether the card listing them
 * is visible. Input handlers and setters store their change and then call refreshKeyHints, which
 * gets the rows from keyHintRows, reduces the situation to a state number, starts or stops the
 * wait timer and emits keyHintsChanged when rows or visibility differ. A choice made through
 * toggleKeyHints outranks the timed showing. Some setters at the end only store a toolbar value
 * and signal when it really differs.
 */
#include "capture/screen/capture_session.h"

#include "capture/settings/toolbar_buttons.h"

#include <QDebug>

#include <algorithm>

// The card of key hints: which rows it lists, and when it shows by itself.
namespace qx::capture {

namespace {

constexpr qint64 hintsWithoutSelectionMs = 400;
constexpr qint64 hintsWithSelectionMs = 2000;

} // namespace

// Pressed counts as a gesture here, although keyHintRows still lists rows in that phase.
bool CaptureSession::gestureUnderWay() const
{
    return phase_ == CapturePhase::Pressed || phase_ == CapturePhase::Dragging || phase_ == CapturePhase::Adjusting
        || phase_ == CapturePhase::Annotating;
}

// True while a text or a number of the annotation is being edited. keyPressed asks this before it
// takes plain letters, so that they reach the edit instead of acting as shortcuts.
bool CaptureSession::typing() const
{
    return !annotation_.picture().isNull()
        && (!annotation_.editing().isEmpty() || annotation_.numberEditId().has_value());
}

QStringList CaptureSession::keyHintRows() const
{
    if (!active_ || phase_ == CapturePhase::Dragging || phase_ == CapturePhase::Adjusting
        || phase_ == CapturePhase::Annotating || sizeEditing_)
        return {};
    const bool model = !annotation_.picture().isNull();
    if (model && (annotation_.gestureActive() || annotation_.pathActive() || typing() || annotation_.picking()))
        return {};
    const auto bound = [this](int row) { return rowKey(row) != -1; };
    QStringList rows;
    // Quick mode has one fixed list, whether or not there is a selection.
    if (quickMode_ != 0)
        return {QStringLiteral("wheel"), QStringLiteral("tab"), QStringLiteral("wasd"), QStringLiteral("quit")};
    if (!hasSelection()) {
        if (copyOnSelect_)
            rows << QStringLiteral("copyOnSelect");
        rows << QStringLiteral("wheel") << QStringLiteral("tab") << QStringLiteral("wasd") << QStringLiteral("size");
        if (!history_.isEmpty())
            rows << QStringLiteral("recall");
        if (historyAvailable_)
            rows << QStringLiteral("history");
        if (ocrAvailable_)
            rows << QStringLiteral("ocr");
        rows << QStringLiteral("quit");
        return rows;
    }
    // Without an annotation picture the tool counts as -1, so the general selection rows below are
    // used.
    const int tool = model ? annotation_.tool() : -1;
    if (tool < 0) {
        rows << QStringLiteral("copy");
        if (bound(SaveRow))
            rows << QStringLiteral("save");
        if (bound(PinRow))
            rows << QStringLiteral("pin");
        if (lineAvailable_ && bound(HangRow))
            rows << QStringLiteral("hang");
        rows << QStringLiteral("arrows") << QStringLiteral("size");
        if (ocrAvailable_)
            rows << QStringLiteral("ocr");
        // A selection across screens gets no such row, even when one of the two keys is bound.
        if (selection_.screen != CaptureScreen::spanning && (bound(LongRow) || bound(RecordRow)))
            rows << QStringLiteral("long");
        if (recalled_ >= 0)
            rows << QStringLiteral("recalled");
        return rows;
    }
    const QList<annot::ToolInfo>& table = annot::tools();
    // A tool number past the end of the table is treated as Rect, which keeps the lookup in range
    // and lists the "shift" row.
    const annot::Kind kind = tool < int(table.size()) ? table[tool].kind : annot::Kind::Rect;
    if (kind != annot::Kind::Text && kind != annot::Kind::Number && kind != annot::Kind::Redact)
        rows << QStringLiteral("shift");
    rows << QStringLiteral("width") << QStringLiteral("undo") << QStringLiteral("delete") << QStringLiteral("toolOff")
         << QStringLiteral("hide");
    return rows;
}

void CaptureSession::refreshKeyHints()
{
    const QStringList rows = keyHintRows();
    // State 0 means nothing to list, 1 means rows without a selection, 2 means rows with one.
    const int state = !active_ || rows.isEmpty() ? 0 : hasSelection() ? 2 : 1;
    const qint64 now = clock_.elapsed();
    if (state != hintState_) {
        // Entering state 1 keeps a card the timer has already raised; entering 0 or 2 takes it
        // down. Only entering 2 restarts the wait.
        if (state != 1)
            hintsByTimer_ = false;
        if (state == 2)
            hintWaitStart_ = now;
        hintState_ = state;
    }
    bool waiting = false;
    if (hintsArmed_ && hintsEnabled_ && !delayed_ && hintsForced_ == 0 && !hintsByTimer_) {
        // The timer raises the card at most once per state: the seen flag set below closes that
        // state for later calls.
        const bool open = (state == 1 && !hintSeen1_) || (state == 2 && !hintSeen2_);
        // Example for state 2: a wait begun at 5000 is due at 7000, so a call at 5600 starts the
        // timer for the remaining 1400 ms.
        const qint64 due = hintWaitStart_ + (state == 1 ? hintsWithoutSelectionMs : hintsWithSelectionMs);
        if (open && now >= due) {
            hintsByTimer_ = true;
            (state == 1 ? hintSeen1_ : hintSeen2_) = true;
        } else if (open) {
            hintTimer_.start(int(std::max<qint64>(0, due - now)));
            waiting = true;
        }
    }
    if (!waiting)
        hintTimer_.stop();
    // hintsForced_ is 0 to follow the timer, 1 to show and 2 to hide. Even a forced card stays
    // down until hintsArmed_ is set.
    const bool shown = hintsArmed_ && (hintsForced_ != 0 ? hintsForced_ == 1 : hintsByTimer_);
    if (rows != hints_ || shown != hintsShown_) {
        hints_ = rows;
        hintsShown_ = shown;
        emit keyHintsChanged();
    }
}

// Changes only the stored wait, so the caller must follow with refreshKeyHints for the card to
// react. If hintSeen2_ is already set, a card taken down here does not return by itself.
void CaptureSession::restartHintWait()
{
    if (hintState_ != 2)
        return;
    hintsByTimer_ = false;
    hintWaitStart_ = clock_.elapsed();
}

// A press uses up the timed showing for state 1 and ends a forced showing. A forced hiding, value
// 2, stays in force.
void CaptureSession::hintsSeenByPress()
{
    hintsByTimer_ = false;
    hintSeen1_ = true;
    if (hintsForced_ == 1)
        hintsForced_ = 0;
    refreshKeyHints();
}

void CaptureSession::toggleKeyHints()
{
    if (hintsArmed_) {
        const bool shownNow = hintsForced_ != 0 ? hintsForced_ == 1 : hintsByTimer_;
        hintsForced_ = shownNow ? 2 : 1;
    } else {
        // Before arming there is no visible card to flip, so repeated calls keep the request to
        // show, and it takes effect once armed.
        hintsForced_ = 1;
    }
    refreshKeyHints();
}

// Stops later timed showings, but a card the timer has already raised stays up, and toggling still
// works.
void CaptureSession::markDelayed()
{
    delayed_ = true;
    refreshKeyHints();
}

void CaptureSession::setKeyHintsEnabled(bool on)
{
    // Must be cleared before the refresh: with hints disabled the timer branch is skipped, yet a
    // leftover true would still count as shown.
    if (!on)
        hintsByTimer_ = false;
    hintsEnabled_ = on;
    refreshKeyHints();
}

// Unlike setKeyHintsEnabled, switching off here also drops a forced state, and both directions
// emit keyHintsKept.
void CaptureSession::keepKeyHints(bool on)
{
    hintsEnabled_ = on;
    if (on) {
        refreshKeyHints();
        emit keyHintsKept(true);
        return;
    }
    hintsByTimer_ = false;
    hintsForced_ = 0;
    refreshKeyHints();
    emit keyHintsKept(false);
    if (active_)
        showNotice(tr("已关闭快捷键提示 · 按 ? 临时显示，截图设置里可重新打开"));
}

void CaptureSession::setHistoryAvailable(bool on)
{
    historyAvailable_ = on;
    refreshKeyHints();
}

void CaptureSession::setOcrAvailable(bool on)
{
    if (on == ocrAvailable_)
        return;
    ocrAvailable_ = on;
    emit ocrAvailableChanged();
    refreshKeyHints();
}

void CaptureSession::setAnnotationKeys(const CaptureKeys::Keys& keys)
{
    AnnotationModel::Keys stored;
    for (std::size_t i = 0; i < keys.size(); ++i)
        stored[i] = CaptureKeys::isNone(keys[i]) ? AnnotationModel::noKey : keys[i].toCombined();
    annotation_.setKeys(stored);
    refreshKeyHints();
}

// Returns -1 for an unbound row. The test looks for all the noKey bits, so extra bits beside them
// still read as unbound.
int CaptureSession::rowKey(int row) const
{
    const int key = annotation_.keys()[std::size_t(row)];
    return (key & AnnotationModel::noKey) == AnnotationModel::noKey ? -1 : key;
}

void CaptureSession::setToolbarRows(const QString& layout)
{
    const captureplugin::ToolbarRows rows = captureplugin::toolbarButtonOrder(layout);
    const QStringList joined{rows[0].join(QLatin1Char(',')), rows[1].join(QLatin1Char(','))};
    // The comparison uses the resolved order, so two layout strings that resolve to the same rows
    // cause no signal.
    if (joined == toolbarRows_)
        return;
    toolbarRows_ = joined;
    qInfo().noquote() << "Screen capture: toolbar rows:" << joined.join(QLatin1Char('|'));
    emit toolbarRowsChanged();
}

void CaptureSession::setHiddenButtons(const QStringList& ids)
{
    // List order matters here: the same ids in another order count as a change.
    if (ids == hiddenButtons_)
        return;
    hiddenButtons_ = ids;
    qInfo().noquote() << "Screen capture: toolbar buttons left off:" << ids.join(QLatin1Char(','));
    emit hiddenButtonsChanged();
}

void CaptureSession::setToolHintSeen(bool on)
{
    if (on == toolHintSeen_)
        return;
    toolHintSeen_ = on;
    emit toolHintSeenChanged();
}

} // namespace qx::capture
