// The editor's wiring: making the editor and its window, what stands behind
// each of its callbacks, and the ways a picture reaches it (a file, a
// clipboard-history entry, the host's edit session).
#include "capture/shell/capture_app.h"

#include "capture/pins/pin_manager.h"
#include "capture/pins/pin_window.h"

#include "capture/annotation/annotation_package.h"
#include "capture/annotation/annotation_styles.h"
#include "capture/ocr/capture_ocr.h"
#include "capture/pins/capture_editor.h"
#include "capture/pins/line_host.h"
#include "capture/screen/capture.h"
#include "capture/screen/capture_save.h"
#include "capture/settings/idle_trim.h"
#include "capture/shell/module_component.h"
#include "capture/shell/picture_utilities.h"
#include "capture/shell/protocol.h"
#include "capture/stores/picture_write.h"
#include "capture/uikit/system_theme.h"
#include "capture/uikit/window_frame.h"
#include "capture/uikit/window_functions.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>

#include <thread>
#include <unistd.h>

namespace qx::captureplugin {

namespace {

// QT_TRANSLATE_NOOP only marks these texts for extraction under the CaptureApp context. They stay
// plain literals until tr() runs at the moment of the notice, so the translator installed by then
// decides the language.
constexpr const char* failedTitle = QT_TRANSLATE_NOOP("qx::captureplugin::CaptureApp", "没能编辑这张图片");
constexpr const char* projectTitle = QT_TRANSLATE_NOOP("qx::captureplugin::CaptureApp", "没能打开标注");
constexpr const char* projectUnread
    = QT_TRANSLATE_NOOP("qx::captureplugin::CaptureApp", "读不出标注文件，打开的是原图。");

// The bytes of a project file the host lends; one that is missing or no
// regular file of a package's size is logged and gives nothing.
QByteArray readLentProject(const QString& project)
{
    // Empty bytes are the only sign of failure. Callers compare them with the path they passed: a
    // non-empty path with empty bytes means the project was lost and the user is told.
    QByteArray bytes = capture::annot::readPackageFile(project);
    if (bytes.isEmpty())
        qWarning().noquote()
            << "Screen capture: the lent project" << project
            << "cannot be read (missing, or no regular file of at most 256 MiB); the plain picture opens";
    return bytes;
}

// Deletes a project file the host handed over from inside our own data folder
// once it was read; only a regular file there is ours to delete.
void removeOwnProject(const QString& project, const QString& dataFolder)
{
    // isFile() follows links, so a link to a regular file would pass it; isSymLink() is what keeps
    // links out. An empty data folder turns deletion off altogether.
    const QFileInfo info(project);
    if (!dataFolder.isEmpty() && info.isFile() && !info.isSymLink() && capture::isInsideFolder(project, dataFolder))
        QFile::remove(project);
}

} // namespace

// Makes the editor and its window on the first call and returns the same one afterwards. The
// result is null when the window cannot be made, so callers have to check it. editor_ is set only
// after the window exists, which means a failed attempt leaves nothing behind and the next call
// tries again.
capture::CaptureEditor* CaptureApp::editor()
{
    if (editor_)
        return editor_.get();
    loadFonts();
    auto editor = std::make_unique<capture::CaptureEditor>();
    capture::CaptureEditor::Callbacks c;
    // The editor knows a lent entry only by its id and fetches the contents through these lookups.
    // lendToEditor() therefore fills lentEntries_ before it asks the editor to open the id.
    c.entryProject = [this](qint64 id) {
        const auto found = lentEntries_.find(id);
        return found == lentEntries_.end() ? QByteArray() : found->second.project;
    };
    c.entryPicture = [this](qint64 id) {
        const auto found = lentEntries_.find(id);
        return found == lentEntries_.end() ? QImage() : found->second.picture;
    };
    // Needed beside the two lookups above, because an empty project or a null picture can also
    // come from an entry that is present but has no annotations or could not be read.
    c.hasEntry = [this](qint64 id) { return lentEntries_.count(id) > 0; };
    // copy, remember and hang all go through copyImage() as a screenshot. The first flag is true
    // only for copy; remember and hang pass false. copy and remember then leave the line to
    // hangAfterSave(), while hang calls hangOnLine() directly.
    c.copy = [this](const QImage& picture, const QByteArray& project) {
        copyImage(picture, project, true, true, QString(), std::nullopt);
        hangAfterSave(picture, project);
    };
    // Negative ids are clothesline pictures lent to the editor.
    c.copyEntry = [this](qint64 id) {
        // The sign picks the owner and is stripped before the line sees it: id -7 copies line item
        // 7, while id 7 is sent to the host as a clipboard entry.
        if (id < 0) {
            if (line_)
                line_->copy(std::uint64_t(-id));
            else
                qWarning("Screen capture: no clothesline to copy item %lld again", static_cast<long long>(-id));
            return;
        }
        protocol_.tool(QStringLiteral("clipboard_copy_entry"), QJsonObject{{QStringLiteral("id"), id}},
            [](const QJsonValue&, const QString&) {});
    };
    c.remember = [this](const QImage& picture, const QByteArray& project) {
        copyImage(picture, project, false, true, QString(), std::nullopt);
        hangAfterSave(picture, project);
    };
    c.hang = [this](const QImage& picture, const QByteArray& project) {
        copyImage(picture, project, false, true, QString(), std::nullopt);
        hangOnLine(picture, project);
    };
    c.save = [this](const QImage& picture, const QString& path) { savePicture(picture, path); };
    c.saveToSource = [this](const QImage& picture, const QString& path) { saveToSource(picture, path); };
    c.askSavePath = [](QQuickWindow* window) { return capture::Capture::askSavePath(window, false, QString()); };
    c.askPdfPath = [](QQuickWindow* window, const QString& baseName) {
        return capture::Capture::askSavePath(window, true, baseName);
    };
    c.formula = [this](const QImage& picture, const QRect& area) { showFormulaPanel(picture, area); };
    c.pin = [this](const QImage& picture, const QByteArray& project, QPoint at) {
        pinEditedPicture(picture, project, at, QString());
    };
    c.pinWithSource = [this](const QImage& picture, const QByteArray& project, QPoint at, const QString& source) {
        pinEditedPicture(picture, project, at, source);
    };
    // Evaluated once, while the editor is being made. The tool styles below are a lambda instead,
    // so each call reads the current settings.
    c.smartHooks = smartHooks();
    c.toolStyles = [this] { return settings_.options.annotateStyles; };
    c.storeToolStyles = [this](const QString& text) {
        // Unchanged text is dropped here so that it does not start a settings edit.
        if (text != settings_.options.annotateStyles)
            settings_.edit([&](CaptureOptions& o) { o.annotateStyles = text; });
    };
    // The notices of the opens that fail at once.
    c.openFailed = [this](capture::EditorOpening opening, qint64 id) {
        // Only positive ids belong to the history, so only they get the notice that speaks of it.
        // An entry with a negative id, a line picture, falls through to the general text in the
        // last branch.
        if (opening == capture::EditorOpening::Entry && id > 0)
            notify(tr(failedTitle), tr("它已不在历史里，或读不出来。"));
        else if (opening == capture::EditorOpening::Pin)
            notify(tr(failedTitle), tr("读不出这张图。"));
        else
            notify(tr(failedTitle), tr("读不出这张图片。"));
    };
    // Lent pictures and projects live until the editor closes. After this the lookups above find
    // no entry, so an id has to be lent again before it can be opened again.
    c.closed = [this] {
        lentEntries_.clear();
        if (idleTrim_)
            idleTrim_->touch();
    };
    c.showWindow = [](QQuickWindow* window) {
        window->showNormal();
        window->raise();
        win::bringToFront(window);
        window->requestActivate();
    };
    c.cloak = [](QQuickWindow* window, bool on) { win::cloak(window, on); };
    // The frameless window is its client area; device pixels are logical ones times the ratio.
    c.clientRect = [](QQuickWindow* window) {
        // geometry() is in logical pixels. At a ratio of 1.5, a window at 100,40 of 800 by 600 is
        // reported as 150,60 of 1200 by 900.
        const double ratio = window->devicePixelRatio();
        const QRect frame = window->geometry();
        const auto device = [ratio](int v) { return capture::annot::roundHalfAway(v * ratio); };
        return QRect(device(frame.x()), device(frame.y()), device(frame.width()), device(frame.height()));
    };
    c.moveClientTo = [](QQuickWindow* window, QPoint point) {
        // The reverse of clientRect: at a ratio of 1.5, device x 150 becomes logical 100.
        // Positions are whole logical units, so a device x of 151 gives 100.67 and has to be
        // rounded. A window without a size is not moved.
        const double ratio = window->devicePixelRatio();
        if (window->width() > 0 && window->height() > 0)
            window->setPosition(
                capture::annot::roundHalfAway(point.x() / ratio), capture::annot::roundHalfAway(point.y() / ratio));
    };
    c.setPinLook = [this](QQuickWindow* window, bool on) {
        // One window serves both ordinary edits and pin edits, so both flags and the fixed size
        // have to be switched back when `on` is false.
        window->setFlag(Qt::Tool, on);
        window->setFlag(Qt::WindowStaysOnTopHint, on);
        if (editFrame_)
            editFrame_->setFixedSize(on);
    };
    c.prepareMenu = [](QWindow* menu) {
        // Qt's platform code reads this dynamic property when it shows a window. It has to be set
        // before the menu appears, so that opening the menu does not take activation from the
        // editing window.
        menu->setProperty("_q_showWithoutActivating", true);
        win::setDarkTitleBar(menu, SystemTheme::instance() && SystemTheme::instance()->dark());
    };
    // The callbacks go in before the window is created, because the window's QML receives the
    // editor as an initial property and may use it while loading.
    editor->setCallbacks(std::move(c));
    editor->setOcrAvailable(capture::CaptureOcr::recognitionAvailable());
    editor->setLineAvailable(features_.line && settings_.options.line);

    // The frame has to exist before the window, which gets its address as a property, yet it can
    // be attached only once the window is there. Hence the two steps.
    editFrame_ = std::make_unique<WindowFrame>(true);
    QQuickWindow* window = createModuleWindow(*engine_, QStringLiteral("EditWindow"),
        {{QStringLiteral("editor"), QVariant::fromValue(editor.get())},
            {QStringLiteral("frame"), QVariant::fromValue(editFrame_.get())}},
        "Screen capture: no editing window:");
    // The local editor is destroyed on this return and the frame is dropped with it, so neither
    // outlives the failed attempt.
    if (!window) {
        editFrame_.reset();
        return nullptr;
    }
    prepareWindow(window, false, {});
    editFrame_->attach(window);
    editor->setWindow(window);
    editWindow_ = window;
    // Ownership moves to the member only now. applyEditorSettings() returns at once while editor_
    // is null, so it has to come after this line.
    editor_ = std::move(editor);
    applyEditorSettings();
    return editor_.get();
}

// Pushes the settings the editor keeps its own copy of. editor() calls it for a new editor;
// without an editor it does nothing, since editor() will apply the settings when one is made.
void CaptureApp::applyEditorSettings()
{
    if (!editor_)
        return;
    const CaptureOptions& o = settings_.options;
    editor_->setKeys(o.keys);
    editor_->model()->setSaveDirect(!o.saveFolder.isEmpty());
    editor_->setLineAvailable(features_.line && o.line);
}

void CaptureApp::editRequest(const QString& action, const QJsonObject& params)
{
    const QString file = params.value(QLatin1String("file")).toString();
    const QString project = params.value(QLatin1String("project")).toString();
    if (action == u"edit") {
        // toInteger() gives 0 for a missing or non-integer value, so a request without a usable
        // clipId is treated as a plain picture file, and its project is not used.
        const qint64 clipId = params.value(QLatin1String("clipId")).toInteger();
        if (clipId > 0)
            editClipEntry(clipId, file, project);
        else
            editPicture(file);
    } else if (action == u"editFor") {
        editFor(params.value(QLatin1String("session")).toString(), file, project);
    }
}

void CaptureApp::editPicture(const QString& file)
{
    if (file.isEmpty())
        return;
    // Decoding runs on a detached thread to keep the GUI responsive. The result is posted to qApp,
    // not to this object, because the controller may be gone by then; the QPointer is tested only
    // back on the GUI thread.
    std::thread([guard = QPointer<CaptureApp>(this), file, dataFolder = dataFolder_] {
        // Pictures above the pixel limit come scaled down and may not be saved over their file.
        bool scaled = false;
        const QImage picture = initialPinSize(file, &scaled);
        const QString source = !scaled && capture::checkSaveTarget(file, dataFolder) ? file : QString();
        QMetaObject::invokeMethod(qApp, [guard, picture, source] {
            if (!guard)
                return;
            if (picture.isNull()) {
                guard->notify(tr(failedTitle), tr("读不出这张图片。"));
                return;
            }
            capture::CaptureEditor* editor = guard->editor();
            if (!editor || !editor->openPicture(picture, source))
                guard->notify(tr(failedTitle), tr("没能打开编辑窗口。"));
        });
    }).detach();
}

// Reads the entry's files on a worker thread, then lends the result to the editor on the GUI
// thread. A lost project does not stop the edit: the picture opens without annotations and a
// notice says so.
void CaptureApp::editClipEntry(std::int64_t id, const QString& file, const QString& project)
{
    std::thread([guard = QPointer<CaptureApp>(this), id, file, project, dataFolder = dataFolder_] {
        LentEntry entry{file, QByteArray(), QImage()};
        if (!project.isEmpty()) {
            entry.project = readLentProject(project);
            // Runs whether or not the read succeeded, so a damaged project in our own folder is
            // not left lying there. It must stay after the read, which needs the file.
            removeOwnProject(project, dataFolder);
        }
        const bool projectLost = !project.isEmpty() && entry.project.isEmpty();
        entry.picture = readPictureFile(file);
        QMetaObject::invokeMethod(qApp, [guard, id, projectLost, entry = std::move(entry)] {
            if (!guard)
                return;
            // Three outcomes: false means the editor refused the entry, true means it opened, and
            // no value means there is no editor. The last shows no notice here, because comparing
            // an empty optional with false does not match.
            const std::optional<bool> opened = guard->lendToEditor(id, entry);
            if (opened == false)
                guard->notify(tr(failedTitle), tr("它已不在历史里，或读不出来。"));
            else if (opened && projectLost)
                guard->notify(tr(projectTitle), tr(projectUnread));
        });
    }).detach();
}

std::optional<bool> CaptureApp::lendToEditor(std::int64_t id, LentEntry entry)
{
    // Stored before the open, since the editor asks for the contents by id through its callbacks.
    // Lending an id again replaces what was kept under it.
    lentEntries_[id] = std::move(entry);
    capture::CaptureEditor* editor = this->editor();
    return editor ? std::optional(editor->openEntry(id)) : std::nullopt;
}

// Opens a picture, a project or both for a host session and ties the outcome to that session.
// Finishing, cancelling and failing to open each end in answerEdit(), so the host is not left
// waiting. Without a session id there is nobody to answer, so the request is dropped.
void CaptureApp::editFor(const QString& session, const QString& file, const QString& project)
{
    if (session.isEmpty())
        return;
    std::thread([guard = QPointer<CaptureApp>(this), session, file, project] {
        bool scaled = false;
        // An empty path is allowed and gives a null picture; openProject() then has only the
        // project bytes to work from.
        const QImage picture = file.isEmpty() ? QImage() : initialPinSize(file, &scaled);
        const QByteArray bytes = project.isEmpty() ? QByteArray() : readLentProject(project);
        const bool projectLost = !project.isEmpty() && bytes.isEmpty();
        QMetaObject::invokeMethod(qApp, [guard, session, picture, bytes, projectLost] {
            if (!guard)
                return;
            CaptureApp* app = guard.data();
            capture::CaptureEditor::LentHooks hooks;
            hooks.done = [guard, session](const QImage& edited, const QByteArray& editedProject) {
                if (guard)
                    guard->returnEdit(session, edited, editedProject);
            };
            hooks.cancel = [guard, session] {
                if (guard)
                    guard->answerEdit(session, QString(), QString());
            };
            capture::CaptureEditor* editor = app->editor();
            if (!editor || !editor->openProject(picture, bytes, std::move(hooks))) {
                app->notify(tr(failedTitle), tr("读不出这张图片。"));
                app->answerEdit(session, QString(), QString());
            } else if (projectLost) {
                app->notify(tr(projectTitle), tr(projectUnread));
            }
        });
    }).detach();
}

// Hands a finished edit to the host as files: they are written on a worker thread, and the session
// is answered from the GUI thread once they are complete.
void CaptureApp::returnEdit(const QString& session, const QImage& picture, const QByteArray& project)
{
    // The process id keeps names from different running processes apart, and the counter does so
    // within one. Process 4321 with the counter at 1 writes out/4321-1.qimg and, if there is a
    // project, out/4321-1.qxproj.
    const QString base = QDir(dataFolder_).filePath(QStringLiteral("out/%1-%2").arg(::getpid()).arg(outCounter_++));
    std::thread([guard = QPointer<CaptureApp>(this), session, picture, project, base] {
        const QString picturePath = base + QStringLiteral(".qimg");
        const QString projectPath = project.isEmpty() ? QString() : base + QStringLiteral(".qxproj");
        bool written = capture::writeRawPicture(picturePath, picture);
        // The project is tried only after the picture was written, and its result replaces the
        // flag. If either write fails, both files are removed below, so no half of a pair stays
        // behind.
        if (written && !projectPath.isEmpty())
            written = capture::annot::savePackageFile(projectPath, project);
        if (!written) {
            qWarning().noquote() << "Screen capture: could not write the edited picture for Quillet" << picturePath;
            QFile::remove(picturePath);
            if (!projectPath.isEmpty())
                QFile::remove(projectPath);
        }
        QMetaObject::invokeMethod(qApp, [guard, session, written, picturePath, projectPath] {
            if (!guard)
                return;
            // After a failed write both paths are empty, which gives the host the same answer as a
            // cancelled edit.
            guard->answerEdit(session, written ? picturePath : QString(), written ? projectPath : QString());
            if (guard->idleTrim_)
                guard->idleTrim_->touch();
        });
    }).detach();
}

// The session is always sent, but file and project are included only when set. An answer with
// neither is what a cancel, a failed open or a failed write produces. The host's reply is ignored.
void CaptureApp::answerEdit(const QString& session, const QString& file, const QString& project)
{
    QJsonObject arguments{{QStringLiteral("session"), session}};
    if (!file.isEmpty())
        arguments.insert(QStringLiteral("file"), QDir::toNativeSeparators(file));
    if (!project.isEmpty())
        arguments.insert(QStringLiteral("project"), QDir::toNativeSeparators(project));
    protocol_.tool(QStringLiteral("picture_edit_done"), arguments, [](const QJsonValue&, const QString&) {});
}

void CaptureApp::editPin(capture::PinWindow* pin)
{
    // The pointer is looked up in the manager before it is dereferenced, as the pin may already
    // have been closed.
    if (!pin || !pins_ || !pins_->contains(pin))
        return;
    capture::CaptureEditor* edit = editor();
    if (!edit)
        return;
    // The pin can be closed while its picture is being edited, and the request holds only a raw
    // pointer. The callbacks that show or change the pin ask this first and do nothing once the
    // manager has let it go.
    const auto held = [this, pin] { return pins_ && pins_->contains(pin); };
    capture::CaptureEditor::PinEdit request;
    // These values are taken once, when the edit starts. Later changes reach the pin only through
    // the callbacks below.
    request.picture = pin->flatPicture();
    request.project = pin->project();
    request.rect = pin->pictureRect();
    request.zoom = pin->zoom();
    request.source = pin->source();
    request.alive = held;
    request.setShown = [held, pin](bool shown) {
        if (held())
            pin->setShown(shown);
    };
    request.apply = [this, held, pin](const QImage& picture, const QByteArray& project) {
        if (!held())
            return;
        pin->replacePicture(picture, project);
        // A key of 0 means the pin has no recent-shot entry, so only the pin changes. Otherwise
        // the entry takes the new picture too, and a non-zero version from setPicture() is passed
        // on with the picture for encoding; 0 skips the encoding.
        const std::int64_t id = recentIdOf(pin->recentKey());
        if (const int version = id != 0 ? recentShots_.setPicture(id, picture, project) : 0; version != 0)
            encodeRecentShot(id, version, picture);
    };
    request.saveToSource
        = [this, pin](const QImage& picture, const QString& path) { saveToSource(picture, path, pin); };
    if (!edit->openPin(std::move(request)))
        notify(tr("没能编辑这张图片"), tr("读不出这张图。"));
}

} // namespace qx::captureplugin
