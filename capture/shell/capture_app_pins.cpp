// The pin manager's wiring: its callbacks, pins made from the clipboard, the
// recent shots, the capture history, the host's files and texts, keeping pins
// across restarts and the pin groups with their naming prompt.
#include "capture/shell/capture_app.h"

#include "capture/pins/pin_manager.h"
#include "capture/screen/capture.h"
#include "capture/screen/capture_save.h"
#include "capture/settings/clipboard_pictures.h"
#include "capture/settings/idle_trim.h"
#include "capture/shell/capture_app_ocr.h"
#include "capture/shell/module_component.h"
#include "capture/stores/capture_history.h"
#include "capture/stores/copy_as_file.h"
#include "capture/stores/picture_write.h"
#include "capture/stores/pin_keep_store.h"
#include "capture/uikit/phosphor_icons.h"
#include "capture/uikit/system_theme.h"
#include "capture/uikit/themed_menu.h"
#include "capture/uikit/window_frame.h"
#include "capture/uikit/window_functions.h"
#include "qx/platform/clipboard.h"
#include "qx/platform/screen.h"
#include "qx/platform/surface.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <thread>

namespace qx::captureplugin {

namespace {

QString pinTitle()
{
    return CaptureApp::tr("贴图");
}

QString groupTitle()
{
    return CaptureApp::tr("贴图分组");
}

QString nothingToPin()
{
    return CaptureApp::tr("剪贴板里没有可用图片或文字，也没有最近截图。请先复制，或截一张。");
}

QString unreadableClipboard()
{
    return CaptureApp::tr("剪贴板里的图片读不出来，请重新复制。");
}

QString keptSetAsideTitle()
{
    return CaptureApp::tr("保留的贴图没能恢复");
}

QString keptSetAsideText(const QString& folder)
{
    return CaptureApp::tr("记录保留贴图的文件读不出来。贴图的图片没有删除，已原样移到 %1。")
        .arg(QDir::toNativeSeparators(folder));
}

// Where the group prompt stands, in desktop pixels: over its pin, else over
// the monitor the pointer is on.
QRect groupPromptPlace(const capture::PinWindow* pin)
{
    if (pin)
        return pin->pictureRect();
    const QPoint pointer = platform::surface::cursorPosition();
    const auto monitors = platform::screen::monitors();
    const int index
        = platform::screen::monitorAt(monitors, pointer.x(), pointer.y(), platform::screen::Fallback::Nearest);
    // Without any monitor the prompt is placed around a single pixel at the pointer.
    if (index < 0)
        return QRect(pointer, QSize(1, 1));
    const platform::screen::Rect& r = monitors[std::size_t(index)].rect;
    return QRect(r.x, r.y, r.width, r.height);
}

bool darkScheme()
{
    const SystemTheme* theme = SystemTheme::instance();
    return theme && theme->dark();
}

// The source path a pinned picture file keeps: only a full-size picture of a
// file that may be saved over.
QString keptSource(const QString& file, bool scaled, const QString& dataFolder)
{
    // A reduced picture saved over its file would lose the file's full size, so it keeps no
    // source. The empty string means just that, and callers test for it before calling setSource.
    return !file.isEmpty() && !scaled && capture::checkSaveTarget(file, dataFolder) ? file : QString();
}

} // namespace

QWindow* windowOf(std::uint32_t nativeId)
{
    // handle() is tested first because winId() would create a native window for a QWindow that has
    // none yet.
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle() && window->winId() == nativeId)
            return window;
    return nullptr;
}

// Begins with the default look for the scheme and hands each default to the lookup that may
// replace it. The sizes and the key edge come from properties of the theme object, so they stay at
// their defaults when there is none.
capture::PinKeyCardLook pinKeyCardLook(const QObject* theme, bool dark, bool roundedCorners)
{
    capture::PinKeyCardLook look = capture::PinKeyCardLook::defaultLook(dark);
    look.menuBackground = SystemTheme::lookColor("menuBackground", look.menuBackground);
    look.menuEdge = SystemTheme::lookColor("menuEdge", look.menuEdge);
    look.text = SystemTheme::lookColor("text", look.text);
    look.subtext = SystemTheme::lookColor("subtext", look.subtext);
    look.faint = SystemTheme::lookColor("faint", look.faint);
    look.divider = SystemTheme::lookColor("divider", look.divider);
    if (theme) {
        const QColor keyEdge = theme->property("keyEdge").value<QColor>();
        if (keyEdge.isValid())
            look.keyEdge = keyEdge;
        const auto size = [theme](const char* name, int current) {
            // A missing property converts to 0, and so does a value that is no number; the test
            // for at least 1 then keeps the current size.
            const int value = theme->property(name).toInt();
            return value >= 1 ? value : current;
        };
        look.menuTextSize = size("menuTextSize", look.menuTextSize);
        look.menuCaptionSize = size("menuCaptionSize", look.menuCaptionSize);
        look.keycapHeight = size("keycapHeight", look.keycapHeight);
    }
    const SystemTheme* system = SystemTheme::instance();
    const QString style = system ? system->uiStyle() : QString();
    // Chosen after the text colours were looked up, so the key text takes the theme's colours and
    // not the defaults.
    look.keyText = style == u"brand" ? look.subtext : style == u"tactile" ? look.faint : look.text;
    look.menuRadius = SystemTheme::lookReal("menuRadius", roundedCorners ? 8.0 : 0.0);
    look.controlRadius = SystemTheme::lookReal("controlRadius", roundedCorners ? 4.0 : 0.0);
    return look;
}

