// The editor's sessions: opening, Enter, Esc, the toolbar's actions and ending.
#include "capture/pins/capture_editor.h"

#include "capture/annotation/annotation_styles.h"
#include "capture/stores/picture_write.h"
#include "capture/uikit/quillet_module.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtGui/QPainter>
#include <QtQml/qqml.h>

#include <thread>

namespace qx::capture {

namespace {

// The capture actions the editor takes.
enum Action {
    // act() takes these as plain integers, so a changed number changes what its callers ask for.
    Copy = 0,
    Save = 1,
    Cancel = 2,
    Pin = 3,
    Ocr = 4,
    SavePrevious = 13,
    SaveAs = 14,
    Formula = 16,
    Hang = 17,
    SavePdf = 18,
    OcrTable = 19,
};

// The comma expression runs the registration while statics are initialised and leaves true as the
// value. The constructor mentions the variable so that it counts as used.
const bool registered = (uikit::addQuilletType(uikit::QuilletType::CaptureEditor,
                             [] {
                                 qmlRegisterUncreatableType<CaptureEditor>(
                                     "Quillet", 1, 0, "CaptureEditor", QStringLiteral("Made by the app"));
                             }),
    true);

// A plain picture as a package: 32-bit RGB (alpha drawn over white), the
// whole picture as its crop, its dpr unknown.
annot::Package packageOf(const QImage& picture)
{
    annot::Package package;
    if (picture.isNull())
        return package;
    // The picture is drawn over white because the 32-bit RGB format has no alpha to keep.
    if (picture.hasAlphaChannel()) {
        QImage flat(picture.size(), QImage::Format_RGB32);
        flat.setDevicePixelRatio(1.0);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
        package.picture = flat;
    } else {
        package.picture = picture.convertToFormat(QImage::Format_RGB32);
    }
    package.picture.setDevicePixelRatio(1.0);
    package.document.canvas = package.picture.size();
    package.document.crop = QRect(QPoint(0, 0), package.document.canvas);
    package.document.dpr = 0;
    return package;
}

} // namespace

CaptureEditor::CaptureEditor(QObject* parent)
    : QObject(parent)
    , model_(new AnnotationModel(this))
{
    (void)registered;
    // Slots start without a key and take their default where there is one, so an action without a
    // default stays unbound.
    keys_.fill(AnnotationModel::noKey);
    const CaptureKeys::Keys defaults = CaptureKeys::defaults();
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (!CaptureKeys::isNone(defaults[i]))
            keys_[i] = defaults[i].toCombined();
    model_->setKeys(keys_);

    for (QTimer* timer : {&noticeTimer_, &hideTimer_, &settleTimer_, &uncloakTimer_, &summaryTimer_})
        timer->setSingleShot(true);
    noticeTimer_.setInterval(4000);
    hideTimer_.setInterval(200);
    settleTimer_.setInterval(80);
    uncloakTimer_.setInterval(400);
    summaryTimer_.setInterval(400);
    connect(&noticeTimer_, &QTimer::timeout, this, [this] {
        if (notice_.isEmpty())
            return;
        notice_.clear();
        emit noticeChanged();
    });
    connect(&hideTimer_, &QTimer::timeout, this, &CaptureEditor::finishHide);
    connect(&settleTimer_, &QTimer::timeout, this, &CaptureEditor::settle);
    connect(&uncloakTimer_, &QTimer::timeout, this, &CaptureEditor::uncloakPinWindow);
    connect(&summaryTimer_, &QTimer::timeout, this, &CaptureEditor::summarizeTiming);
    // Whether a picture can be hung depends on an open session too, so its watchers are told when
    // one opens or ends.
    connect(this, &CaptureEditor::openChanged, this, &CaptureEditor::hangableChanged);
    connect(model_, &AnnotationModel::notice, this, &CaptureEditor::setNotice);
    connect(model_, &AnnotationModel::cropChanged, this, &CaptureEditor::sizeTextChanged);
    for (auto signal :
        {&AnnotationModel::toolChanged, &AnnotationModel::gestureChanged, &AnnotationModel::editingChanged,
            &AnnotationModel::selectionChanged, &AnnotationModel::pickingChanged, &AnnotationModel::panelChanged})
        connect(model_, signal, this, &CaptureEditor::recomputeCursor);
    // A gesture can end inside the model without a button release arriving here; the button must
    // not stay marked as held.
    connect(model_, &AnnotationModel::gestureChanged, this, [this] {
        if (!model_->gestureActive())
            leftDown_ = false;
    });
    clock_.start();
}

CaptureEditor::~CaptureEditor()
{
    // The window may outlive the editor and must not go on filtering events through it.
    if (window_)
        window_->removeEventFilter(this);
}

// The model gets its hooks from the stored callbacks, so a later call replaces both together.
void CaptureEditor::setCallbacks(Callbacks callbacks)
{
    callbacks_ = std::move(callbacks);
    model_->setSmartHooks(callbacks_.smartHooks);
}

void CaptureEditor::setLineAvailable(bool available)
{
    if (available == lineAvailable_)
        return;
    lineAvailable_ = available;
    emit hangableChanged();
}

void CaptureEditor::setKeys(const CaptureKeys::Keys& keys)
{
    for (std::size_t i = 0; i < keys_.size(); ++i)
        keys_[i] = CaptureKeys::isNone(keys[i]) ? AnnotationModel::noKey : keys[i].toCombined();
    model_->setKeys(keys_);
    emit keysChanged();
}

// For a pin or a lent picture, finishing can hand the result back instead of copying it, so the
// button says done.
QString CaptureEditor::copyText() const
{
    return open_ && (origin_ == Origin::Pin || origin_ == Origin::Lent) ? tr("完成") : tr("复制");
}

QString CaptureEditor::sourceFileName() const
{
    return source_.isEmpty() ? QString() : elidedFileName(source_, 28);
}

QString CaptureEditor::sizeText() const
{
    const QRect crop = model_->crop();
    if (crop.isEmpty())
        return {};
    return QStringLiteral("%1 × %2").arg(crop.width()).arg(crop.height());
}

// A pin that gives no alive hook counts as alive; for sessions of another origin the answer is
// false.
bool CaptureEditor::pinAlive() const
{
    return origin_ == Origin::Pin && (!pin_.alive || pin_.alive());
}

// ---- opening ----

bool CaptureEditor::openPicture(const QImage& picture, const QString& source)
{
    return beginWith(packageOf(picture), Origin::Picture, 0, source);
}

// With stored project bytes the answer is true before anything is decoded, and a failure is
// reported later through failedToOpen. Without them the plain picture opens at once and the return
// value tells the result.
bool CaptureEditor::openEntry(qint64 id)
{
    const QByteArray bytes = callbacks_.entryProject ? callbacks_.entryProject(id) : QByteArray();
    const QImage picture = callbacks_.entryPicture ? callbacks_.entryPicture(id) : QImage();
    if (bytes.isEmpty())
        return beginWith(packageOf(picture), Origin::Entry, id, QString());
    // Clothesline entries (negative ids) are the plug-in's own store.
    unpackThen(bytes, id > 0 ? clipboard::maxPicturePixels : clipboard::maxKeptPicturePixels,
        [this, id, picture](std::optional<annot::Package> package, const QString& error) {
            if (!package)
                qWarning().noquote() << "Screen capture: the project of entry" << id << "cannot be opened:" << error;
            // A project that cannot be unpacked falls back to the entry's plain picture. The
            // notice must come after beginWith, because starting a session clears it.
            if (!beginWith(package ? std::move(*package) : packageOf(picture), Origin::Entry, id, QString()))
                failedToOpen(EditorOpening::Entry, id);
            else if (!package)
                setNotice(error);
        });
    return true;
}

bool CaptureEditor::openProject(const QImage& picture, const QByteArray& project, LentHooks hooks)
{
    if (project.isEmpty()) {
        // Without a picture the hooks are dropped uncalled.
        if (!beginWith(packageOf(picture), Origin::Lent, 0, QString()))
            return false;
        // Kept only after beginWith, which ends the session before this one and cancels the hooks
        // held in lent_; set earlier, the new lender would be cancelled.
        lent_ = std::move(hooks);
        return true;
    }
    unpackThen(project, clipboard::maxPicturePixels,
        [this, picture](std::optional<annot::Package> package, const QString& error) {
            if (!package)
                qWarning().noquote() << "Screen capture: the lent project cannot be opened:" << error;
            // Taken out before beginWith, whose supersedeUnpacking cancels whatever still waits in
            // pendingLent_.
            std::optional<LentHooks> hooks = std::exchange(pendingLent_, std::nullopt);
            if (!beginWith(package ? std::move(*package) : packageOf(picture), Origin::Lent, 0, QString())) {
                if (hooks && hooks->cancel)
                    hooks->cancel();
                failedToOpen(EditorOpening::Lent, 0);
                return;
            }
            lent_ = std::move(hooks);
            if (!package)
                setNotice(error);
        });
    // Set after unpackThen, which cancels the lender waiting before. The result arrives through
    // the event queue, so these hooks are in place by the time it is handled.
    pendingLent_ = std::move(hooks);
    return true;
}

// Returns false when the pin is gone or has neither project nor picture. With a project it returns
// true at once, and the session starts when decoding is done.
bool CaptureEditor::openPin(PinEdit pin)
{
    if (pin.alive && !pin.alive())
        return false;
    if (pin.project.isEmpty()) {
        if (pin.picture.isNull())
            return false;
        // The package is built as its own step, before the pin that holds the picture is moved
        // away.
        const annot::Package package = packageOf(pin.picture);
        beginPin(package, std::move(pin));
        return true;
    }
    // Copied out because the pin moves into the callback within the same call, and the order in
    // which arguments are evaluated is not fixed.
    const QByteArray project = pin.project;
    unpackThen(project, clipboard::maxKeptPicturePixels,
        [this, pin = std::move(pin)](std::optional<annot::Package> package, const QString&) mutable {
            // The pin may have been closed during decoding; the request then ends without a
            // report, and the session on screen stays.
            if (pin.alive && !pin.alive())
                return;
            if (!package)
                package = packageOf(pin.picture);
            if (package->picture.isNull()) {
                failedToOpen(EditorOpening::Pin, 0);
                return;
            }
            beginPin(std::move(*package), std::move(pin));
        });
    return true;
}

void CaptureEditor::beginPin(const annot::Package& package, PinEdit pin)
{
    supersedeUnpacking();
    // The session screen and the first sizing read the pin, so it is kept first.
    cancelHide();
    if (open_)
        endSession();
    // These fields are set after endSession, which clears the source and resets the pin.
    entryId_ = 0;
    source_ = pin.source;
    pin_ = std::move(pin);
    beginSession(package, Origin::Pin);
}

// Makes a decoding under way worthless: the thread runs on, but its ticket no longer matches and
// its result is dropped. A lender still waiting for that result is cancelled.
std::uint64_t CaptureEditor::supersedeUnpacking()
{
    if (std::optional<LentHooks> older = std::exchange(pendingLent_, std::nullopt); older && older->cancel)
        older->cancel();
    return ++openTicket_;
}

// Decodes on a thread of its own and calls back on the application's thread. Of several requests
// only the latest is answered: if ticket 5 is given out while 4 decodes, the result of 4 is
// ignored.
void CaptureEditor::unpackThen(const QByteArray& bytes, qint64 pixelCap, Unpacked then)
{
    const std::uint64_t ticket = supersedeUnpacking();
    // Decoding a package takes as long as its picture and items need; the
    // windows are answered meanwhile.
    std::thread([guard = QPointer<CaptureEditor>(this), ticket, bytes, pixelCap, then = std::move(then)] {
        QString error;
        std::optional<annot::Package> package = annot::unpack(bytes, &error, pixelCap);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, ticket, package = std::move(package), error, then]() mutable {
                // Checked on the application's thread, since the editor may have been destroyed in
                // the meantime.
                if (guard && ticket == guard->openTicket_)
                    then(std::move(package), error);
            },
            Qt::QueuedConnection);
    }).detach();
}

