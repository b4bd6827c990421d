/*
 * Swaps the pictures in the shown overlays between the live capture and earlier shots read from
 * the history folder. The position is browsing.current: -1 for the live picture, 0 and up for an
 * index into browsing.names. listHistoryShots fills the names, onHistoryStep walks them and passes
 * a readable, fitting shot to showHistoryShot, and restoreLive goes back using the grabbed shots
 * and the state set aside when the live picture was left.
 */
#include "capture/screen/capture_impl.h"

#include "capture/annotation/annotation_package.h"
#include "capture/settings/size_presets.h"
#include "capture/stores/picture_write.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

// Stepping through previous shots inside the overlay, and the session's
// settings that the user changes from there.
namespace qx::capture {

void Capture::Impl::connectBrowsing()
{
    QObject::connect(&session, &CaptureSession::historyStep, q, [this](int step) { onHistoryStep(step); });
    // The notice is queued to the application object's thread rather than given inside the failing
    // call. The guard is tested there because the Capture may be destroyed before the queued call
    // runs, and `this` would then dangle.
    history.setFailureHook([guard = QPointer<Capture>(q), this](unsigned error) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, this, error] {
                if (guard && callbacks.notice)
                    callbacks.notice(QCoreApplication::translate("Capture", "%1。截图时按 , 翻看不到之前的画面。")
                                         .arg(saveErrorText(history.folder(), error)));
            },
            Qt::QueuedConnection);
    });
    QObject::connect(&session, &CaptureSession::sizePresetsEdited, q, [this] {
        if (callbacks.saveSizePresets)
            callbacks.saveSizePresets(captureplugin::sizePresetsText(session.sizePresetList()));
    });
    QObject::connect(&session, &CaptureSession::keyHintsKept, q, [this](bool on) {
        if (callbacks.saveKeyHintsKept)
            callbacks.saveKeyHintsKept(on);
    });
}

// Leaves out overlays without a picture, so the list holds the screens this capture covers;
// onHistoryStep compares it with the screens of a stored shot.
QList<QRect> Capture::Impl::screenRects() const
{
    QList<QRect> rects;
    for (const Overlay& o : overlays) {
        if (o.model->hasImage())
            rects.append(o.nativeRect);
    }
    return rects;
}

void Capture::Impl::listHistoryShots()
{
    // Any purpose other than Plain gets an empty list, which also tells the session that there is
    // no history to offer.
    const bool browsable = history.limit() >= 1 && !history.folder().isEmpty() && purpose == Plain;
    browsing.names = browsable ? history.list() : QStringList();
    session.setHistoryAvailable(!browsing.names.isEmpty());
}

void Capture::Impl::prefetchHistoryShot(int index)
{
    if (index == browsing.prefetchIndex || index < 0 || index >= browsing.names.size())
        return;
    browsing.dropPrefetch();
    browsing.prefetchIndex = index;
    // std::async copies the folder and the name into the task, so clearing or refilling
    // browsing.names during the read does no harm.
    browsing.prefetch = std::async(std::launch::async, &CaptureHistory::read, history.folder(), browsing.names[index]);
}

// Forgets the browsing state without touching the overlays' pictures; to bring the live picture
// back, restoreLive has to run first, while sources and live are still filled.
void Capture::Impl::clearHistoryView()
{
    browsing.dropPrefetch();
    browsing.current = -1;
    browsing.names.clear();
    browsing.shownName.clear();
    browsing.sources = {};
    browsing.live = {};
}

void Capture::Impl::restoreLive()
{
    if (browsing.current < 0)
        return;
    for (Overlay& o : overlays) {
        if (!o.model->hasImage())
            continue;
        // Shots and overlays are paired by their desktop rectangle, not by their position in the
        // two lists.
        const auto shot
            = std::find_if(shots.begin(), shots.end(), [&](const Grabber::Shot& s) { return s.rect == o.nativeRect; });
        if (shot != shots.end() && !shot->image.isNull())
            o.model->setImage(shot->image);
    }
    browsing.current = -1;
    browsing.shownName.clear();
    // Taking the state out leaves browsing.live empty, ready to be filled the next time the live
    // picture is left.
    const HistoryBrowsing::LiveState live = std::exchange(browsing.live, {});
    session.restore(browsing.sources, live.screen, live.rect, live.document);
}