// Makes the manager on the first call and returns the same one afterwards. Code that only wants to
// know whether there are pins tests pins_ instead, since calling this would build the manager and
// bring back the kept pins.
capture::PinManager& CaptureApp::pins()
{
    if (pins_)
        return *pins_;
    capture::PinManager::Callbacks c;
    c.copyImage = [this](const QImage& picture, bool screenshot) {
        copyImage(picture, QByteArray(), true, screenshot, QString(), std::nullopt);
    };
    c.copyAsFile = [this](const QImage& picture) {
        writePictureCopyAsync(
            this, picture, QDir(dataFolder_).filePath(QStringLiteral("copied")), [this](const QString& path) {
                // An empty path reports that the copy failed; success needs no notice.
                if (path.isEmpty())
                    notify(tr("没能复制为文件"), tr("图片没能写到磁盘，或剪贴板正被别的程序占用"));
            });
    };
    c.save = [this](const QImage& picture, const QString& path) { savePicture(picture, path); };
    c.saveToSource = [this](capture::PinWindow* pin, const QImage& picture, const QString& path) {
        saveToSource(picture, path, pin);
    };
    c.formula = [this](const QImage& picture, const QRect& area) { showFormulaPanel(picture, area); };
    c.remember = [this](capture::PinWindow* pin) { recordPin(pin); };
    c.edit = [this](capture::PinWindow* pin) { editPin(pin); };
    c.readText = [this](const QImage& picture, double scale, const QRect& area) {
        ocrShell().showOcrPanel(picture, scale, area, nullptr, false, QString());
    };
    c.readTranslated = [this](const QImage& picture, double scale, const QRect& area, const QString& translated) {
        ocrShell().showOcrPanel(picture, scale, area, nullptr, true, translated);
    };
    // The pin stays open when the translation falls back to the recognition window.
    c.translate = [this](capture::PinWindow* pin) { ocrShell().translatePin(pin, false); };
    c.readAndCopy = [this](const QImage& picture, double scale, const QRect& area) {
        ocrShell().readScreenText(picture, scale, area);
    };
    c.readTable = [this](const QImage& picture, double scale, const QRect& area) {
        ocrShell().readScreenTable(picture, scale, area);
    };
    c.hang = [this](const QImage& picture, const QByteArray& project) { hangOnLine(picture, project); };
    c.canHang = [this] { return line_ && settings_.options.line; };
    c.activity = [this] {
        if (idleTrim_)
            idleTrim_->touch();
    };
    c.darkLook = [] { return darkScheme(); };
    // The colours are looked up when they are asked for, so the manager stores none that could go
    // stale. The theme is ensured first because a pin may ask before any other part has needed it.
    c.accentColor = [this] {
        ensureTheme();
        const SystemTheme* theme = SystemTheme::instance();
        return SystemTheme::lookColor("accentFill", theme ? theme->accent() : QColor());
    };
    c.errorColor = [this] {
        ensureTheme();
        return SystemTheme::lookColor("dangerFill", QColor());
    };
    c.frameColor = [this] {
        ensureTheme();
        return SystemTheme::lookColor("windowEdge", QColor());
    };
    c.pillRadius = [this]() -> double {
        ensureTheme();
        return SystemTheme::lookReal("controlRadius", win::roundedCorners() ? 4.0 : 0.0);
    };
    c.copyText = [this](const QString& text) { copyText(text); };
    // The manager takes lines only, so the scan's error text is dropped here and a failed read
    // reaches it as whatever lines the scan delivered.
    c.readLines = [this](const QImage& picture, double scale, std::function<void(QList<capture::RedactLine>)> done,
                      std::shared_ptr<const std::atomic<bool>> cancel) {
        ocrShell().captureOcr().scanPin(
            picture, scale,
            [done = std::move(done)](const QList<capture::RedactLine>& lines, const QString&) { done(lines); },
            std::move(cancel));
    };
    c.canReadLines = [] { return capture::CaptureOcr::recognitionAvailable(); };
    c.menu = [this](std::uint32_t owner, const std::vector<shell::MenuItem>& items, QPoint at) {
        return shell::showThemedMenu(windowOf(owner), items, at, theme(), shell::kitMenuGlyph);
    };
    c.keyCardLook = [this] { return pinKeyCardLook(theme(), darkScheme(), win::roundedCorners()); };
    c.groupsChanged = [this] { persistPinGroups(); };
    c.notify = [this](const QString& text) { notify(groupTitle(), text); };
    c.keepFailed = [this](const QString& folder, unsigned error) {
        notify(tr("贴图没能保留"), tr("%1。重启后这些贴图不会回来。").arg(capture::saveErrorText(folder, error)));
    };
    c.keptSetAside = [this](const QString& folder) { notify(keptSetAsideTitle(), keptSetAsideText(folder)); };
    c.promptNewGroup = [this](capture::PinWindow* pin) { promptNewGroupForPin(pin); };
    // pins_ has to be set before the two calls below. pushPinSettings would do nothing without it,
    // and applyPinKeep would take its path for a missing manager, which can call pins() again.
    pins_ = std::make_unique<capture::PinManager>(std::move(c));
    pushPinSettings();
    applyPinKeep();
    return *pins_;
}

