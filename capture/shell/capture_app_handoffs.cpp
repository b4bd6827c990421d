// Settings application, the capture controller's callbacks and the hand-offs
// of finished pictures and texts to the host.
#include "capture/shell/capture_app.h"

#include "capture/pins/capture_editor.h"

#include "capture/ocr/reading_order.h"
#include "capture/pins/pin_manager.h"
#include "capture/screen/capture.h"
#include "capture/screen/capture_save.h"
#include "capture/settings/idle_trim.h"
#include "capture/settings/whole_file.h"
#include "capture/shell/capture_app_line.h"
#include "capture/shell/capture_app_ocr.h"
#include "capture/shell/picture_utilities.h"
#include "capture/shell/protocol.h"
#include "capture/stores/out_folder.h"
#include "capture/stores/picture_write.h"
#include "capture/uikit/system_theme.h"
#include "capture/uikit/window_functions.h"
#include "capture/util/capture_util.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <thread>
#include <unistd.h>

namespace qx::captureplugin {

namespace {

// The recognised lines as rows in reading order, one a line.
QString wordsOf(const QList<capture::RedactLine>& lines)
{
    // Only corners, text and positions are carried over; the order of the rows comes from
    // lineTexts, not from the order of the input.
    QList<capture::ocr::Line> read;
    for (const capture::RedactLine& line : lines) {
        capture::ocr::Line copy;
        copy.corners = line.corners;
        copy.text = line.text;
        copy.positions = line.positions;
        read.append(copy);
    }
    return capture::ocr::lineTexts(read).join(QLatin1Char('\n'));
}

// What the writing thread hands back to the GUI thread.
struct Written {
    // The paths are filled in before each write is tried, so after a failure they still name
    // whatever may have been left on disk.
    QString picturePath;
    QString projectPath;
    bool ok = false;
    unsigned error = 0; // the Win32 number of a failed write
};

// Runs on the writing thread and touches nothing but its arguments. The picture is written first
// and the project only if there is one; `ok` becomes true once everything asked for is on disk.
Written writeOutFiles(const QString& base, const QImage& picture, const QByteArray& project)
{
    Written written;
    written.picturePath = base + QStringLiteral(".qimg");
    try {
        if (!capture::writeRawPicture(written.picturePath, picture, &written.error))
            return written;
        if (!project.isEmpty()) {
            // Set ahead of the write so that localClipboardFallback can remove a project file that
            // was only partly written.
            written.projectPath = base + QStringLiteral(".qxproj");
            written.error = writeWholeFile(written.projectPath, project);
            if (written.error != platform::error::success)
                return written;
        }
        // The catch below matters because an exception that leaves a thread's function ends the
        // whole process.
        written.ok = true;
    } catch (...) {
        written.ok = false;
    }
    return written;
}

// The notice of a picture the host could not be handed: why, and where the picture went.
QString handOffFailure(const QString& picturePath, unsigned error, bool copied)
{
    // The error text is built for the folder, not for the file. `copied` then decides whether the
    // notice also says that the picture is on the clipboard.
    const QString reason = capture::saveErrorText(QFileInfo(picturePath).path(), error);
    return copied ? CaptureApp::tr("%1。截图已直接复制到剪贴板，但不会进入 Quillet 的剪贴板历史。").arg(reason)
                  : CaptureApp::tr("%1。这张截图不会进入 Quillet 的剪贴板历史。").arg(reason);
}

} // namespace

// Fills one callback table, partly here and partly through helpers, then moves it into the capture
// controller. apply() calls this once, while capture_ is still empty.
void CaptureApp::makeCapture()
{
    capture::Capture::Callbacks c;
    // copyShot and keepShot share copyImage. The first asks for the clipboard and passes the
    // shot's id as origin; the second only hands the picture to the host, with no origin.
    c.copyShot = [this](const QImage& picture, const QByteArray& project, const QString& shotId,
                     const capture::Capture::Lines& lines) { copyImage(picture, project, true, true, shotId, lines); };
    c.keepShot = [this](const QImage& picture, const QByteArray& project, const capture::Capture::Lines& lines) {
        copyImage(picture, project, false, true, QString(), lines);
    };
    c.shotTaken = [this](capture::Capture::CapturedShot shot) {
        spentClipboard_ = 0;
        lastShotId_ = shot.id;
        lastShotSequence_ = shot.clipboardSequence;
        capture::PinHistory::Entry entry;
        entry.version = 1;
        entry.picture = shot.picture;
        entry.project = shot.project;
        entry.position = shot.position;
        entry.position2 = shot.position;
        entry.flags[1] = true; // a screenshot
        entry.historyName = shot.historyName;
        entry.note = shot.id;
        entry.clipboardSequence = shot.clipboardSequence;
        entry.created = QDateTime::currentMSecsSinceEpoch();
        // The pin is looked up only if the shot names one; otherwise a null pointer is passed.
        takeCapturedShot(std::move(entry), shot.pin ? pins().pinOf(shot.pin) : nullptr);
    };
    c.toolStyles = [this] { return settings_.options.annotateStyles; };
    // Compared first so that an unchanged value causes no settings edit. Several of the callbacks
    // below do the same.
    c.saveToolStyles = [this](const QString& text) {
        if (text != settings_.options.annotateStyles)
            settings_.edit([&](CaptureOptions& o) { o.annotateStyles = text; });
    };
    c.lastTool = [this] { return settings_.options.lastTool; };
    c.saveLastTool = [this](const QString& tool) { settings_.edit([&](CaptureOptions& o) { o.lastTool = tool; }); };
    c.colorCopied = [this](const QString& text) { copyText(text); };
    c.saveFolder = [this] { return settings_.options.saveFolder; };
    c.saveResult = [this](const QString& path, const QString& error) { reportSaveResult(path, error, false); };
    c.captureEnded = [this] { captureEnded(); };
    c.captureStarting = [this] { captureStarting(); };
    c.preparingOverlays = [this] { loadFonts(); };
    c.overlayShown = [this] { overlayShown(); };
    c.notice = [this](const QString& text) { notify(tr("截图"), text); };
    c.smart = smartHooks();
    c.copyText = [this](const QString& text) { copyText(text); };
    c.saveColorFormat = [this](const QString& name) {
        if (name != settings_.options.colorFormat)
            settings_.edit([&](CaptureOptions& o) { o.colorFormat = name; });
    };
    c.saveWindowsOnly = [this](bool on) {
        if (on != settings_.options.windowsOnly) {
            settings_.options.windowsOnly = on;
            settings_.commit();
        }
    };
    c.saveKeyHintsKept = [this](bool on) {
        if (on != settings_.options.keyHints) {
            settings_.options.keyHints = on;
            settings_.commit();
        }
    };
    c.saveSizePresets = [this](const QString& text) {
        if (text != settings_.options.sizePresets)
            settings_.edit([&](CaptureOptions& o) { o.sizePresets = text; });
    };
    c.countdownColor = [this] {
        // The theme has to be ensured before its instance is asked for. If there still is none, an
        // invalid colour serves as the fallback.
        ensureTheme();
        const SystemTheme* theme = SystemTheme::instance();
        return SystemTheme::lookColor("accentFill", theme ? theme->accent() : QColor());
    };
    c.countdownRadius = [this]() -> double {
        ensureTheme();
        // The theme's value comes first; the fallback is 8 where the system rounds window corners
        // and 0 where it doesn't.
        return SystemTheme::lookReal("menuRadius", win::roundedCorners() ? 8.0 : 0.0);
    };
    c.historyWritten = [this] {
        if (idleTrim_)
            idleTrim_->touch();
    };
    c.trimMemory = [this] { releaseCaches(); };
    c.pins = [this] { return &pins(); };
    c.readFormula = [this](const QImage& picture, const QRect& area) { showFormulaPanel(picture, area); };
    c.editPicture = [this](const QImage& picture) {
        // One notice covers both failures: no editor at all, and an editor that couldn't open the
        // picture.
        if (capture::CaptureEditor* e = editor(); !e || !e->openPicture(picture, QString()))
            notify(tr("截图"), tr("没能打开编辑窗口。"));
    };
    // These helpers write into the same table, so they must run before it is moved into the
    // controller below.
    ocrShell().fillCallbacks(c);
    c.openSurface = surfaceOpener();
    c.closeSurface = surfaceCloser();
    fillLineCallbacks(*this, c);
    // `c` is moved from here on, so a new callback has to be set above this line.
    capture_ = std::make_unique<capture::Capture>(engine_.get(), std::move(c), recorderCallbacks());
    capture_->prewarmIn(3000);
}

// Uses capture_ without a check, so makeCapture must have run. apply() sees to that order.
void CaptureApp::pushCaptureSettings()
{
    const CaptureOptions& o = settings_.options;
    capture_->setMagnifier(o.magnifier);
    capture_->setIncludeCursor(o.includeCursor);
    capture_->setHdrFile(o.hdrFile);
    capture_->setControlsUia(o.controlsUia);
    capture_->setDelaySeconds(o.delaySeconds);
    // Without a data folder the history folder is passed as an empty string, not as a relative
    // path.
    capture_->setHistoryFolder(
        dataFolder_.isEmpty() ? QString() : QDir(dataFolder_).filePath(QStringLiteral("capture-history")));
    capture_->setHistoryLimit(o.historyCount);
    capture::CaptureSession& session = capture_->session();
    session.setCopyOnSelect(o.copyOnSelect);
    session.setRememberLastTool(o.keepTool);
    // Both the build's feature and the user's option must be on. The same holds for the line tool
    // below.
    session.setPinAfterCopy(features_.pins && o.pinOnCopy);
    session.setMagnifier(o.magnifier);
    session.setGridLines(o.gridLines);
    session.setWindowsOnly(o.windowsOnly);
    session.setLineAvailable(features_.line && o.line);
    // Saving directly depends on a configured folder. The annotation part has its own switch, set
    // at the end from the same condition, so the two must change together.
    session.setSaveDirect(!o.saveFolder.isEmpty());
    session.setMouseActions({o.mouseDoubleLeft, o.mouseRight, o.mouseMiddle, o.mouseBack, o.mouseForward});
    // Skipping empty parts makes an empty setting an empty list, and "a,,b" just "a" and "b".
    session.setHiddenButtons(o.toolbarHidden.split(QLatin1Char(','), Qt::SkipEmptyParts));
    session.setToolbarRows(o.toolbarOrder);
    session.setColorFormat(capture::colorFormatFromName(o.colorFormat));
    session.setKeyHintsEnabled(o.keyHints);
    session.setSizePresets(parseSizePresets(o.sizePresets, 12));
    // The key table; the rows of parts this build lacks stay unbound.
    const bool rowAvailable[capture::CaptureSession::keyRows]
        = {features_.pins, true, features_.longCapture, features_.recording, features_.line};
    // Works on a copy, so keys of unavailable parts are unbound for this session but stay in the
    // settings.
    capture::CaptureKeys::Keys keys = o.keys;
    for (std::size_t i = 0; i < std::size(rowAvailable); ++i) {
        if (!rowAvailable[i])
            keys[i] = QKeyCombination();
    }
    capture_->setAnnotationKeys(keys);
    session.annotation()->setSaveDirect(!o.saveFolder.isEmpty());
}

// Brings the whole program in line with the settings and may run any number of times. Before the
// start it does nothing; the first pass also creates the capture controller, which the later steps
// rely on.
void CaptureApp::apply()
{
    if (!started_)
        return;
    applyTimer_.stop(); // this pass covers every change made so far
    if (!capture_) {
        makeCapture();
        // What copies a killed run left half written goes; copies from now on stay.
        if (!dataFolder_.isEmpty()) {
            // The thread is detached and captures a folder and a time, not this object, so it may
            // outlive it. The time is taken here, before the thread runs, and not when the
            // clean-up gets going.
            std::thread([folder = QDir(dataFolder_).filePath(QStringLiteral("out")),
                            since = QDateTime::currentDateTime()] {
                capture::openOutFolder(folder, since);
            }).detach();
        }
    }
    pushCaptureSettings();
    applyEditorSettings();
    const CaptureOptions& o = settings_.options;
    recentShots_.setLimit(o.pinHistoryCount);
    recentShots_.setOrder(capture::pinHistoryOrderFromText(o.pinHistoryOrder));
    // A count below 1 means no recent shots are kept, so the capture controller is told to hold
    // the last one itself.
    capture_->setKeepLastInMemory(o.pinHistoryCount < 1);
    if (o.pinHistoryCount < 1)
        spentClipboard_ = 0;
    settings_.setProblems({});
    applyPrintScreen();
    pushPinSettings();
    applyPinKeep();
    applyPresenter();
    applyHotkeys();
    applyLine();
}

// Hands a picture to the host in steps: a thread writes the files, the GUI thread then sends their
// paths, and the reply decides whether the local clipboard has to step in. The call returns before
// any of this is done, and a null picture is dropped.
void CaptureApp::copyImage(const QImage& picture, const QByteArray& project, bool copy, bool screenshot,
    const QString& origin, const std::optional<QList<capture::RedactLine>>& lines)
{
    if (picture.isNull())
        return;
    // Unset means that no recognition was passed. An empty list still sets it, so the host gets
    // `words` even if the text is empty.
    std::optional<QString> words;
    if (lines)
        words = wordsOf(*lines);
    if (dataFolder_.isEmpty()) {
        qWarning("Screen capture: no data folder to hand the picture to Quillet; copied here");
        // There are no files to remove yet, hence the two empty paths. With `copy` false this does
        // nothing further.
        localClipboardFallback(QString(), QString(), picture, copy, origin);
        return;
    }
    // The process id keeps two running instances apart, and the counter keeps pictures of one run
    // apart. Process 4120 writes out/4120-0.qimg first, with out/4120-0.qxproj beside it if there
    // is a project.
    const QString base = QDir(dataFolder_).filePath(QStringLiteral("out/%1-%2").arg(::getpid()).arg(outCounter_++));
    // The counter is read before the thread starts, so the thread needs no access to this object.
    // It only carries the guarded pointer along, to be checked on the GUI thread.
    std::thread([guard = QPointer<CaptureApp>(this), picture, project, copy, screenshot, base, origin, words] {
        const Written written = writeOutFiles(base, picture, project);
        // Posted to the application object, not to this one, which may be gone by then. The
        // function runs on the GUI thread, where checking the guard and using the object can't be
        // interrupted by its deletion.
        QMetaObject::invokeMethod(qApp, [guard, picture, copy, screenshot, origin, words, written] {
            if (!guard)
                return;
            CaptureApp* app = guard.data();
            if (!written.ok) {
                qWarning() << "Screen capture: could not write the picture for Quillet" << written.picturePath;
                // Removes the partial files and copies locally before the notice goes up, as its
                // text may say that the picture is already on the clipboard.
                app->localClipboardFallback(written.picturePath, written.projectPath, picture, copy, origin);
                app->notify(tr("截图没能交给 Quillet"), handOffFailure(written.picturePath, written.error, copy));
                if (app->idleTrim_)
                    app->idleTrim_->touch();
                return;
            }
            QJsonObject arguments{{QStringLiteral("file"), QDir::toNativeSeparators(written.picturePath)},
                {QStringLiteral("copy"), copy}, {QStringLiteral("screenshot"), screenshot}};
            // Optional arguments are left out altogether when there is nothing to send, rather
            // than sent empty.
            if (!origin.isEmpty())
                arguments.insert(QStringLiteral("origin"), origin);
            if (!written.projectPath.isEmpty())
                arguments.insert(QStringLiteral("project"), QDir::toNativeSeparators(written.projectPath));
            if (words)
                arguments.insert(QStringLiteral("words"), *words);
            app->protocol_.tool(QStringLiteral("clipboard_add_image"), arguments,
                [guard, written, picture, copy, origin](const QJsonValue&, const QString& error) {
                    // The host may answer much later, so the guard is checked again here.
                    if (!guard)
                        return;
                    // On success the files stay where they are, since the host was given only
                    // their paths. On an error they are deleted and the picture goes to the
                    // clipboard from here.
                    if (!error.isEmpty())
                        guard->localClipboardFallback(written.picturePath, written.projectPath, picture, copy, origin);
                    if (guard->idleTrim_)
                        guard->idleTrim_->touch();
                });
        });
    }).detach();
}

void CaptureApp::localClipboardFallback(
    const QString& picturePath, const QString& projectPath, const QImage& picture, bool copy, const QString& origin)
{
    // The files go before `copy` is looked at, so a picture that was only to be kept leaves
    // nothing behind either.
    if (!picturePath.isEmpty())
        QFile::remove(picturePath);
    if (!projectPath.isEmpty())
        QFile::remove(projectPath);
    if (!copy)
        return;
    // The clipboard takes ownership of this object.
    auto* data = new QMimeData;
    data->setImageData(picture);
    // The origin is stored as UTF-8 with a closing zero byte, so "ab" takes three bytes. A reader
    // has to strip that last byte.
    if (!origin.isEmpty())
        data->setData(QString::fromLatin1(imageOriginFormat), origin.toUtf8() + QByteArray(1, '\0'));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void CaptureApp::copyText(const QString& text)
{
    // Empty text is ignored so that it doesn't wipe what is on the clipboard.
    if (text.isEmpty())
        return;
    protocol_.tool(QStringLiteral("clipboard_copy"), {{QStringLiteral("text"), text}},
        [text](const QJsonValue&, const QString& error) {
            // Qt's clipboard is used only if the host reports an error. The reply captures just
            // the text, so it doesn't matter whether this object still exists.
            if (!error.isEmpty())
                QGuiApplication::clipboard()->setText(text);
        });
}

// Goes straight to Qt's clipboard, unlike copyText, and offers the table as plain text and, if
// given, as HTML. Without text nothing is copied, even when there is HTML.
void CaptureApp::copyTable(const QString& text, const QString& html)
{
    if (text.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setText(text);
    if (!html.isEmpty())
        data->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void CaptureApp::savePicture(const QImage& picture, const QString& path, bool toSource, capture::PinWindow* pin)
{
    capture::saveImage(
        editSaveSlot_, this, picture, path,
        [this, toSource, pin](const QString& used, const QString& error) {
            reportSaveResult(used, error, toSource);
            // The pin may have been closed by the time the result arrives, so the stored pointer
            // is only compared with the manager's pins and used if it is still among them.
            if (pin && pins_ && pins_->contains(pin)) {
                if (error.isEmpty())
                    pin->showHint(tr("已保存到 %1").arg(capture::elidedFileName(used, 28)));
                else
                    pin->showHint(tr("保存失败"), false, 1800, true);
            }
            if (idleTrim_)
                idleTrim_->touch();
        },
        settings_.options.saveFolder, nullptr);
}

// Needs a known path and does nothing without one. The `true` passed on selects the wording about
// the original file in the notices.
void CaptureApp::saveToSource(const QImage& picture, const QString& path, capture::PinWindow* pin)
{
    if (picture.isNull() || path.isEmpty())
        return;
    savePicture(picture, path, true, pin);
}

void CaptureApp::reportSaveResult(const QString& path, const QString& error, bool toSource)
{
    if (!error.isEmpty()) {
        notify(toSource ? tr("没能保存到原文件") : tr("截图没能保存"), error);
        return;
    }
    QString folder;
    QString file;
    // What the notice can open depends on what exists now: the file and its folder, the folder
    // alone if the file isn't there, or neither if the path is empty or the folder is gone too.
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        if (info.isFile()) {
            file = QDir::toNativeSeparators(info.absoluteFilePath());
            folder = QDir::toNativeSeparators(info.absolutePath());
        } else if (QFileInfo(info.absolutePath()).isDir()) {
            folder = QDir::toNativeSeparators(info.absolutePath());
        }
    }
    // Saving to the original file takes precedence, so a PDF saved that way gets that title.
    // Otherwise the suffix decides regardless of case, and "Scan.PDF" counts as a PDF.
    const QString title = toSource                                                         ? tr("已保存到原文件")
        : QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 ? tr("已保存为 PDF")
                                                                                           : tr("截图已保存");
    notify(title, tr("点击打开所在文件夹"), folder, file);
}

} // namespace qx::captureplugin
