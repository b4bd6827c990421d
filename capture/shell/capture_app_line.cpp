// The clothesline's wiring: made when its setting is first on, fed with the
// line settings, the shell's hooks and the theme's look, and given pictures
// to hang from the capture and from the host.

#include "capture/shell/capture_app_line.h"

#include "capture/pins/capture_editor.h"
#include "capture/pins/line_host.h"
#include "capture/presenter/presenter_host.h"
#include "capture/screen/capture.h"
#include "capture/settings/idle_trim.h"
#include "capture/settings/window_info.h"
#include "capture/shell/capture_app.h"
#include "capture/shell/capture_app_ocr.h"
#include "capture/shell/picture_utilities.h"
#include "capture/stores/picture_write.h"
#include "capture/uikit/system_theme.h"
#include "capture/uikit/themed_menu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>

#include <thread>

namespace qx::captureplugin {

namespace {

// Any other text, the empty one included, falls back to opening the editor.
LineHost::DoubleClick doubleClickOf(const QString& text)
{
    if (text == u"pin")
        return LineHost::DoubleClick::Pin;
    if (text == u"ocr")
        return LineHost::DoubleClick::Ocr;
    return LineHost::DoubleClick::Edit;
}

// Unknown text means that no extra key is asked for.
LineHost::KeyMode keyModeOf(const QString& text)
{
    if (text == u"ctrl")
        return LineHost::KeyMode::Ctrl;
    if (text == u"shift")
        return LineHost::KeyMode::Shift;
    return LineHost::KeyMode::None;
}

LineWindow::Look lineLook(const QString& fontFamily)
{
    // The theme may be null; the light colours and a fixed accent are then used as the built-in
    // values.
    const SystemTheme* theme = SystemTheme::instance();
    const bool dark = theme && theme->dark();
    LineWindow::Look look;
    look.menuBackground = SystemTheme::lookColor("menuBackground", dark ? QColor(44, 44, 44) : QColor(249, 249, 249));
    look.menuEdge = SystemTheme::lookColor("menuEdge", dark ? QColor(106, 106, 106) : QColor(180, 180, 180));
    look.text = SystemTheme::lookColor("text", dark ? QColor(Qt::white) : QColor(26, 26, 26));
    look.subtext = SystemTheme::lookColor("subtext", QColor(138, 138, 138));
    look.accentFill = SystemTheme::lookColor("accentFill", theme ? theme->accent() : QColor(15, 108, 189));
    look.dangerFill = SystemTheme::lookColor("dangerFill", QColor(196, 43, 28));
    look.success = SystemTheme::lookColor("success", dark ? QColor(108, 203, 95) : QColor(15, 123, 15));
    look.chipRadius = SystemTheme::lookReal("chipRadius", 4);
    look.fontFamily = fontFamily;
    return look;
}

// Asks where to save a hung picture, over the line, and saves it there as any shot is saved.
void saveWhereAsked(CaptureApp& app, const QImage& picture, bool pdf)
{
    // Without a line the dialog simply gets no parent window.
    QWindow* line = app.lineHost() ? windowOf(app.lineHost()->window().nativeId()) : nullptr;
    const QString path = capture::Capture::askSavePath(line, pdf, QString());
    if (!path.isEmpty())
        app.savePicture(picture, path);
}

} // namespace

// Tells the line to stay away during a capture, while the presenter is open, or while another
// program fills the screen. presenter_ is tested directly, so a question asked this often does not
// depend on a presenter having been made.
bool CaptureApp::holdBackLine() const
{
    if (captureBusy())
        return true;
    if (presenter_ && presenter_->presenter().mode() != capture::Presenter::Mode::Closed)
        return true;
    const winfo::ForegroundInfo info = winfo::foregroundInfo();
    // Our own full-screen windows do not count. The comparison is by bare file name, the form in
    // which info.program is expected.
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return !info.program.isEmpty() && info.program != own && info.fullScreen;
}

// Makes the line once and then passes the settings on at each call. Switching the setting off does
// not destroy line_; configure() is told instead, which is why other methods test both line_ and
// the option.
void CaptureApp::applyLine()
{
    const CaptureOptions& o = settings_.options;
    if (!line_) {
        // No line is made while it is off, nor once shutdown has begun.
        if (!o.line || shutDown_)
            return;
        LineHost::Callbacks c;
        c.copy = [this](const QImage& picture, const QByteArray& project) {
            copyImage(picture, project, true, true, QString(), std::nullopt);
        };
        c.pin = [this](const QImage& picture, const QByteArray& project, QPoint topLeft) {
            pinEditedPicture(picture, project, topLeft, QString());
        };
        c.menu = [this](std::uint32_t, const std::vector<shell::MenuItem>& items, QPoint at) {
            return shell::showThemedMenu(nullptr, items, at, theme(), shell::kitMenuGlyph);
        };
        // The editor opens a hung picture as a lent entry under the negated id.
        c.edit = [this](std::uint64_t id, const QString& path, const QByteArray& project) {
            // The picture is read on its own thread, so a slow disk does not block the interface.
            // The result returns through qApp to the main thread, where the guard is tested before
            // the app is used.
            std::thread([guard = QPointer<CaptureApp>(this), id, path, project] {
                LentEntry entry{path, project, readPictureFile(path)};
                QMetaObject::invokeMethod(qApp, [guard, id, entry = std::move(entry)] {
                    // The id is converted to a signed number before it is negated, so 7 becomes -7
                    // and not a huge unsigned value.
                    if (guard && guard->lendToEditor(-std::int64_t(id), entry) != true)
                        guard->notify(tr("没能编辑这张图片"), tr("读不出这张图片。"));
                });
            }).detach();
        };
        c.readText = [this](const QImage& picture, double scale, const QRect& area) {
            ocrShell().showOcrPanel(picture, scale, area, nullptr, false, QString());
        };
        c.saveAs = [this](const QImage& picture) { saveWhereAsked(*this, picture, false); };
        c.savePdf = [this](const QImage& picture) { saveWhereAsked(*this, picture, true); };
        c.blocked = [this] { return holdBackLine(); };
        c.activity = [this] {
            if (idleTrim_)
                idleTrim_->touch();
        };
        c.look = [this] {
            // Called first so that the theme exists before its colours are looked up.
            ensureTheme();
            return lineLook(resolvedUiFont_);
        };
        c.hangFailed = [this](const QString& folder, unsigned error) {
            notify(tr("没能挂到晾衣绳"), capture::saveErrorText(folder, error));
        };
        // The callbacks are moved in here, so all of them must be set above this line.
        line_ = std::make_unique<LineHost>(QDir(dataFolder_).filePath(QStringLiteral("line")), std::move(c));
    }
    line_->setDoubleClick(doubleClickOf(o.lineDoubleClick));
    line_->window().setZoom(o.lineZoom);
    line_->window().setTwine(o.lineStyle == u"twine");
    line_->setKey(keyModeOf(o.lineKey));
    // Comes after the other settings, so the line already has its zoom, style and key when it is
    // switched on or off.
    line_->configure(o.line, o.lineEdge, o.linePeek, o.lineCount);
}

// Meant for an explicit request, so a line that is off is answered with a notice. hangAfterSave
// stays silent in its place.
void CaptureApp::hangOnLine(const QImage& picture, const QByteArray& project)
{
    if (!line_ || !settings_.options.line) {
        notify(tr("没能挂到晾衣绳"), tr("截图晾衣绳已关闭，请在“截图设置 › 截图 › 截图晾衣绳”里打开。"));
        return;
    }
    line_->hang(picture, project, true);
}

// Reads the file on a separate thread and hangs it back on the main one. done gets false for an
// empty path, a line that is off, an unreadable picture or a line that is gone by then; otherwise
// it is handed to hang(). If the app itself is gone, done is not called.
void CaptureApp::hangFile(const QString& file, std::function<void(bool)> done)
{
    if (file.isEmpty()) {
        done(false);
        return;
    }
    if (!line_ || !settings_.options.line) {
        notify(tr("没能挂到晾衣绳"), tr("截图晾衣绳已关闭，请在“截图设置 › 截图 › 截图晾衣绳”里打开。"));
        done(false);
        return;
    }
    std::thread([guard = QPointer<CaptureApp>(this), file, done = std::move(done)] {
        const QImage picture = readPictureFile(file);
        QMetaObject::invokeMethod(qApp, [guard, picture, done] {
            if (!guard)
                return;
            if (picture.isNull())
                guard->notify(tr("没能挂到晾衣绳"), tr("读不出这张图片。"));
            // line_ is tested again because time has passed since the check before the thread
            // started.
            if (picture.isNull() || !guard->line_)
                done(false);
            else
                guard->line_->hang(picture, QByteArray(), true, done);
        });
    }).detach();
}

// The automatic way onto the line. It passes false where the two explicit ways pass true.
void CaptureApp::hangAfterSave(const QImage& picture, const QByteArray& project)
{
    if (line_ && settings_.options.lineAuto)
        line_->hang(picture, project, false);
}

// Wraps callbacks that are already set, so it must run after they are filled in; assigning
// copyShot, keepShot or captureStarting later would drop the line's part. The app is held by
// reference and must outlive the callbacks.
void fillLineCallbacks(CaptureApp& app, capture::Capture::Callbacks& c)
{
    // The earlier handler moves into the new one and runs first, so the normal copy happens before
    // the picture is hung.
    c.copyShot = [&app, copy = std::move(c.copyShot)](const QImage& picture, const QByteArray& project,
                     const QString& shotId, const capture::Capture::Lines& lines) {
        if (copy)
            copy(picture, project, shotId, lines);
        app.hangAfterSave(picture, project);
    };
    c.keepShot = [&app, keep = std::move(c.keepShot)](
                     const QImage& picture, const QByteArray& project, const capture::Capture::Lines& lines) {
        if (keep)
            keep(picture, project, lines);
        app.hangAfterSave(picture, project);
    };
    // The line goes off the screen before the capture grabs it.
    c.captureStarting = [&app, starting = std::move(c.captureStarting)] {
        if (starting)
            starting();
        app.hideLine();
    };
    c.hangShot = [&app](const QImage& picture, const QByteArray& project, const capture::Capture::Lines& lines) {
        app.copyImage(picture, project, false, true, QString(), lines);
        app.hangOnLine(picture, project);
    };
}

// Answers false when there is no line.
bool CaptureApp::hideLine()
{
    return line_ && line_->hide();
}

void CaptureApp::toggleLineLater()
{
    // line_ is looked at when the delay has passed, not when the call is made, so a line made in
    // the meantime is found.
    after200ms([this] {
        if (line_)
            line_->toggleAtCursor();
    });
}

} // namespace qx::captureplugin