void CaptureApp::pushPinSettings()
{
    // Settings that change before there is a manager need no queue, since pins() pushes the
    // current ones as soon as it has made it.
    if (!pins_)
        return;
    const CaptureOptions& o = settings_.options;
    pins_->setDoubleClick(capture::pinDoubleClickAction(o.pinDoubleClick));
    pins_->setKeys(o.keys);
    pins_->setKeyCardShown(o.keyHints);
    pins_->setAutoOcr(o.pinAutoOcr);
    pins_->setFramed(o.pinFrame);
    pins_->setMergeCopiedLines(o.ocrMergeLines);
    // While persistPinGroups stores the manager's own groups in the settings, they are not loaded
    // back into the manager that they came from.
    if (!persistingGroups_)
        pins_->setGroups(o.pinGroups, o.activePinGroup);
}

// Works in two ways. With a manager, the folder is handed over and the kept pins are restored.
// Without one, only the files on disk are looked at, so that a start with nothing kept does not
// build the manager.
void CaptureApp::applyPinKeep()
{
    const bool keep = settings_.options.pinKeep;
    const QString folder = dataFolder_.isEmpty() ? QString() : QDir(dataFolder_).filePath(QStringLiteral("pins"));
    if (pins_) {
        // The manager gets an empty folder when keeping is off, and also when there is no data
        // folder to keep pins in.
        pins_->setKeepFolder(keep ? folder : QString());
        if (keep && !folder.isEmpty())
            pins_->restoreKept([this] {
                if (idleTrim_)
                    idleTrim_->touch();
            });
        return;
    }
    // The value handled last is remembered, so other settings changes do not read the store again
    // while there is no manager.
    if (appliedPinKeep_ == keep)
        return;
    appliedPinKeep_ = keep;
    if (folder.isEmpty() || !capture::pinkeep::hasIndex(folder))
        return;
    capture::pinkeep::Store store(folder);
    store.load();
    // The folder set aside is known only after load(), and the user is told of it whether keeping
    // is on or off.
    if (const QString aside = store.setAsideFolder(); !aside.isEmpty())
        notify(keptSetAsideTitle(), keptSetAsideText(aside));
    // With keeping off, what was stored earlier is cleared. With items to bring back, pins() makes
    // the manager and calls applyPinKeep again, which then takes the first path and restores them.
    if (!keep)
        store.clear();
    else if (!store.items().empty())
        pins();
}

// Puts a pin into the recent shots: its existing entry is updated when there still is one,
// otherwise a new entry is made. A limit below 1 means that no recent shots are held, so nothing
// is recorded.
void CaptureApp::recordPin(capture::PinWindow* pin)
{
    if (!pin || recentShots_.limit() < 1)
        return;
    const QImage picture = pin->picture();
    if (picture.isNull())
        return;
    const QPoint place = pin->keptPosition();
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    const std::int64_t id = recentIdOf(pin->recentKey());
    // An id of 0 stands for no entry. A pin can also outlive its entry in the list, and then it
    // gets a new one below.
    if (id != 0 && recentShots_.findEntry(id)) {
        recentShots_.update(id, now, picture, pin->project(), place, pin->source());
        // The version is read after the update, so the encoding is tied to the picture that was
        // just stored and not to the one before it.
        encodeRecentShot(id, recentShots_.versionOf(id), picture);
        return;
    }
    capture::PinHistory::Entry entry;
    entry.version = 1;
    entry.picture = picture;
    entry.project = pin->project();
    entry.position = place;
    entry.position2 = place;
    // These flags decide how pinRecentEntry brings the entry back. The first selects pinFitted,
    // which takes the text, over pin(), which takes the project; the second is passed on as the
    // screenshot argument.
    entry.flags[0] = !pin->screenshot();
    entry.flags[1] = pin->screenshot();
    entry.sourcePath = pin->source();
    entry.text = pin->text();
    entry.created = now;
    entry.used = now;
    takeCapturedShot(std::move(entry));
}

void CaptureApp::pinEditedPicture(
    const QImage& picture, const QByteArray& project, QPoint topLeft, const QString& source)
{
    // A picture without a source file counts as a screenshot; one with a source keeps the path on
    // both the pin and its recent entry.
    const bool screenshot = source.isEmpty();
    capture::PinWindow* pin = pins().pin(picture, topLeft, screenshot, project);
    if (!pin)
        return;
    if (!screenshot)
        pin->setSource(source);
    capture::PinHistory::Entry entry;
    entry.version = 1;
    entry.picture = picture;
    entry.project = project;
    entry.position = topLeft;
    entry.position2 = topLeft;
    entry.flags[1] = screenshot;
    entry.sourcePath = source;
    entry.created = QDateTime::currentMSecsSinceEpoch();
    takeCapturedShot(std::move(entry), pin);
}