void CaptureEditor::failedToOpen(EditorOpening opening, qint64 entryId)
{
    if (callbacks_.openFailed)
        callbacks_.openFailed(opening, entryId);
}

// Without a picture it returns before touching anything, so a failed opening leaves the current
// session and waiting requests as they are.
bool CaptureEditor::beginWith(annot::Package package, Origin origin, qint64 entryId, const QString& source)
{
    if (package.picture.isNull())
        return false;
    supersedeUnpacking();
    cancelHide();
    // The session is ended without hiding the window, which the next session goes on using.
    if (open_)
        endSession();
    entryId_ = entryId;
    source_ = source;
    beginSession(package, origin);
    return true;
}

void CaptureEditor::beginSession(const annot::Package& package, Origin origin)
{
    const bool pinMode = origin == Origin::Pin;
    origin_ = origin;
    // The window is hidden before it changes between the pin look and the ordinary one, so the
    // change is not seen; showForSession brings it back.
    if (pinMode != pinMode_) {
        if (window_ && window_->isVisible())
            window_->hide();
        pinMode_ = pinMode;
        toolbarBelow_ = false;
        if (callbacks_.setPinLook && window_)
            callbacks_.setPinLook(window_, pinMode_);
        emit layoutChanged();
    }
    // Without a window or screen the last known ratio serves.
    double documentDpr = dpr_;
    if (window_)
        if (QScreen* screen = sessionScreen())
            documentDpr = screen->devicePixelRatio();
    const QString styles = callbacks_.toolStyles ? callbacks_.toolStyles() : QString();
    model_->openDocument(package, documentDpr, annot::parseToolStyles(styles));
    open_ = true;
    // A pin opens at its own zoom, or at 1 when it gives none; other pictures are fitted to the
    // window.
    zoom_ = pinMode_ && pin_.zoom > 0 ? pin_.zoom : 1.0;
    fit_ = !pinMode_;
    pan_ = QPoint();
    clearPointer();
    wheelAccumulator_ = 0;
    notice_.clear();
    noticeTimer_.stop();
    resetCursor();
    emit openChanged();
    emit sizeTextChanged();
    // Showing comes last, when the document, zoom and signals are in place.
    showForSession();
}