void Capture::Impl::onHistoryStep(int step)
{
    if (state != Shown)
        return;
    if (history.limit() < 1 || history.folder().isEmpty()) {
        session.showNotice(QCoreApplication::translate("Capture", "没有保存之前的画面，可在设置 › 截图里打开"));
        return;
    }
    const QList<QRect> rects = screenRects();
    const int count = int(browsing.names.size());
    // A positive step goes to older shots, a negative one towards the live picture. Entries that
    // cannot be shown are passed over in the same direction: from -1 with step 1, an unreadable
    // names[0] leads to names[1]; from 2 with step -1, unreadable 1 and 0 lead to c = -1 and so to
    // the live picture.
    for (int c = browsing.current + step;; c += step) {
        if (c < 0) {
            if (browsing.current == -1) {
                session.showNotice(QCoreApplication::translate("Capture", "已是当前画面，按 , 看之前的"));
            } else {
                restoreLive();
                session.showNotice(QCoreApplication::translate("Capture", "回到当前画面"));
            }
            return;
        }
        if (c >= count) {
            session.showNotice(count > 0 ? QCoreApplication::translate("Capture", "没有更早的画面了")
                    : history.cannotKeep() ? QCoreApplication::translate("Capture", "之前的画面没能保存，无法翻看")
                                           : QCoreApplication::translate("Capture", "还没有之前的画面"));
            return;
        }
        std::optional<HistoryShot> shot;
        if (browsing.prefetchIndex == c && browsing.prefetch.valid()) {
            // get() waits if the read is still running and leaves the future invalid, so the index
            // is reset with it.
            shot = browsing.prefetch.get();
            browsing.prefetchIndex = -1;
        } else {
            shot = CaptureHistory::read(history.folder(), browsing.names[c]);
        }
        // A shot taken with another screen arrangement is skipped, since showHistoryShot places
        // pictures by exact screen rectangle.
        if (!shot || !shot->sameScreens(rects))
            continue;
        // The selection and annotations are kept just when leaving the live picture; saving them
        // between two old shots would overwrite the user's work with a stored shot's.
        if (browsing.current == -1) {
            const CaptureSession::SelectionState kept = session.selectionState();
            browsing.live = {kept.place.screen, kept.place.rect, kept.document};
        }
        // Set before the call because showHistoryShot reads it for the number in its notice.
        browsing.current = c;
        showHistoryShot(*shot);
        // Guesses that the next step goes the same way. Arriving at 0 with step -1 would give -1,
        // so shot 1 is read instead; an index past the end is refused by prefetchHistoryShot.
        prefetchHistoryShot(c + step >= 0 ? c + step : c + 1);
        return;
    }
}

void Capture::Impl::showHistoryShot(const HistoryShot& shot)
{
    int selectionScreen = shot.spans ? CaptureScreen::spanning : -1;
    for (Overlay& o : overlays) {
        if (!o.model->hasImage())
            continue;
        for (int i = 0; i < shot.screens.size(); ++i) {
            if (shot.screens[i].rect != o.nativeRect)
                continue;
            o.model->setImage(shot.screens[i].picture);
            // shot.screen counts within the stored shot, so it is translated to the index of the
            // overlay with the same rectangle.
            if (i == shot.screen && !shot.spans)
                selectionScreen = o.model->index();
        }
    }
    std::optional<annot::Document> document;
    if (!shot.doc.isEmpty()) {
        const QJsonDocument json = QJsonDocument::fromJson(shot.doc);
        if (json.isObject())
            document = annot::readDocument(json.object());
    }
    browsing.shownName = shot.name;
    HoverSources sources;
    // Just the element source carries over to an old shot; browsing.sources itself stays whole for
    // restoreLive.
    sources.elements = browsing.sources.elements;
    session.restore(sources, selectionScreen, shot.selection, document);

    // The name is the time of the shot in milliseconds since the epoch, written as a decimal
    // number.
    const QDateTime taken = QDateTime::fromMSecsSinceEpoch(shot.name.toLongLong());
    const bool today = taken.date() == QDate::currentDate();
    const QString when = QLocale().toString(taken, today ? QStringLiteral("HH:mm") : QStringLiteral("M/d HH:mm"));
    const int count = int(browsing.names.size());
    session.showNotice(QCoreApplication::translate("Capture", "之前的画面 %1/%2 · %3 · , 更早  . 更近")
                           .arg(browsing.current + 1)
                           .arg(count)
                           .arg(when));
    qInfo().noquote() << QStringLiteral("Screen capture: history %1 of %2 shown").arg(browsing.current + 1).arg(count);
}

} // namespace qx::capture