void CaptureApp::pinRecentEntry(const capture::PinHistory::Entry& entry)
{
    const QImage picture = entry.image();
    if (picture.isNull())
        return;
    // Fitted entries need both positions and their text, while the others go back to their stored
    // position with their editing project.
    capture::PinWindow* pin = entry.flags[0]
        ? pins().pinFitted(picture, entry.position, entry.position2, entry.flags[1], entry.text)
        : pins().pin(picture, entry.position, entry.flags[1], entry.project);
    if (!pin)
        return;
    // The key ties the pin to its entry. Without it hasPinFrom would not find the pin, and the
    // next call would pin the same entry again.
    pin->setRecentKey(recentKeyOf(entry.id));
    if (!entry.sourcePath.isEmpty())
        pin->setSource(entry.sourcePath);
}

// Pins what the clipboard holds, and on repeated calls steps on through the recent shots. The
// cursor and the last shot are noted here, a worker thread reads the clipboard, and
// pinClipboardPicture finishes on the GUI thread.
void CaptureApp::pinCurrentImage()
{
    // One read or history load runs at a time; calls that come in the meantime are dropped, not
    // queued.
    if (readingClipboard_ || loadingHistory_)
        return;
    const std::uint32_t sequence = platform::clipboardSequenceNumber();
    // Content that was already used is not read again. If content with sequence 57 was pinned, the
    // next call still sees 57 and takes a recent shot, while a new copy changes the number and is
    // read. A sequence of 0 identifies nothing, and during a host write the content is about to
    // change, so neither takes this short way.
    if (recentShots_.limit() > 0 && !hostClipboardWrite_->active && sequence != 0 && sequence == spentClipboard_) {
        pinNextFromHistory(false);
        return;
    }
    const CursorPlace place = cursorPlace();
    if (!place.valid)
        return;
    const QString lastId = capture_ ? lastShotId_ : QString();
    const std::uint32_t lastSequence = lastShotSequence_;
    readingClipboard_ = true;
    // The worker gets copies of all it needs and does not touch the object. The guard is tested
    // only inside the call queued to qApp, on the GUI thread, where the object cannot vanish
    // between test and use.
    std::thread([guard = QPointer<CaptureApp>(this), place, lastId, lastSequence, dataFolder = dataFolder_,
                    write = hostClipboardWrite_] {
        // A clipboard write by the host may still be running; reading before it ends would return
        // the earlier content.
        waitWhile([&write] { return write->active.load(); }, 2000);
        ClipboardPicture read = readClipboardPicture(lastId, lastSequence);
        if (read.kind == ClipboardPicture::Picture && !read.picture.isNull()) {
            // Centring is done here, before the result is handed over, so a large picture does not
            // hold up the GUI thread. The placed picture replaces the one read, so the pin and its
            // recent entry share it.
            const PlacedPicture placed = centeredPicture(read.picture, place);
            read.picture = placed.picture;
            read.sourceFile = keptSource(read.sourceFile, read.scaled, dataFolder);
            QMetaObject::invokeMethod(qApp, [guard, read = std::move(read), placed, lastId]() mutable {
                if (guard)
                    guard->pinClipboardPicture(std::move(read), placed, lastId);
            });
            return;
        }
        QMetaObject::invokeMethod(qApp, [guard, read = std::move(read), place, lastId]() mutable {
            // Text, failures and an empty picture go over with just the cursor point; the switch
            // in pinClipboardPicture tells them apart.
            if (guard)
                guard->pinClipboardPicture(std::move(read), PlacedPicture{QImage(), place.point, place.point}, lastId);
        });
    }).detach();
}