// ---- ending ----

void CaptureEditor::endSession()
{
    // Callers may end a session without asking whether one is open; a second call does nothing.
    if (!open_)
        return;
    qInfo("Editor: closed");
    // Ends text editing first, before the tool styles are compared and stored.
    model_->finishEditing();
    if (model_->toolStylesChanged() && callbacks_.storeToolStyles)
        callbacks_.storeToolStyles(annot::writeToolStyles(model_->toolStyles()));
    // The pin is shown again before pin_ is reset, as the reset drops the hooks needed for it.
    if (origin_ == Origin::Pin && pinAlive() && pin_.setShown)
        pin_.setShown(true);
    pin_ = PinEdit();
    // Hooks still held here were not used by enter(), so the lender learns that nothing comes
    // back. They are taken out before the call, so a nested end cannot cancel them twice.
    if (std::optional<LentHooks> lent = std::exchange(lent_, std::nullopt); lent && lent->cancel)
        lent->cancel();
    source_.clear();
    model_->clear();
    open_ = false;
    clearPointer();
    settleTimer_.stop();
    // The session ended while its window still waited for the first frames. The timer that would
    // lift the cloak is stopped, so a window that is not visible is uncloaked here.
    if (waitingFirstFrames_) {
        waitingFirstFrames_ = false;
        uncloakTimer_.stop();
        if (window_ && !window_->isVisible() && callbacks_.cloak)
            callbacks_.cloak(window_, false);
    }
    notice_.clear();
    noticeTimer_.stop();
    emit openChanged();
    emit noticeChanged();
    emit sizeTextChanged();
    emit viewChanged();
}

