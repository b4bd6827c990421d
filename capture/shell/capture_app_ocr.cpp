// Text recognition for the user: the recognition window, quick reads with
// their bubble, and translation through the host.
#include "capture/shell/capture_app_ocr.h"

#include "capture/ocr/capture_ocr.h"
#include "capture/ocr/components.h"
#include "capture/pins/pin_manager.h"
#include "capture/settings/idle_trim.h"
#include "capture/shell/capture_app.h"
#include "capture/shell/components_watch.h"
#include "capture/shell/module_component.h"
#include "capture/shell/ocr_bubble_watch.h"
#include "capture/shell/protocol.h"
#include "capture/uikit/window_frame.h"
#include "capture/uikit/window_functions.h"
#include "capture/util/capture_util.h"
#include "qx/platform/window.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonObject>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

namespace qx::captureplugin {

namespace {

using capture::CaptureOcr;

// This cap applies to the text alone. With the "tr " prefix added in panelTranslate, the launcher
// gets at most 803 characters.
constexpr int launcherTextLimit = 800;
constexpr int searchLimit = 256;

// A failed call may bring no object; the empty one then makes each lookup give an empty string,
// and no special case is needed.
QJsonObject objectOf(const QJsonValue& value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

} // namespace

// ---- the controller and the window ----

CaptureOcrShell& CaptureApp::ocrShell()
{
    // Made on first use, so callers here get a valid reference. Code that should not cause the
    // shell to be made, such as the cancel hook, tests ocrShell_ itself.
    if (!ocrShell_) {
        ocrShell_ = std::make_unique<CaptureOcrShell>(*this, protocol_, componentsWatch_, [this] {
            if (idleTrim_)
                idleTrim_->touch();
        });
    }
    return *ocrShell_;
}

CaptureOcrShell::CaptureOcrShell(CaptureApp& app, Protocol& protocol, ComponentsWatch& componentsWatch,
    std::function<void()> touchIdle, QObject* parent)
    : QObject(parent)
    , app_(app)
    , protocol_(protocol)
    , touchIdle_(std::move(touchIdle))
{
    connect(&componentsWatch, &ComponentsWatch::changed, this, &CaptureOcrShell::componentsChanged);
    // Updates a recogniser that exists; one made later picks up the setting in captureOcr().
    connect(&app_.settings(), &CaptureSettings::changed, this, [this] {
        if (ocr_)
            ocr_->setMergeLinesByDefault(mergeOn());
    });
}

CaptureOcrShell::~CaptureOcrShell()
{
    // The flag is raised before anything is torn down, so a translation still running can see that
    // it is no longer wanted.
    if (translateCancel_)
        translateCancel_->store(true);
    closeOcrPanel(true);
    delete bubble_.data();
}

bool CaptureOcrShell::mergeOn() const
{
    return app_.settings().options.ocrMergeLines;
}

QString recognitionFolder(const QString& hostFolder)
{
    // The host's folder is used only if it really holds the files; otherwise the program's own
    // folder is taken.
    return capture::ocr::hasRecognitionFiles(hostFolder) ? hostFolder : QCoreApplication::applicationDirPath();
}

// Does nothing without a recogniser, since making one just to cancel would be wasted work.
void CaptureOcrShell::cancelRegionScan()
{
    if (ocr_)
        ocr_->cancelRegionScan();
}

CaptureOcr& CaptureOcrShell::captureOcr()
{
    // The recogniser is made on demand and again after closeOcrPanel(true) dropped it. The merge
    // setting and the connections must be redone for each new one.
    if (!ocr_) {
        ocr_ = std::make_unique<CaptureOcr>();
        ocr_->setMergeLinesByDefault(mergeOn());
        connectController();
    }
    return *ocr_;
}

// Connects the recogniser's requests to the app and the host. The connections end with the
// recogniser, so this runs once for each one made and they do not pile up.
void CaptureOcrShell::connectController()
{
    CaptureOcr* ocr = ocr_.get();
    connect(ocr, &CaptureOcr::setupRequested, this, [this] {
        // Remembers whether the window was really on screen, so componentsChanged brings back just
        // a window that this request hid.
        hiddenForSetup_ = panel_ && panel_->isVisible();
        if (hiddenForSetup_)
            panel_->hide();
        protocol_.tool(QStringLiteral("show_ocr_setup"), {});
    });
    connect(ocr, &CaptureOcr::languageRequested, this, [this] {
        // Unlike the set-up request, this one does not set hiddenForSetup_, so the window is not
        // brought back by itself afterwards.
        if (panel_ && panel_->isVisible())
            panel_->hide();
        protocol_.tool(QStringLiteral("show_ocr_setup"), {{QStringLiteral("row"), QStringLiteral("language")}});
    });
    connect(ocr, &CaptureOcr::copyRequested, this, [this](const QString& text) {
        if (!text.isEmpty())
            app_.copyText(text);
    });
    connect(ocr, &CaptureOcr::copyTableRequested, this,
        [this](const QString& text, const QString& html) { app_.copyTable(text, html); });
    connect(ocr, &CaptureOcr::searchRequested, this, [this](const QString& query) { app_.showLauncher(query, false); });
    connect(
        ocr, &CaptureOcr::webSearchRequested, this, [this](const QString& query) { app_.showLauncher(query, true); });
    connect(ocr, &CaptureOcr::translateRequested, this, &CaptureOcrShell::panelTranslate);
    connect(ocr, &CaptureOcr::translationSetupRequested, this, &CaptureOcrShell::translationSetup);
    connect(ocr, &CaptureOcr::closeRequested, this, [this] { closeOcrPanel(false); });
    connect(ocr, &CaptureOcr::openLinkRequested, this, [this](const QString& url) {
        protocol_.tool(QStringLiteral("open_url"), {{QStringLiteral("url"), url}});
    });
    connect(ocr, &CaptureOcr::modelUnloaded, this, [this] { app_.releaseCaches(); });
}

void CaptureOcrShell::showOcrPanel(const QImage& picture, double scale, const QRect& rect, const QStringList* codes,
    bool translate, const QString& knownTranslation)
{
    // Opening the window anew settles any pending return from set-up.
    hiddenForSetup_ = false;
    app_.loadFonts();
    if (!panel_) {
        // Making the window also makes the recogniser, and closeOcrPanel(true) removes both. This
        // is why ocr_ can be used further down without a test when the window already exists.
        CaptureOcr& ocr = captureOcr();
        panelFrame_ = std::make_unique<WindowFrame>(false);
        QQuickWindow* window = createModuleWindow(app_.engine(), QStringLiteral("OcrPanel"),
            {{QStringLiteral("ocr"), QVariant::fromValue(&ocr)},
                {QStringLiteral("frame"), QVariant::fromValue(panelFrame_.get())},
                {QStringLiteral("pictureWanted"), app_.settings().options.ocrPicture}},
            "Screen capture: no OCR window:");
        if (!window) {
            panelFrame_.reset();
            return;
        }
        app_.prepareWindow(window, true, {});
        panelFrame_->attach(window);
        // Lets eventFilter turn a close into a hide.
        window->installEventFilter(this);
        auto keepOnScreen = [window] {
            // Pulls the window back when it grows past the work area. With an area from 0 to 1040,
            // a window at y = 800 that is 300 high ends at 1100 and moves to 740. A window taller
            // than the area starts at its top edge. The + 1 is there because QRect's bottom() and
            // right() name the last pixel inside.
            const QRect avail = window->screen() ? window->screen()->availableGeometry() : QRect();
            if (avail.isEmpty())
                return;
            if (window->y() + window->height() > avail.bottom() + 1)
                window->setY(std::max(avail.y(), avail.y() + avail.height() - window->height()));
            if (window->x() + window->width() > avail.right() + 1)
                window->setX(std::max(avail.x(), avail.x() + avail.width() - window->width()));
        };
        connect(window, &QWindow::heightChanged, this, keepOnScreen);
        connect(window, &QWindow::widthChanged, this, keepOnScreen);
        // The property is declared in QML, so the signal has no C++ name to connect to and the
        // text form is needed.
        connect(window, SIGNAL(pictureWantedChanged()), this, SLOT(keepPictureChoice()));
        connect(&ocr, &CaptureOcr::changed, window, [this] {
            // Runs once after each opening, when the reading has ended and the contents may have
            // changed the window's size.
            if (!panelReplace_ || !ocr_ || ocr_->busy())
                return;
            panelReplace_ = false;
            // Waits for the event loop, so the new size is in place first. The position test
            // leaves a window alone that the user has moved meanwhile. With the window as context,
            // the call is dropped if the window is destroyed.
            QTimer::singleShot(0, panel_.data(), [this] {
                if (panel_ && panel_->isVisible() && panel_->position() == panelPos_) {
                    placeWindowBeside(panel_, panelRect_);
                    panelPos_ = panel_->position();
                }
            });
        });
        panel_ = window;
    }
    // Set before the reading starts, because the changed handler above uses both and can run as
    // soon as the recogniser reports something.
    panelRect_ = rect;
    panelReplace_ = true;
    // The window never grows past the work area of the monitor it opens on.
    if (const QSize room = workAreaNear(rect); !room.isEmpty())
        panel_->setProperty("roomHeight", room.height());
    // Codes replace the reading altogether, and the picture is not used then. The pointer is not
    // kept after this call.
    if (codes)
        ocr_->showCodes(*codes, tr("二维码"), tr("选区里没有找到二维码。"));
    else
        ocr_->read(picture, scale, translate, knownTranslation);
    // Placed at once, so the window opens beside the area; the handler above may place it a second
    // time when the result is there.
    placeWindowBeside(panel_, panelRect_);
    panelPos_ = panel_->position();
    panel_->show();
    panel_->raise();
    win::bringToFront(panel_, false);
    panel_->requestActivate();
}

void CaptureOcrShell::keepPictureChoice()
{
    if (!panel_)
        return;
    const bool wanted = panel_->property("pictureWanted").toBool();
    // Commits just a real change, since each commit writes the settings and may wake those who
    // listen to them.
    if (wanted != app_.settings().options.ocrPicture) {
        app_.settings().options.ocrPicture = wanted;
        app_.settings().commit();
    }
}

// Hides the window for reuse, or with dispose set takes down the window, its frame and the
// recogniser.
void CaptureOcrShell::closeOcrPanel(bool dispose)
{
    hiddenForSetup_ = false;
    if (ocr_)
        ocr_->forgetHeldPicture();
    // The window goes before its frame and the recogniser, because it holds both as properties.
    if (panel_) {
        if (dispose)
            delete panel_.data();
        else
            panel_->hide();
    }
    if (ocr_)
        ocr_->dropPicture();
    if (!dispose)
        return;
    // Makes the answers of quick reads still under way stale, so they are ignored when they come.
    ++ocrTicket_;
    panelFrame_.reset();
    ocr_.reset();
}

bool CaptureOcrShell::eventFilter(QObject* watched, QEvent* event)
{
    // The user's close is turned into a hide. The window and the recogniser stay, so the next
    // opening does not have to build them again.
    if (event->type() == QEvent::Close && panel_ && watched == panel_.data()) {
        event->ignore();
        closeOcrPanel(false);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CaptureOcrShell::componentsChanged()
{
    if (!ocr_)
        return;
    // The retry comes first, as needsPackage() is asked right after it. While something is still
    // lacking the flag stays set, and the next change tries again.
    ocr_->retryAfterInstall();
    if (hiddenForSetup_ && !ocr_->needsPackage() && panel_) {
        hiddenForSetup_ = false;
        panel_->show();
        panel_->raise();
        win::bringToFront(panel_, false);
    }
}

// ---- translation through the host ----

void CaptureOcrShell::panelTranslate(const QString& text, int ticket)
{
    // The answer may come after the shell or the recogniser is gone, so both are tested. The
    // ticket goes back with each outcome, so the recogniser can tell which request it belongs to.
    QPointer<CaptureOcrShell> self(this);
    protocol_.tool(QStringLiteral("translate_text"), {{QStringLiteral("text"), text}},
        [self, text, ticket](const QJsonValue& result, const QString& error) {
            if (!self || !self->ocr_)
                return;
            CaptureOcr& ocr = *self->ocr_;
            // A host without this tool gets the text through its launcher instead. The ticket is
            // ended first with an empty translation, so the window does not keep waiting. Runs of
            // white space become single spaces before the cut.
            if (error.startsWith(QLatin1String("Unknown tool"))) {
                ocr.translationFinished(ticket, 0, QString());
                self->protocol_.tool(QStringLiteral("show_launcher"),
                    {{QStringLiteral("text"), QStringLiteral("tr ") + text.simplified().left(launcherTextLimit)}});
                return;
            }
            const QJsonObject answer = objectOf(result);
            const QString state = answer.value(QStringLiteral("state")).toString();
            // The outcome is passed on as a number: 0 done, 2 for a service message, 4 or 3 for
            // the plugin state depending on "off", and 1 for the rest. A failed call normally has
            // no state, so it ends at 1 with the error as its text.
            if (state == u"ok")
                ocr.translationFinished(ticket, 0, answer.value(QStringLiteral("text")).toString());
            else if (state == u"service")
                ocr.translationFinished(ticket, 2, answer.value(QStringLiteral("message")).toString());
            else if (state == u"plugin")
                ocr.translationFinished(ticket, answer.value(QStringLiteral("off")).toBool() ? 4 : 3, QString());
            else
                ocr.translationFinished(
                    ticket, 1, !error.isEmpty() ? error : answer.value(QStringLiteral("message")).toString());
        });
}

void CaptureOcrShell::translationSetup()
{
    if (panel_) {
        // The set-up window comes in front of the panel until another window does.
        panel_->setFlag(Qt::WindowStaysOnTopHint, false);
        // The panel owns the timer, so the timer goes when the panel does.
        auto* timer = new QTimer(panel_);
        timer->setInterval(300);
        // Shared pointers carry the state from tick to tick, since the handler cannot change its
        // own captures.
        auto remembered = std::make_shared<platform::ProcessId>(0);
        auto ticks = std::make_shared<int>(0);
        const platform::ProcessId own = platform::ProcessId(QCoreApplication::applicationPid());
        QPointer<QQuickWindow> window = panel_;
        connect(timer, &QTimer::timeout, timer, [timer, window, remembered, ticks, own] {
            const platform::WindowId front = platform::foregroundWindow();
            const auto facts = front ? platform::windowFacts(front) : std::nullopt;
            const platform::ProcessId process = facts ? facts->processId : 0;
            bool restore = false;
            // Works in two stages. First it waits for another process to come to the front and
            // remembers it; if none does within 20 ticks of 300 ms, about 6 seconds, it gives up
            // and restores the panel. After that it waits until the front belongs to some other
            // process than the remembered one.
            if (*remembered == 0) {
                if (process != 0 && process != own)
                    *remembered = process;
                else
                    restore = ++*ticks >= 20;
            } else {
                // For a moment there may be no foreground window at all, while focus moves; that
                // does not count as leaving.
                restore = front != 0 && process != *remembered;
            }
            if (!restore)
                return;
            if (window)
                window->setFlag(Qt::WindowStaysOnTopHint, true);
            // Deleted later and not at once, because this runs inside the timer's own signal.
            timer->deleteLater();
        });
        timer->start();
    }
    protocol_.tool(QStringLiteral("translate_text"), {{QStringLiteral("setup"), true}});
}

// ---- quick reads ----

void CaptureOcrShell::readScreenText(const QImage& picture, double scale, const QRect& rect)
{
    // With no recognition at hand the window opens instead of the bubble, as its recogniser can
    // ask for set-up.
    if (!CaptureOcr::recognitionAvailable()) {
        showOcrPanel(picture, scale, rect, nullptr, false, QString());
        return;
    }
    const bool bubble = app_.settings().options.ocrBubble;
    // Kept so that editOcrText can later open the same picture, at the same scale and place, in
    // the window. The picture itself is held just when a bubble will offer that.
    bubbleRect_ = rect;
    bubblePicture_ = bubble ? picture : QImage();
    bubbleScale_ = scale;
    if (bubble)
        showOcrBubble(QStringLiteral("reading"), QString(), QString());
    captureOcrThen(picture, scale, rect, OcrThen::Copy);
}

// The table counterpart of readScreenText, with tableRead taking the answer.
void CaptureOcrShell::readScreenTable(const QImage& picture, double scale, const QRect& rect)
{
    if (!CaptureOcr::recognitionAvailable()) {
        showOcrPanel(picture, scale, rect, nullptr, false, QString());
        return;
    }
    bubbleRect_ = rect;
    // Held whatever the bubble setting says, because the plain-text fallback in tableRead shows
    // the bubble in either case. tableRead drops it on the paths that do not need it.
    bubblePicture_ = picture;
    bubbleScale_ = scale;
    if (app_.settings().options.ocrBubble)
        showOcrBubble(QStringLiteral("reading"), QString(), QString());
    // Text and table reads share this counter, so the newest read of either kind wins and an older
    // answer is thrown away.
    const int ticket = ++ocrTicket_;
    QPointer<CaptureOcrShell> self(this);
    captureOcr().readTableQuick(picture, scale, [self, ticket](const CaptureOcr::TableResult& result) {
        if (self && ticket == self->ocrTicket_)
            self->tableRead(result);
    });
}

// Starts a quick read and remembers in the callback what to do with the text: copy it, or search
// for it in the launcher or on the web.
void CaptureOcrShell::captureOcrThen(const QImage& picture, double scale, const QRect& rect, OcrThen then)
{
    if (!CaptureOcr::recognitionAvailable()) {
        showOcrPanel(picture, scale, rect, nullptr, false, QString());
        return;
    }
    const int ticket = ++ocrTicket_;
    QPointer<CaptureOcrShell> self(this);
    captureOcr().readTextQuick(picture, scale, [self, ticket, then](const QString& text, const QString& error) {
        if (self && ticket == self->ocrTicket_)
            self->textRead(text, error, then);
    });
}

void CaptureOcrShell::textRead(const QString& read, const QString& error, OcrThen then)
{
    const QString text = mergeOn() ? capture::mergeLines(read) : read;
    if (touchIdle_)
        touchIdle_();
    // Prepared up front, but shown just when no text was found.
    const QString message = error.isEmpty() ? tr("图片里没有找到文字。") : tr("识别失败：%1").arg(error);
    if (then == OcrThen::Copy) {
        if (text.trimmed().isEmpty()) {
            bubblePicture_ = QImage();
            // Shown even when the bubble is switched off, since otherwise a read without a result
            // would end without a word.
            showOcrBubble(QStringLiteral("none"), QString(), message);
            return;
        }
        app_.copyText(text);
        if (app_.settings().options.ocrBubble)
            showOcrBubble(QStringLiteral("copied"), text, QString());
        else
            bubblePicture_ = QImage();
        return;
    }
    if (text.trimmed().isEmpty()) {
        app_.notify(tr("识别文字"), message);
        return;
    }
    // The launcher gets a shortened form, with searchLimit as the bound.
    app_.showLauncher(capture::shortTitle(text, searchLimit), then == OcrThen::Web);
}

void CaptureOcrShell::tableRead(const CaptureOcr::TableResult& result)
{
    if (touchIdle_)
        touchIdle_();
    if (!result.error.isEmpty()) {
        bubblePicture_ = QImage();
        showOcrBubble(QStringLiteral("none"), QString(), tr("识别失败：%1").arg(result.error));
        return;
    }
    // No table was found, so the plain text is copied instead. The bubble then appears regardless
    // of the setting, because the user got something other than the table asked for.
    if (result.tableText.isEmpty()) {
        const QString plain = mergeOn() ? capture::mergeLines(result.text) : result.text;
        if (plain.trimmed().isEmpty()) {
            bubblePicture_ = QImage();
            showOcrBubble(QStringLiteral("none"), QString(), tr("图片里没有找到表格或文字。"));
            return;
        }
        app_.copyText(plain);
        showOcrBubble(QStringLiteral("copiedFallback"), plain, tr("未检测到表格，已复制纯文字"));
        return;
    }
    app_.copyTable(result.tableText, result.tableHtml);
    if (!app_.settings().options.ocrBubble) {
        bubblePicture_ = QImage();
        return;
    }
    // The size is named just when both counts are known: 3 rows and 4 columns appear in the text,
    // while 0 in either gives the short form.
    const QString detail = result.rows >= 1 && result.columns >= 1
        ? tr("已复制为表格（%1 行 × %2 列）").arg(result.rows).arg(result.columns)
        : tr("已复制为表格");
    showOcrBubble(QStringLiteral("copiedTable"), result.tableText, detail);
}

// ---- the bubble ----

void CaptureOcrShell::showOcrBubble(const QString& phase, const QString& words, const QString& detail)
{
    app_.loadFonts();
    const int seconds = app_.settings().options.ocrBubbleSeconds;
    // The bubble window is built on first use and again if it was destroyed; after that the
    // properties and the present call below refresh it.
    if (!bubble_) {
        bubbleFrame_ = std::make_unique<WindowFrame>(false);
        QQuickWindow* window = createModuleWindow(app_.engine(), QStringLiteral("OcrBubble"),
            {{QStringLiteral("frame"), QVariant::fromValue(bubbleFrame_.get())},
                {QStringLiteral("host"), QVariant::fromValue(static_cast<QObject*>(this))},
                {QStringLiteral("hideSeconds"), seconds}},
            "Screen capture: no OCR card:");
        if (!window) {
            bubbleFrame_.reset();
            // Without a window the result goes into a notification. The "reading" phase is
            // skipped, because its result will come through here as well.
            if (phase != u"reading") {
                const bool copied = phase == u"copied" || phase == u"copiedTable" || phase == u"copiedFallback";
                app_.notify(tr("识别文字"), copied ? tr("已复制识别的文字") : tr("图片里没有找到文字。"));
            }
            return;
        }
        app_.prepareWindow(window, true, {});
        bubbleFrame_->attach(window);
        // Keeps the focus in the program the user is working in while the bubble appears.
        bubbleFrame_->setNoActivate(true);
        bubble_ = window;
        // An older watch may be left from a window that is gone, so it is replaced together with
        // the window.
        delete watch_;
        watch_ = new OcrBubbleWatch(this);
        connect(watch_, &OcrBubbleWatch::outsideActivated, this, &CaptureOcrShell::dismissOcrBubble);
        connect(window, SIGNAL(dismissOnOutsideChanged()), this, SLOT(syncBubbleWatch()));
        auto moved = [this] {
            // Position changes made by placeBubble are masked by bubblePlacing_, so what is left
            // counts as a move by the user, and from then on resizing no longer places the bubble.
            if (!bubblePlacing_ && bubble_ && bubble_->isVisible())
                bubbleMoved_ = true;
        };
        connect(window, &QWindow::xChanged, this, moved);
        connect(window, &QWindow::yChanged, this, moved);
        auto resized = [this] {
            if (bubble_ && bubble_->isVisible() && !bubbleMoved_)
                placeBubble();
        };
        connect(window, &QWindow::widthChanged, this, resized);
        connect(window, &QWindow::heightChanged, this, resized);
        connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                bubblePicture_ = QImage();
        });
    }
    bubble_->setProperty("hideSeconds", seconds);
    // A new read starts beside its own area again, while the result of that read stays where the
    // user dragged the bubble.
    if (!bubble_->isVisible() || phase == u"reading")
        bubbleMoved_ = false;
    // Comes before the placing, since the words decide the size. The arguments go as QVariant, the
    // type QML functions take.
    QMetaObject::invokeMethod(
        bubble_, "present", Q_ARG(QVariant, phase), Q_ARG(QVariant, words), Q_ARG(QVariant, detail));
    if (!bubbleMoved_)
        placeBubble();
    bubble_->show();
    bubble_->raise();
    syncBubbleWatch();
}

void CaptureOcrShell::placeBubble()
{
    if (!bubble_)
        return;
    // The position signals arrive during the call in between, so the flag must surround it
    // exactly.
    bubblePlacing_ = true;
    placeWindowBeside(bubble_, bubbleRect_);
    bubblePlacing_ = false;
}

void CaptureOcrShell::syncBubbleWatch()
{
    if (!watch_)
        return;
    // The watch follows the window's own property, so it is set again both when that property
    // changes and after each showing.
    if (bubble_ && bubble_->property("dismissOnOutside").toBool())
        watch_->watch(bubble_);
    else
        watch_->stop();
}

// Returns whether a visible bubble was dismissed. The state is cleared in any case, so a hidden
// bubble leaves no picture behind.
bool CaptureOcrShell::dismissOcrBubble()
{
    if (watch_)
        watch_->stop();
    bubbleMoved_ = false;
    bubblePicture_ = QImage();
    if (!bubble_ || !bubble_->isVisible())
        return false;
    QMetaObject::invokeMethod(bubble_, "dismiss");
    return true;
}

void CaptureOcrShell::editOcrText(const QString& words)
{
    // The picture is preferred, because it can be read again in full. Taking it out first leaves
    // none behind in the bubble.
    if (!bubblePicture_.isNull() && CaptureOcr::recognitionAvailable()) {
        const QImage picture = std::exchange(bubblePicture_, QImage());
        showOcrPanel(picture, bubbleScale_, bubbleRect_, nullptr, false, QString());
    } else if (!words.isEmpty()) {
        // The window opens with an empty picture, and showText must follow, or the empty reading
        // would be what it shows. With neither picture nor words nothing happens.
        showOcrPanel(QImage(), 1.0, bubbleRect_, nullptr, false, QString());
        captureOcr().showText(words);
    }
}

// ---- the capture's hooks ----

void CaptureOcrShell::fillCallbacks(capture::Capture::Callbacks& c)
{
    // A new capture puts away the bubble of the last quick read.
    c.captureStarting = [this, starting = std::move(c.captureStarting)] {
        dismissOcrBubble();
        if (starting)
            starting();
    };
    c.readText = [this](const QImage& picture, double dpr, const QRect& area) {
        showOcrPanel(picture, dpr, area, nullptr, false, QString());
    };
    c.quickText = [this](const QImage& picture, double dpr, const QRect& area) { readScreenText(picture, dpr, area); };
    c.readTextThen
        = [this](const QImage& picture, double dpr, const QRect& area, capture::CaptureSession::Action then) {
              switch (then) {
              case capture::CaptureSession::OcrCopy:
                  readScreenText(picture, dpr, area);
                  break;
              case capture::CaptureSession::OcrSearch:
                  captureOcrThen(picture, dpr, area, OcrThen::Search);
                  break;
              case capture::CaptureSession::OcrWeb:
                  captureOcrThen(picture, dpr, area, OcrThen::Web);
                  break;
              case capture::CaptureSession::OcrTable:
                  readScreenTable(picture, dpr, area);
                  break;
              case capture::CaptureSession::OcrTranslate:
                  // Pinned where it was and translated in place; else in the panel.
                  if (CaptureOcr::recognitionAvailable()) {
                      // A null pin ends up in the window below, the same way as missing
                      // recognition, with translation asked for in both cases.
                      if (capture::PinWindow* pin = app_.pins().pin(picture, area.topLeft(), true, QByteArray())) {
                          translatePin(pin, true);
                          break;
                      }
                  }
                  showOcrPanel(picture, dpr, area, nullptr, true, QString());
                  break;
              default:
                  showOcrPanel(picture, dpr, area, nullptr, false, QString());
                  break;
              }
          };
    c.showCodes = [this](const QList<QString>& texts, const QRect& area) {
        // This local list needs to live just as long as the call below, which uses the pointer at
        // once and does not store it.
        const QStringList codes(texts);
        showOcrPanel(QImage(), 1.0, area, &codes, false, QString());
    };
}

} // namespace qx::captureplugin