void CaptureApp::pinClipboardPicture(ClipboardPicture read, const PlacedPicture& placed, const QString& lastId)
{
    // Cleared before anything else, because the restart just below would otherwise be turned away
    // by pinCurrentImage.
    readingClipboard_ = false;
    // A new shot was taken during the read, so the clipboard was compared with an outdated one.
    // The whole read starts again with the current shot.
    if (capture_ && lastShotId_ != lastId) {
        pinCurrentImage();
        return;
    }
    const bool keepRecent = recentShots_.limit() > 0;
    // The newest entry made from this clipboard content is still open as a pin.
    const auto alreadyOpen = [&] {
        if (!keepRecent || !pins_ || read.sequence == 0)
            return false;
        const capture::PinHistory::Entry* newest = nullptr;
        // Several entries can carry the same sequence. The one created last decides, and on equal
        // times the later one in the list wins.
        for (const capture::PinHistory::Entry& entry : recentShots_.entries())
            if (entry.clipboardSequence == read.sequence && (!newest || entry.created >= newest->created))
                newest = &entry;
        return newest && pins_->hasPinFrom(recentKeyOf(newest->id));
    };
    const auto recordPinned = [&](capture::PinWindow* pin, const QImage& picture, QPoint topLeft, QPoint hot) {
        // Nothing is recorded or marked as used when pinning failed, so the next call tries the
        // same clipboard content again.
        if (!pin || !keepRecent)
            return;
        capture::PinHistory::Entry entry;
        entry.version = 1;
        entry.picture = picture;
        entry.position = topLeft;
        entry.position2 = hot;
        // Marks the entry as fitted, so pinRecentEntry uses both positions and the text.
        entry.flags[0] = true;
        entry.sourcePath = pin->source();
        entry.text = pin->text();
        entry.clipboardSequence = read.sequence;
        entry.created = QDateTime::currentMSecsSinceEpoch();
        takeCapturedShot(std::move(entry), pin);
        spentClipboard_ = read.sequence;
    };
    switch (read.kind) {
    case ClipboardPicture::Picture: {
        if (read.picture.isNull()) {
            notify(pinTitle(), unreadableClipboard());
            return;
        }
        // Pinning again would only cover the open pin with a copy of itself. The content is marked
        // as used and the next recent shot comes up instead.
        if (alreadyOpen()) {
            spentClipboard_ = read.sequence;
            pinNextFromHistory(false);
            return;
        }
        capture::PinWindow* pin = pins().pinFitted(read.picture, placed.topLeft, placed.hotPoint, false, QString());
        if (pin && !read.sourceFile.isEmpty())
            pin->setSource(read.sourceFile);
        recordPinned(pin, read.picture, placed.topLeft, placed.hotPoint);
        return;
    }
    case ClipboardPicture::Text: {
        if (alreadyOpen()) {
            spentClipboard_ = read.sequence;
            pinNextFromHistory(false);
            return;
        }
        // pinText draws and places the text itself, so the picture and position to record are read
        // back from the pin.
        if (capture::PinWindow* pin = pinText(read.text))
            recordPinned(pin, pin->picture(), pin->keptPosition(), pin->keptPosition());
        return;
    }
    case ClipboardPicture::Busy:
        notify(pinTitle(), tr("剪贴板正被别的程序占用，请再试一次。"));
        return;
    case ClipboardPicture::Unreadable:
        notify(pinTitle(), unreadableClipboard());
        return;
    case ClipboardPicture::TextTooLarge:
        // The shift turns bytes into whole megabytes for the message: a limit of 8388608 bytes
        // would read as 8.
        notify(pinTitle(),
            tr("剪贴板里的文字超过 %1 MB，太大了贴不出来。请复制短一些的文字。").arg(clipboard::maxBlockBytes >> 20));
        return;
    case ClipboardPicture::Nothing:
    case ClipboardPicture::OwnCopy:
        // With recent shots held, the next of them is pinned. Otherwise the capture pins its last
        // shot again, and only without one is the user told that there is nothing to pin.
        if (keepRecent) {
            spentClipboard_ = read.sequence;
            // The argument is true only for an empty clipboard, not for the program's own copy; it
            // picks the outcome in loadHistoryShot when no shot is found.
            pinNextFromHistory(read.kind == ClipboardPicture::Nothing);
        } else if (capture_ && !lastShotId_.isEmpty()) {
            capture_->pinLastShot();
        } else {
            notify(pinTitle(), nothingToPin());
        }
        return;
    }
}

// Asks for a recent entry that is not on screen yet, which is why each further call brings up
// another one. When all of them are open, the search goes on in the capture history on disk.
void CaptureApp::pinNextFromHistory(bool clipboardEmpty)
{
    const std::optional<capture::PinHistory::Entry> entry
        = recentShots_.latest([this](std::int64_t id) { return pins_ && pins_->hasPinFrom(recentKeyOf(id)); });
    if (entry) {
        pinRecentEntry(*entry);
        return;
    }
    // The load already under way pins its shot when it ends; a second one could pick the same
    // name.
    if (loadingHistory_)
        return;
    loadHistoryShot(clipboardEmpty);
}

void CaptureApp::loadHistoryShot(bool clipboardEmpty)
{
    QString name;
    // The disk is searched only while the recent list has room for one more entry: with a limit of
    // 20 and 20 entries, no name is looked for and the notice below follows.
    if (capture_ && !dataFolder_.isEmpty() && int(recentShots_.entries().size()) < recentShots_.limit()) {
        const QString folder = QDir(dataFolder_).filePath(QStringLiteral("capture-history"));
        // Names already in the list or found unreadable earlier are passed over, so each search
        // moves on to a shot not tried before.
        for (const QString& candidate : capture::CaptureHistory::shotNames(folder))
            if (!recentShots_.containsHistoryName(candidate) && !unreadableShots_.contains(candidate)) {
                name = candidate;
                break;
            }
    }
    if (name.isEmpty()) {
        // Entries that exist must all be on screen, since pinNextFromHistory found none to pin.
        // With an empty list the last shot is pinned again, but not when the clipboard was empty.
        if (!recentShots_.entries().empty())
            notify(pinTitle(), tr("历史截图已全部贴在屏幕上。"));
        else if (clipboardEmpty || lastShotId_.isEmpty())
            notify(pinTitle(), nothingToPin());
        else if (capture_)
            capture_->pinLastShot();
        return;
    }
    loadingHistory_ = true;
    const QString folder = QDir(dataFolder_).filePath(QStringLiteral("capture-history"));
    std::thread([guard = QPointer<CaptureApp>(this), folder, name, clipboardEmpty] {
        std::optional<capture::HistoryEdit> edit;
        if (const std::optional<capture::HistoryShot> shot = capture::CaptureHistory::read(folder, name))
            edit = capture::CaptureHistory::historyEdit(*shot);
        QMetaObject::invokeMethod(qApp, [guard, name, clipboardEmpty, edit = std::move(edit)] {
            if (!guard)
                return;
            CaptureApp* app = guard.data();
            app->loadingHistory_ = false;
            if (!edit || edit->picture.isNull()) {
                // The failed name is remembered before searching again. Each retry therefore has
                // one candidate fewer, and the search ends even when no file can be read.
                app->unreadableShots_.append(name);
                app->loadHistoryShot(clipboardEmpty);
                return;
            }
            capture::PinHistory::Entry entry;
            entry.version = 1;
            entry.picture = edit->picture;
            entry.project = edit->project;
            entry.position = edit->origin;
            entry.position2 = edit->origin;
            entry.flags[1] = true;
            entry.historyName = name;
            bool number = false;
            const qint64 created = name.toLongLong(&number);
            // A history name that is a positive number is taken as the creation time in
            // milliseconds: "12345" gives 12345, while "abc" or "0" gives the present time.
            entry.created = number && created >= 1 ? created : QDateTime::currentMSecsSinceEpoch();
            const std::int64_t id = app->takeCapturedShot(std::move(entry));
            // The entry was moved into the list, so it is looked up again by its id; it is pinned
            // only if the list still holds it.
            if (const capture::PinHistory::Entry* made = app->recentShots_.findEntry(id))
                app->pinRecentEntry(*made);
        });
    }).detach();
}