void CaptureEditor::endAndHide()
{
    endSession();
    hideWindow();
}

void CaptureEditor::close()
{
    endAndHide();
}

void CaptureEditor::setNotice(const QString& text)
{
    notice_ = text;
    // Starting again gives a replaced notice its full four seconds.
    noticeTimer_.start();
    emit noticeChanged();
}

// ---- Enter, Esc and the actions ----

QByteArray CaptureEditor::projectBytes(bool force)
{
    const annot::Package exported = model_->exportDocument();
    if (exported.picture.isNull())
        return {};
    // Empty bytes mean that the picture alone says everything: no objects and a crop that covers
    // the whole canvas. With force they are packed even then, as the lender is given a project in
    // that case too.
    if (!force && exported.document.items.isEmpty()
        && exported.document.crop == QRect(QPoint(0, 0), exported.document.canvas))
        return {};
    return annot::pack(exported.document, exported.picture, exported.bytes);
}

// Finishes the session by its origin, whether it was changed and whether its original still
// exists; editorview::enterOutcome makes the choice.
void CaptureEditor::enter()
{
    if (!open_)
        return;
    // Text still being typed is committed first, so it counts as a change and appears in the
    // picture.
    model_->finishEditing();
    const bool modified = model_->hasChanges();
    // Stays false for plain and lent pictures, which have no original to look up.
    bool stillThere = false;
    if (origin_ == Origin::Entry)
        stillThere = callbacks_.hasEntry && callbacks_.hasEntry(entryId_);
    else if (origin_ == Origin::Pin)
        stillThere = pin_.alive && pin_.alive();
    const editorview::EnterOutcome outcome = editorview::enterOutcome(origin_, modified, stillThere);
    qInfo("Editor: Enter, origin %d, modified %d, original there %d -> exit %d", int(origin_), int(modified),
        int(stillThere), int(outcome.exit));
    switch (outcome.exit) {
    case editorview::EnterExit::CopyEdited: {
        const QImage picture = model_->flatten();
        if (!picture.isNull() && callbacks_.copy)
            callbacks_.copy(picture, projectBytes(false));
        break;
    }
    case editorview::EnterExit::CopyEntry:
        if (callbacks_.copyEntry)
            callbacks_.copyEntry(entryId_);
        break;
    case editorview::EnterExit::ApplyToPin: {
        const QImage picture = model_->flatten();
        if (!picture.isNull()) {
            // Packed once, so the pin and the remembered copy get the same project.
            const QByteArray bytes = projectBytes(false);
            if (pin_.apply)
                pin_.apply(picture, bytes);
            if (outcome.alsoRemember && callbacks_.remember)
                callbacks_.remember(picture, bytes);
        }
        break;
    }
    case editorview::EnterExit::ReturnLent: {
        const QImage picture = model_->flatten();
        if (!picture.isNull()) {
            // Taken out of lent_ before done is called; left there, endSession would also cancel
            // the lender. Without a picture the hooks stay, and the cancel is then the answer.
            const std::optional<LentHooks> lent = std::exchange(lent_, std::nullopt);
            if (lent && lent->done)
                lent->done(picture, projectBytes(true));
        }
        break;
    }
    case editorview::EnterExit::Nothing:
        break;
    }
    // The session closes after each outcome, also when no picture could be made.
    endAndHide();
}

