/*
 * Takes a finished selection from the session to wherever it is to go. onFinished first settles
 * the save path, then cuts the picture and collects what it needs from shots, overlays and
 * annotations, and only then reports, ends the session and closes the overlays. The host's
 * callbacks get the picture after that, and those left unset are skipped. Most other methods are
 * steps of this path, while unavailableActions tells beforehand which actions have no callback
 * behind them. lastShot carries the id and clipboard number that the closing shotTaken call passes
 * on.
 */
#include "capture/screen/capture_impl.h"

#include "capture/ocr/code_reader.h"

// Carrying out how a capture ended: the picture cut and handed on, the
// save dialog and the history entry.
namespace qx::capture {

// An action missing from the table is never reported as absent. CopyPin is available with either
// of its halves, because onFinished carries out whichever one is wired.
QList<CaptureSession::Action> Capture::Impl::unavailableActions() const
{
    const Recorder::Callbacks& r = recorderCallbacks;
    // A single recorder callback of any kind is enough for Record to count as available.
    const bool recorderWired = r.preferences || r.storePreferences || r.starting || r.ended || r.attachClicks
        || r.hotkeys || r.releaseMemory || r.draw || r.openFile || r.showInFolder;
    const std::pair<CaptureSession::Action, bool> wired[] = {
        {CaptureSession::Pin, bool(callbacks.pins)},
        {CaptureSession::CopyPin, callbacks.pins || callbacks.copyShot},
        {CaptureSession::Hang, bool(callbacks.hangShot)},
        {CaptureSession::Ocr, bool(callbacks.readText)},
        {CaptureSession::OcrCopy, bool(callbacks.readTextThen)},
        {CaptureSession::OcrSearch, bool(callbacks.readTextThen)},
        {CaptureSession::OcrWeb, bool(callbacks.readTextThen)},
        {CaptureSession::OcrTranslate, bool(callbacks.readTextThen)},
        {CaptureSession::OcrTable, bool(callbacks.readTextThen)},
        {CaptureSession::Formula, bool(callbacks.readFormula)},
        {CaptureSession::Qr, bool(callbacks.showCodes)},
        {CaptureSession::Record, recorderWired},
    };
    QList<CaptureSession::Action> absent;
    for (const auto& [action, on] : wired) {
        if (!on)
            absent.append(action);
    }
    return absent;
}

// With keepLast off only the picture and the project are emptied. Position, id and clipboard
// number are set regardless, because onFinished hands the id and the number on.
void Capture::Impl::keepLastShot(const QImage& picture, const QPoint& position, const QByteArray& project)
{
    lastShot.picture = keepLast ? picture : QImage();
    lastShot.position = position;
    lastShot.project = keepLast ? project : QByteArray();
    // Read before copyShot runs, so it describes the clipboard as it was before this shot's own
    // copy.
    lastShot.clipboardSequence = platform::clipboardSequenceNumber();
    lastShot.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The path is empty for SavePrevious, which shows no dialog, and hdr is null unless onFinished
// found HDR pixels fit for this save. The folder is asked for at each save, so a changed setting
// counts at once.
void Capture::Impl::saveShot(const QImage& picture, const QString& path, std::shared_ptr<const HdrPixels> hdr)
{
    const QString folder = callbacks.saveFolder ? callbacks.saveFolder() : QString();
    saveImage(saveThread, q, picture, path, callbacks.saveResult, folder, std::move(hdr));
}

// Annotations of a cancelled capture stay as a draft for ten minutes.
void Capture::Impl::keepDraft()
{
    if (!session.hasAnnotations())
        return;
    AnnotationModel* model = session.annotation();
    // A null area ends the method and, like the return above, leaves an earlier draft and its
    // timer as they were.
    const QRect area = session.toGlobal(session.annotationScreen(), model->crop());
    if (area.isNull())
        return;
    // Ends any open edit first, so the document is not exported in the middle of one.
    model->finishEditing();
    Draft kept{model->exportDocument(), area.topLeft()};
    qInfo().noquote() << QStringLiteral("Screen capture: annotations kept as a draft at %1,%2 (%3x%4)")
                             .arg(kept.position.x())
                             .arg(kept.position.y())
                             .arg(kept.package.picture.width())
                             .arg(kept.package.picture.height());
    draft = std::move(kept);
    // Starting a running timer begins its time anew, so a draft that replaces another gets the
    // full span.
    draftTimer.start();
}

// Gives null both without a pins callback and when that callback has no target. Lines without a
// value become an empty list, so the pin cannot tell a picture that was not scanned from one
// without text.
PinHandle* Capture::Impl::pinShot(
    const QImage& picture, const QPoint& position, const QByteArray& project, const Lines& lines)
{
    PinTarget* target = callbacks.pins ? callbacks.pins() : nullptr;
    return target ? target->pin(picture, position, true, project, lines.value_or(QList<RedactLine>{})) : nullptr;
}

// Reads the codes off the GUI thread; the texts come back while the controller exists.
void Capture::Impl::deliverCodes(const QImage& picture, const QRect& area)
{
    QPointer<Capture> guard(q);
    // The worker holds copies and touches no member. It only carries the guard along; the test is
    // made in the posted lambda on the GUI thread, where the controller cannot vanish between test
    // and use.
    std::thread([guard, picture, area] {
        const QStringList texts = codeTexts(picture);
        // Posted to the application object and not to q, which may be gone by the time the codes
        // are read.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, texts, area] {
                if (guard && guard->d->callbacks.showCodes)
                    guard->d->callbacks.showCodes(texts, area);
            },
            Qt::QueuedConnection);
    }).detach();
}