// Pins a file for a request. Each file is loaded on its own thread, so loads may finish in any
// order, and deliverRequestedPins puts them back into the order of the requests.
void CaptureApp::pinFromRequest(const QString& file, bool screenshot, int slot, bool keepSource)
{
    if (file.isEmpty())
        return;
    CursorPlace place = cursorPlace();
    if (!place.valid)
        return;
    // The ticket is taken only after the checks above. One that is never delivered would hold back
    // all later requests, so from here on a result has to be posted even when the file cannot be
    // read.
    const std::int64_t ticket = nextPinTicket_++;
    // Later files of one request are moved away from the cursor place by their slot, so they do
    // not cover each other.
    if (slot > 0)
        place = cascadePlace(place, slot);
    std::thread([guard = QPointer<CaptureApp>(this), file, screenshot, keepSource, place, ticket,
                    dataFolder = dataFolder_] {
        bool scaled = false;
        RequestedPin pin;
        pin.placed = centeredPicture(initialPinSize(file, &scaled), place);
        pin.screenshot = screenshot;
        // initialPinSize has set the scaled flag by now; keptSource needs it to refuse the path of
        // a reduced picture.
        if (keepSource)
            pin.source = keptSource(file, scaled, dataFolder);
        QMetaObject::invokeMethod(qApp, [guard, ticket, pin = std::move(pin)] {
            if (!guard)
                return;
            guard->requestedPins_[ticket] = pin;
            guard->deliverRequestedPins();
        });
    }).detach();
}

// Pins the finished requests strictly by ticket and stops at the first gap. If 5 finishes before 3
// and 4, it waits; when 3 arrives, only 3 is pinned, and when 4 arrives, 4 and 5 follow in one go.
void CaptureApp::deliverRequestedPins()
{
    while (!requestedPins_.empty() && requestedPins_.begin()->first == deliverPinTicket_) {
        const RequestedPin requested = std::move(requestedPins_.begin()->second);
        requestedPins_.erase(requestedPins_.begin());
        // Counted on before the picture is checked, so a file that cannot be read or pinned does
        // not block the ones behind it.
        ++deliverPinTicket_;
        const PlacedPicture& placed = requested.placed;
        if (placed.picture.isNull()) {
            notify(tr("没能贴到屏幕"), tr("读不出这张图片。"));
            continue;
        }
        capture::PinWindow* pin
            = pins().pinFitted(placed.picture, placed.topLeft, placed.hotPoint, requested.screenshot, QString());
        if (!pin)
            continue;
        if (!requested.source.isEmpty())
            pin->setSource(requested.source);
        capture::PinHistory::Entry entry;
        entry.version = 1;
        entry.picture = placed.picture;
        entry.position = placed.topLeft;
        entry.position2 = placed.hotPoint;
        entry.flags[0] = true;
        entry.flags[1] = requested.screenshot;
        entry.sourcePath = requested.source;
        entry.created = QDateTime::currentMSecsSinceEpoch();
        takeCapturedShot(std::move(entry), pin);
    }
}

// Draws the text as a picture for the monitor's resolution and pins it at the cursor. Returns null
// when there is no valid cursor place, when the text draws to nothing, or when pinning fails, so
// callers must test the result.
capture::PinWindow* CaptureApp::pinText(const QString& text)
{
    const CursorPlace place = cursorPlace();
    if (!place.valid)
        return nullptr;
    ensureTheme();
    TextPictureLook look;
    look.background = SystemTheme::lookColor("menuBackground", QColor());
    look.text = SystemTheme::lookColor("text", QColor());
    look.subtext = SystemTheme::lookColor("subtext", QColor());
    look.dark = darkScheme();
    look.family = resolvedUiFont_;
    const TextPicture drawn = textPicture(text, place.dpi, look);
    if (drawn.picture.isNull()) {
        notify(pinTitle(), tr("这段文字只有空白，没有可贴的内容。"));
        return nullptr;
    }
    const PlacedPicture placed = centeredPicture(drawn.picture, place);
    // The text and its drawn lines go along with the picture, so the pin has the words without
    // recognition.
    return pins().pinFitted(placed.picture, placed.topLeft, placed.hotPoint, false, text, drawn.lines);
}