// Goes back one step at a time: first whatever the model can leave, then the changes, then the
// editor itself. Returns false only when no session is open.
bool CaptureEditor::escape()
{
    if (!open_)
        return false;
    if (model_->escapePressed(true))
        return true;
    // A pin closes at the first step even with changes, which are lost; elsewhere the first Esc
    // gives the changes up and stays open so that they can be restored.
    if (pinMode_) {
        qInfo("Editor: Esc closes it, the pin as it was (%d objects given up)", model_->itemCount());
        endAndHide();
    } else if (model_->hasChanges()) {
        model_->discardChanges();
        setNotice(tr("已放弃修改 · Ctrl+Z 恢复"));
        qInfo("Editor: Esc gave up the changes (%d objects now)", model_->itemCount());
    } else {
        qInfo("Editor: Esc closes it");
        endAndHide();
    }
    return true;
}

void CaptureEditor::act(int action)
{
    // A save dialog can let other events run, so actions are refused while it is open.
    if (!open_ || dialogBusy_)
        return;
    if (action == Copy) {
        enter();
        return;
    }
    if (action == Cancel) {
        endAndHide();
        return;
    }
    // Saving a lent picture and pinning one that came from a pin both mean handing it back, which
    // enter() does.
    if (action == Save && origin_ == Origin::Lent) {
        enter();
        return;
    }
    if (action == Pin && origin_ == Origin::Pin) {
        enter();
        return;
    }
    // The callback is checked here, so the switch below calls it without a test.
    if (action == Hang && !(lineAvailable_ && origin_ != Origin::Lent && callbacks_.hang))
        return;
    // Without a source file there is nothing to write back to; the action is replaced before the
    // tests below, so SaveAs still reaches the dialog.
    if (action == Save && source_.isEmpty())
        action = model_->saveDirect() ? SavePrevious : SaveAs;
    if (action == SaveAs || action == SavePdf) {
        saveWithDialog(action == SavePdf);
        return;
    }
    const QImage picture = model_->flatten();
    if (picture.isNull())
        return;
    switch (action) {
    case Save:
        saveToSource(picture);
        break;
    case Pin:
        pinPicture(picture);
        break;
    // Reading text, tables and formulas leaves the session open, while saving, pinning and hanging
    // end it.
    case Ocr:
        if (callbacks_.readText)
            callbacks_.readText(picture, dpr_, exportScreenRect());
        break;
    case OcrTable:
        if (callbacks_.readTable)
            callbacks_.readTable(picture, dpr_, exportScreenRect());
        break;
    case Formula:
        if (callbacks_.formula)
            callbacks_.formula(picture, exportScreenRect());
        break;
    case SavePrevious:
        if (callbacks_.save)
            callbacks_.save(picture, QString());
        if (callbacks_.remember)
            callbacks_.remember(picture, projectBytes(false));
        endAndHide();
        break;
    case Hang:
        callbacks_.hang(picture, projectBytes(false));
        endAndHide();
        break;
    default:
        break;
    }
}