// Ends the capture with the given action. The rect counts in pixels of the given screen's picture,
// or of the joined desktop picture when screen is spanning. Only an abandoned save dialog, or a
// save with no overlay to show it on, returns without closing the capture.
void Capture::Impl::onFinished(CaptureSession::Action action, int screen, const QRect& rect)
{
    // Keeps out a second ending while the save dialog is open or the capture is already closing.
    if (state != Preparing && state != Shown)
        return;
    shellTimer.stop();
    giveUpSurface();
    if (action == CaptureSession::Cancel || action == CaptureSession::Delay)
        restoreLive();
    // The purpose holds for one capture, so it is taken here and reset for the next.
    const int why = purpose;
    purpose = Plain;
    const bool recognition = why == Text || why == Table || why == Translate;
    QString path;
    if (action == CaptureSession::Save || action == CaptureSession::SavePdf) {
        Overlay* home = overlayForScreen(session.homeScreenOf({screen, rect}));
        if (!home)
            return;
        releaseKeyboard();
        const State before = state;
        // Events still arrive while the dialog is open. This state turns away another onFinished,
        // and the QPointers below allow for an overlay destroyed in the meantime.
        state = InDialog;
        std::vector<QPointer<QQuickWindow>> disabled;
        for (Overlay& o : overlays) {
            // The other visible overlays let input through, so they cannot take clicks while the
            // dialog is open. Only the windows changed here are noted, and only those are put
            // back.
            if (o.window && &o != home && o.window->isVisible()) {
                o.window->setFlag(Qt::WindowTransparentForInput, true);
                disabled.push_back(o.window);
            }
        }
        path = askSavePath(home->window, action == CaptureSession::SavePdf, QString());
        for (const QPointer<QQuickWindow>& w : disabled) {
            if (w)
                w->setFlag(Qt::WindowTransparentForInput, false);
        }
        state = before;
        // No path means the dialog was given up: nothing has been cut yet, so the keyboard is
        // taken back and the selection goes on as before.
        if (path.isEmpty()) {
            if (home->window) {
                home->window->requestActivate();
                startKeyboardGrab();
            }
            return;
        }
        session.rememberSelection(session.toGlobal(screen, rect));
    }

    const int radius = CaptureSession::deliversPicture(action) ? session.cornerRadius() : 0;
    QImage picture;
    QPoint position;
    double dpr = 1.0;
    std::shared_ptr<const HdrPixels> hdr;
    const bool cuts = action != CaptureSession::Cancel && action != CaptureSession::Delay
        && action != CaptureSession::Long && action != CaptureSession::Record;
    if (action == CaptureSession::Long || action == CaptureSession::Record) {
        const int home = screen == CaptureScreen::spanning ? session.homeScreenOf({screen, rect}) : screen;
        if (Overlay* o = overlayForScreen(home); o && o->screen) {
            // Only the region is noted, in desktop coordinates. The picture stays null, so the
            // method returns once the overlays are closed, and the region waits in pendingLong or
            // pendingRecording.
            const PendingRegion picked{session.toGlobal(screen, rect), o->screen->name(), o->model->dpr(), true};
            (action == CaptureSession::Long ? pendingLong : pendingRecording) = picked;
            // The window to scroll or record comes to the front.
            const WindowHandle under = windows.windowAt(picked.region.center());
            if (under != 0 && !platform::activateWindow(under))
                qWarning("Long screenshot: the window under the region did not come to the front");
        }
    } else if (action == CaptureSession::Cancel || action == CaptureSession::Delay) {
        keepDraft();
    } else if (cuts && screen == CaptureScreen::spanning) {
        picture = session.desktopPicture().copy(rect);
        position = session.toGlobal(screen, rect).topLeft();
        if (Overlay* home = overlayForScreen(session.homeScreenOf({screen, rect})))
            dpr = home->model->dpr();
    } else if (cuts) {
        if (Overlay* o = overlayForScreen(screen); o && o->model->hasImage()) {
            picture = o->model->image().copy(rect);
            // The rect counts from its monitor's corner: a selection at 100,50 on a monitor that
            // starts at 1920,0 lies at 2020,50 on the desktop.
            position = rect.topLeft() + o->nativeRect.topLeft();
            dpr = o->model->dpr();
            const auto shot = std::find_if(
                shots.begin(), shots.end(), [&](const Grabber::Shot& s) { return s.rect == o->nativeRect; });
            const bool savesPlain = action == CaptureSession::Save || action == CaptureSession::SavePrevious;
            // HDR pixels go along only with a plain save that has square corners and no PDF
            // ending. SavePrevious passes the ending test with its empty path.
            if (radius == 0 && savesPlain
                && !QFileInfo(path).suffix().startsWith(QLatin1String("pdf"), Qt::CaseInsensitive)
                && shot != shots.end() && shot->hdrPixels) {
                auto cropped = std::make_shared<HdrPixels>(shot->hdrPixels->cropped(rect));
                if (!cropped->isEmpty())
                    hdr = std::move(cropped);
            }
        }
    }
    QByteArray project;
    AnnotationModel* model = session.annotation();
    const bool annotatedHere = session.hasAnnotations() && session.annotationScreen() == screen;
    // The annotated picture replaces the cut only when the annotations belong to this screen and
    // their crop is exactly this selection; otherwise the two would not show the same area. The
    // size check below guards the same rule.
    if (!picture.isNull() && annotatedHere && model->crop() == rect) {
        const QImage annotated = model->flatten();
        if (annotated.size() == picture.size()) {
            if (hdr) {
                // Works on a copy, because hdr points to const pixels. mergeEdits compares the
                // picture without annotations to the one with them, so this has to happen before
                // picture is replaced.
                auto merged = std::make_shared<HdrPixels>(*hdr);
                merged->mergeEdits(picture, annotated);
                hdr = std::move(merged);
            }
            picture = annotated;
            const annot::Package package = model->exportDocument();
            project = annot::pack(package.document, package.picture, {});
        }
    }
    // A picture without annotations takes along the lines the text scan read in exactly this selection.
    Lines lines;
    if (!picture.isNull() && !model->hasItems() && session.annotationScreen() == screen)
        lines = model->scannedLinesFor(rect);
    // Comes after flattening and packing, so annotations are rounded off with the picture while
    // the packed project is not touched.
    if (radius > 0 && !picture.isNull())
        picture = roundCorners(picture, radius);

    QString historyName;
    // A history entry needs a limit of at least 1, a folder and a picture; captures made for text
    // recognition leave none.
    if (!picture.isNull() && history.limit() >= 1 && !history.folder().isEmpty() && !recognition) {
        HistoryShot entry;
        entry.name = QString::number(QDateTime::currentMSecsSinceEpoch());
        for (const Overlay& o : overlays) {
            if (!o.model->hasImage())
                continue;
            // Stores the place among the saved screens, not the screen's own index: if screen 0
            // has no picture, screen 1 is saved at place 0.
            if (o.model->index() == screen)
                entry.screen = int(entry.screens.size());
            entry.screens.append({o.nativeRect, o.model->dpr(), o.model->image()});
        }
        entry.selection = rect;
        entry.spans = screen == CaptureScreen::spanning;
        if (annotatedHere)
            entry.doc = QJsonDocument(annot::writeDocument(model->document())).toJson(QJsonDocument::Compact);
        // A selection on one screen needs that screen among the saved ones, a spanning one at
        // least two. Otherwise nothing is added and shotTaken gets an empty history name.
        if (entry.screen >= 0 || (entry.spans && entry.screens.size() >= 2)) {
            historyName = entry.name;
            history.add(std::move(entry), browsing.shownName);
        }
    }

    clearHistoryView();
    reportCapture(action, rect);
    dropGestureFrames();
    delayPending = action == CaptureSession::Delay;
    elements.reset();
    dropUia();
    if (session.toolStylesChanged() && callbacks.saveToolStyles)
        callbacks.saveToolStyles(annot::writeToolStyles(session.toolStyles()));
    if (callbacks.lastTool && callbacks.saveLastTool && session.lastToolName() != callbacks.lastTool())
        callbacks.saveLastTool(session.lastToolName());
    releaseKeyboard();
    // Set before the session ends, so whatever comes back into onFinished or the surface handlers
    // from here on returns early.
    state = Closing;
    session.end();
    closeOverlays();

    // Quite normal for Cancel, Delay, Long and Record, which cut nothing.
    if (picture.isNull())
        return;
    const QRect area(position, picture.size());
    // The purpose decides here, not the action that ended the selection. These captures touch
    // neither lastShot nor shotTaken.
    if (recognition) {
        if (why == Translate && callbacks.readTextThen)
            callbacks.readTextThen(picture, dpr, area, CaptureSession::OcrTranslate);
        else if (why == Table && callbacks.readTextThen)
            callbacks.readTextThen(picture, dpr, area, CaptureSession::OcrTable);
        else if (why == Text && callbacks.quickText)
            callbacks.quickText(picture, dpr, area);
        return;
    }
    keepLastShot(picture, position, project);
    const QString id = lastShot.id;
    PinHandle* pin = nullptr;
    switch (action) {
    case CaptureSession::Save:
    case CaptureSession::SavePrevious:
    case CaptureSession::SavePdf:
        saveShot(picture, path, hdr);
        if (callbacks.keepShot)
            callbacks.keepShot(picture, project, lines);
        break;
    case CaptureSession::Pin:
        pin = pinShot(picture, position, project, lines);
        if (callbacks.keepShot)
            callbacks.keepShot(picture, project, lines);
        break;
    case CaptureSession::CopyPin:
        pin = pinShot(picture, position, project, lines);
        if (callbacks.copyShot)
            callbacks.copyShot(picture, project, id, lines);
        break;
    case CaptureSession::Copy:
        if (callbacks.copyShot)
            callbacks.copyShot(picture, project, id, lines);
        break;
    case CaptureSession::Ocr:
        if (callbacks.readText)
            callbacks.readText(picture, dpr, area);
        break;
    case CaptureSession::OcrCopy:
    case CaptureSession::OcrSearch:
    case CaptureSession::OcrWeb:
    case CaptureSession::OcrTranslate:
    case CaptureSession::OcrTable:
        if (callbacks.readTextThen)
            callbacks.readTextThen(picture, dpr, area, action);
        break;
    case CaptureSession::Qr:
        if (!callbacks.showCodes)
            break;
        // A code the session has already read is shown as it is; only without one is the picture
        // searched on a thread.
        if (const QString picked = session.takeReadCode(); !picked.isEmpty())
            callbacks.showCodes({picked}, area);
        else
            deliverCodes(picture, area);
        break;
    case CaptureSession::Formula:
        if (callbacks.readFormula)
            callbacks.readFormula(picture, area);
        break;
    case CaptureSession::Hang:
        if (callbacks.hangShot)
            callbacks.hangShot(picture, project, lines);
        break;
    default:
        break;
    }
    // The pin is null except after Pin and CopyPin. Codes read by deliverCodes are posted, so they
    // arrive after this call.
    if (callbacks.shotTaken)
        callbacks.shotTaken({picture, project, position, historyName, id, lastShot.clipboardSequence, pin});
}

} // namespace qx::capture