QMap<QString, int> CaptureApp::pinsPerGroup() const
{
    QMap<QString, int> counts;
    if (!pins_)
        return counts;
    for (const capture::PinGroups::Group& group : pins_->groups().entries())
        counts.insert(group.id, pins_->countInGroup(group.id));
    return counts;
}

// A copy of the groups. Without a manager it is built from the saved settings, so menus and
// prompts can read the groups without creating one.
capture::PinGroups CaptureApp::currentPinGroups() const
{
    if (pins_)
        return pins_->groups();
    capture::PinGroups groups;
    groups.load(settings_.options.pinGroups);
    groups.setCurrent(settings_.options.activePinGroup);
    return groups;
}

void CaptureApp::nextPinGroup()
{
    const std::optional<QString> id = pins().nextGroup();
    if (!id) {
        notify(groupTitle(), tr("还没有其他贴图分组，可在贴图右键菜单或截图设置里新建。"));
        return;
    }
    // pins() above has made the manager, so pins_ can be used directly from here on.
    const QString name = pins_->groups().name(*id);
    const int count = pins_->countInGroup(*id);
    notify(groupTitle(),
        count == 0 ? tr("已切换到「%1」（暂无贴图）").arg(name)
                   : tr("已切换到「%1」（%2 张贴图）").arg(name).arg(count));
}

// The prompt window is made once and then reused, for new groups as well as for renaming. On
// failure nothing is kept, so the next call tries again.
bool CaptureApp::makeGroupPrompt()
{
    if (groupPrompt_)
        return true;
    loadFonts();
    // The frame comes first because the window takes it as a property while it is being created;
    // it is attached once the window exists.
    groupPromptFrame_ = std::make_unique<WindowFrame>(true);
    QQuickWindow* window = createModuleWindow(*engine_, QStringLiteral("PinGroupPrompt"),
        {{QStringLiteral("frame"), QVariant::fromValue(groupPromptFrame_.get())}}, "PinGroupPrompt:");
    if (!window) {
        groupPromptFrame_.reset();
        return false;
    }
    prepareWindow(window, true, nullptr);
    groupPromptFrame_->attach(window);
    // The signals are named as strings because they are declared in QML and have no C++ member to
    // point to.
    connect(window, SIGNAL(submitted(QString)), this, SLOT(onGroupPromptSubmitted(QString)));
    connect(window, SIGNAL(cancelled()), this, SLOT(onGroupPromptCancelled()));
    groupPrompt_ = window;
    return true;
}

void CaptureApp::promptNewGroupForPin(capture::PinWindow* pin)
{
    if (!makeGroupPrompt())
        return;
    // An empty rename id is what tells onGroupPromptSubmitted to create a group. It has to be
    // cleared here, or an earlier rename would receive the new name.
    renameGroupId_.clear();
    // Only remembered for now: the pin can close while the prompt is open, so it is checked again
    // on submit.
    pinToMove_ = pin;
    const QString suggested = currentPinGroups().suggestedName();
    placeWindowOver(groupPrompt_, groupPromptPlace(pin));
    QMetaObject::invokeMethod(groupPrompt_, "openWith",
        Q_ARG(QVariant, pin ? tr("新建分组并移入贴图") : tr("新建贴图分组")),
        Q_ARG(
            QVariant, pin ? tr("为新分组命名，当前贴图将移入该分组") : tr("输入分组名称，用于按工作场景分组显示贴图")),
        Q_ARG(QVariant, suggested), Q_ARG(QVariant, tr("创建")));
    win::bringToFront(groupPrompt_);
}

void CaptureApp::promptRenameGroup(const QString& id)
{
    if (id.isEmpty() || !makeGroupPrompt())
        return;
    // A set id switches the shared prompt to renaming, and the pin left from an earlier prompt is
    // dropped.
    renameGroupId_ = id;
    pinToMove_ = nullptr;
    placeWindowOver(groupPrompt_, groupPromptPlace(nullptr));
    QMetaObject::invokeMethod(groupPrompt_, "openWith", Q_ARG(QVariant, tr("重命名贴图分组")),
        Q_ARG(QVariant, tr("输入新的分组名称")), Q_ARG(QVariant, currentPinGroups().name(id)),
        Q_ARG(QVariant, tr("保存")));
    win::bringToFront(groupPrompt_);
}