// Asks for a path, then saves, remembers and closes. A PDF uses its own dialog when there is one
// and the ordinary dialog otherwise.
void CaptureEditor::saveWithDialog(bool pdf)
{
    if (!callbacks_.askSavePath && !(pdf && callbacks_.askPdfPath))
        return;
    // Checked before asking, so nobody picks a path for a picture that cannot be made.
    if (model_->flatten().isNull())
        return;
    dialogBusy_ = true;
    QString path;
    // The suggested name drops just the last extension: report.v2.png gives report.v2.
    if (pdf && callbacks_.askPdfPath)
        path = callbacks_.askPdfPath(window_, source_.isEmpty() ? QString() : QFileInfo(source_).completeBaseName());
    else
        path = callbacks_.askSavePath(window_);
    dialogBusy_ = false;
    // A cancelled dialog keeps the session open. The session may also have ended while the dialog
    // was shown, and then nothing is left to save.
    if (path.isEmpty() || !open_)
        return;
    // Flattened anew, so the file shows the document as it is after the dialog.
    const QImage picture = model_->flatten();
    if (picture.isNull())
        return;
    if (callbacks_.save)
        callbacks_.save(picture, path);
    if (callbacks_.remember)
        callbacks_.remember(picture, projectBytes(false));
    endAndHide();
}

void CaptureEditor::saveToSource(const QImage& picture)
{
    const QByteArray bytes = projectBytes(false);
    // Asked once, so updating the pin and choosing who writes the file rest on the same answer.
    const bool alive = pinAlive();
    if (alive && pin_.apply)
        pin_.apply(picture, bytes);
    // A living pin writes the file itself if it can; next comes the callback made for sources, and
    // last the general save with the source as its path.
    if (alive && pin_.saveToSource)
        pin_.saveToSource(picture, source_);
    else if (callbacks_.saveToSource)
        callbacks_.saveToSource(picture, source_);
    else if (callbacks_.save)
        callbacks_.save(picture, source_);
    if (callbacks_.remember)
        callbacks_.remember(picture, bytes);
    endAndHide();
}

void CaptureEditor::pinPicture(const QImage& picture)
{
    const QByteArray bytes = projectBytes(false);
    const QRect shown = exportScreenRect();
    QPoint topLeft = shown.topLeft();
    // Away from zoom 1 the place on screen does not match the picture's own pixels, so the pin is
    // centred on the window: a centre of 500, 400 and a picture of 200 by 100 give 400, 350.
    if (shown.isEmpty() || std::abs(zoom_ - 1.0) > 1e-9) {
        const QRect client = callbacks_.clientRect && window_ ? callbacks_.clientRect(window_) : QRect();
        topLeft = client.center() - QPoint(picture.width() / 2, picture.height() / 2);
    }
    // The callback that takes the source is preferred, as the plain one has no way to pass the
    // file on.
    if (callbacks_.pinWithSource)
        callbacks_.pinWithSource(picture, bytes, topLeft, source_);
    else if (callbacks_.pin)
        callbacks_.pin(picture, bytes, topLeft);
    if (callbacks_.remember)
        callbacks_.remember(picture, bytes);
    endAndHide();
}

void CaptureEditor::prepareMenuWindow(QWindow* menu) const
{
    if (!menu)
        return;
    if (callbacks_.prepareMenu)
        callbacks_.prepareMenu(menu);
    else
        menu->setProperty("_q_showWithoutActivating", true);
}

} // namespace qx::capture