void CaptureApp::onGroupPromptSubmitted(const QString& name)
{
    if (!groupPrompt_)
        return;
    QString error;
    if (renameGroupId_.isEmpty()) {
        // The pin may have closed since the prompt opened, so the pointer is looked up in the
        // manager before use. If it is gone, the group is still created, just without a pin.
        capture::PinWindow* pin = pins_ && pins_->contains(pinToMove_) ? pinToMove_ : nullptr;
        const std::optional<capture::PinGroups::Added> added = pins().moveToNewGroup(name, pin, &error);
        if (!added) {
            // The prompt stays open with the reason, and the remembered state is kept, so another
            // name can be submitted at once.
            groupPrompt_->setProperty("errorText", error);
            return;
        }
        pinToMove_ = nullptr;
        groupPrompt_->hide();
        // A group made without a pin becomes the current one and is announced. With a pin, neither
        // the switch nor the notice is made here.
        if (!pin) {
            pins_->selectGroup(added->id);
            notify(groupTitle(), tr("已新建并切换到分组「%1」").arg(pins_->groups().name(added->id)));
        }
        return;
    }
    if (!pins().renameGroup(renameGroupId_, name, &error)) {
        groupPrompt_->setProperty("errorText", error);
        return;
    }
    renameGroupId_.clear();
    groupPrompt_->hide();
}

void CaptureApp::onGroupPromptCancelled()
{
    renameGroupId_.clear();
    pinToMove_ = nullptr;
}

// Returns whether the id named a group action, not whether it succeeded: a refused name is
// reported to the user and still returns true.
bool CaptureApp::runPinGroupAction(const QString& id)
{
    if (id.startsWith(QLatin1String("pinGroupCreate:"))) {
        QString error;
        // The prefix "pinGroupCreate:" has 15 characters; what follows is the name, trimmed of
        // outer spaces.
        const auto added = pins().moveToNewGroup(id.mid(15).trimmed(), nullptr, &error);
        if (added) {
            pins_->selectGroup(added->id);
            notify(groupTitle(), tr("已新建并切换到分组「%1」").arg(pins_->groups().name(added->id)));
        } else if (!error.isEmpty()) {
            notify(groupTitle(), error);
        }
    } else if (id == u"pinGroup:*") {
        // The id for all groups is compared before the "pinGroup:" prefix, which it also matches;
        // the other way round it would select a group with the id "*".
        pins().showAllGroups();
        notify(groupTitle(), tr("已显示全部分组（共 %1 张）").arg(pins_->pins().size()));
    } else if (id.startsWith(QLatin1String("pinGroup:"))) {
        const QString group = id.mid(9);
        pins().selectGroup(group);
        notify(groupTitle(),
            tr("已切换到分组「%1」（%2 张）").arg(pins_->groups().name(group)).arg(pins_->countInGroup(group)));
    } else {
        return false;
    }
    return true;
}

void CaptureApp::runPinMenuAction(const QString& id)
{
    const capture::PinGroups groups = currentPinGroups();
    // False while all groups are shown and for the group with the empty id, so neither can be
    // renamed or deleted from the menu.
    const bool customCurrent = !groups.showAll() && !groups.current().isEmpty();
    if (id == u"pinLast") {
        pinCurrentImage();
    } else if (id == u"restoreDraft") {
        if (capture_)
            capture_->restoreDraft();
    } else if (id == u"pinGroupNew") {
        promptNewGroupForPin(nullptr);
    } else if (id == u"pinGroupRename") {
        if (customCurrent)
            promptRenameGroup(groups.current());
    } else if (id == u"pinGroupDelete") {
        // Read before the removal, because the notice names the group afterwards. The groups are a
        // copy, so removing one from the manager does not change them.
        const QString name = groups.name(groups.current());
        if (customCurrent && pins().removeGroup(groups.current()))
            notify(groupTitle(), tr("已删除分组「%1」，组内贴图已移回默认分组").arg(name));
    } else if (id == u"pinGroup:*") {
        pins().showAllGroups();
    } else if (id.startsWith(QLatin1String("pinGroup:"))) {
        pins().selectGroup(id.mid(9));
    } else if (!pins_) {
        // The actions above make the manager when they need it. The ones below only act on open
        // pins, so without a manager there is nothing to do and none is built.
        return;
    } else if (id == u"clickThrough") {
        pins_->releaseClickThrough();
    } else if (id == u"closePins") {
        pins_->closeAll();
    } else if (id == u"hidePins") {
        // A toggle: unless every pin is hidden already, all of them are hidden first. The topmost
        // action below works the same way.
        pins_->setHidden(!pins_->allHidden());
    } else if (id == u"pinsTopmost") {
        pins_->setTopmostAll(!pins_->allTopmost());
    }
}

// Runs whenever the manager reports changed groups and copies them into the settings, which is
// where currentPinGroups finds them before there is a manager.
void CaptureApp::persistPinGroups()
{
    if (!pins_)
        return;
    const QString json = pins_->groups().toJson();
    const QString current = pins_->groups().current();
    // Nothing is written when both values are already stored, which spares a settings change for a
    // report without effect.
    if (json == settings_.options.pinGroups && current == settings_.options.activePinGroup)
        return;
    // Set only around the edit, so that pushPinSettings leaves the groups alone if the settings
    // change leads back to it.
    persistingGroups_ = true;
    settings_.edit([&](CaptureOptions& o) {
        o.pinGroups = json;
        o.activePinGroup = current;
    });
    persistingGroups_ = false;
}

} // namespace qx::captureplugin
