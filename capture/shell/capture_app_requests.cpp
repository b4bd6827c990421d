// The host's requests and notifications, the launcher items and the tray menu.
#include "capture/shell/capture_app.h"

#include "capture/pins/pin_manager.h"
#include "capture/presenter/presenter_host.h"
#include "capture/screen/capture.h"
#include "capture/shell/launcher_items.h"
#include "capture/shell/module_component.h"
#include "capture/shell/protocol.h"
#include "capture/shell/tray_menu.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

namespace qx::captureplugin {

namespace {

// Loads each self-test component through moduleComponent and makes one launcher item of the
// outcome. The title starts with "ok" or "FAIL", and the subtitle holds the Qt version in use or
// the trimmed error text. Every item carries "valid" false, whatever the result.
QJsonArray selfTestItems(QQmlEngine& engine)
{
    QJsonArray items;
    for (const QString& name : selfTestComponents()) {
        const auto component = moduleComponent(engine, name);
        const QString error = component->isError() ? component->errorString().trimmed() : QString();
        items.append(QJsonObject{{QStringLiteral("id"), name},
            {QStringLiteral("title"), (error.isEmpty() ? QStringLiteral("ok  ") : QStringLiteral("FAIL  ")) + name},
            {QStringLiteral("subtitle"),
                error.isEmpty() ? QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())) : error},
            {QStringLiteral("valid"), false}});
    }
    return items;
}

// Launcher actions of parts this build does not have; they do nothing.
bool knownFeatureAction(const QString& id)
{
    // Keeps an id whose feature is switched off from reaching the fallback of runLauncherAction.
    // Were "record" missing here, choosing it with features_.recording false would toggle an
    // ordinary capture. A new feature id in that chain needs an entry here too; pin group ids are
    // matched by prefix.
    static const QStringList ids{QStringLiteral("last"), QStringLiteral("present"), QStringLiteral("ocr"),
        QStringLiteral("ocrTable"), QStringLiteral("translate"), QStringLiteral("capturePin"), QStringLiteral("long"),
        QStringLiteral("record")};
    return ids.contains(id) || id.startsWith(QLatin1String("pinGroup"));
}

} // namespace

// Read afresh for each launcher query and tray menu. Pins, presenter and capture may each be null,
// and then their fields keep the defaults of FeatureState, so callers need no null checks of their
// own.
FeatureState CaptureApp::featureState() const
{
    FeatureState state;
    if (pins_) {
        state.pinManager = true;
        state.openPins = int(pins_->pins().size());
        state.pinsHidden = pins_->allHidden();
        state.allTopmost = pins_->allTopmost();
        state.anyClickThrough = pins_->hasClickThroughPin();
    }
    state.presenterOpen = presenter_ && presenter_->presenter().mode() != capture::Presenter::Mode::Closed;
    state.draft = capture_ && capture_->hasDraft();
    return state;
}

// Each request gets one answer under its id. All branches send it before returning except the
// "hang" picture action, which hands the id to a callback; a new branch must answer as well.
void CaptureApp::handleRequest(const QJsonValue& id, const QString& method, const QJsonObject& params)
{
    if (method == u"query") {
        const QString text = params.value(QLatin1String("text")).toString().trimmed();
        if (text == u"__selftest") {
            loadFonts();
            protocol_.respond(id, QJsonObject{{QStringLiteral("items"), selfTestItems(*engine_)}});
            return;
        }
        LauncherState state{settings_.options, features_, featureState(), currentPinGroups(), pinsPerGroup()};
        protocol_.respond(id,
            QJsonObject{{QStringLiteral("items"),
                launcherItems(text, params.value(QLatin1String("trigger")).toString(), state)}});
    } else if (method == u"action") {
        const QString item = params.value(QLatin1String("item")).toObject().value(QLatin1String("id")).toString();
        // The answer goes out first and tells the host to hide; the action itself runs 200 ms
        // later, so its outcome is not part of the answer.
        protocol_.respond(id,
            QJsonObject{{QStringLiteral("effects"),
                QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("hide")}}}}});
        after200ms([this, item] { runLauncherAction(item); });
    } else if (method == u"trayMenu") {
        protocol_.respond(id, QJsonObject{{QStringLiteral("items"), trayMenuItems()}});
    } else if (method == u"picture") {
        // The answer mirrors the action word, except that "hung" tells whether the picture hangs.
        const QString action = params.value(QLatin1String("action")).toString();
        if (action == u"pin" && features_.pins) {
            // The last argument of pinFromRequest is true only for a picture that is neither a
            // screenshot nor from a clip. With clipId 0 and screenshot false it is true; with
            // clipId 7 it is false. A missing clipId reads as 0.
            const bool screenshot = params.value(QLatin1String("screenshot")).toBool();
            const bool fromClip = params.value(QLatin1String("clipId")).toInteger() > 0;
            pinFromRequest(params.value(QLatin1String("file")).toString(), screenshot,
                params.value(QLatin1String("slot")).toInt(), !fromClip && !screenshot);
        } else if (action == u"pinText" && features_.pins) {
            // Cuts the text to 262144 UTF-16 units before use, so the pin and the history entry
            // below hold the same shortened text.
            const QString text = params.value(QLatin1String("text")).toString().left(262144);
            // A null pin means nothing was pinned, so no history entry is made. Both positions
            // start from the pin's kept position.
            if (capture::PinWindow* pin = pinText(text)) {
                capture::PinHistory::Entry entry;
                entry.version = 1;
                entry.picture = pin->picture();
                entry.position = pin->keptPosition();
                entry.position2 = pin->keptPosition();
                entry.flags[0] = true;
                entry.text = text;
                takeCapturedShot(std::move(entry), pin);
            }
        } else if (action == u"hang") {
            // Answered once the picture hangs, or could not be hung.
            hangFile(
                params.value(QLatin1String("file")).toString(), [guard = QPointer<CaptureApp>(this), id](bool hung) {
                    // The callback may run after the app object is gone, so it goes through the
                    // guarded pointer. It keeps its own copy of the id because handleRequest has
                    // long returned by then.
                    if (guard)
                        guard->protocol_.respond(id,
                            QJsonObject{{QStringLiteral("pinned"), false}, {QStringLiteral("hung"), hung},
                                {QStringLiteral("editing"), false}});
                });
            return;
        }
        // Reached by every picture action but "hang", unknown words included. The answer is sent
        // before editRequest runs, so the host does not wait for the edit; "pin" and "pinText" are
        // passed on to it as well.
        protocol_.respond(id,
            QJsonObject{{QStringLiteral("pinned"), action == u"pinText"}, {QStringLiteral("hung"), false},
                {QStringLiteral("editing"), action == u"editFor"}});
        editRequest(action, params);
    } else if (method == u"showSettings") {
        showSettings();
        protocol_.respond(id, QJsonObject());
    } else if (method == u"shutdown") {
        // The order matters: the answer is handed over before shutdown() runs, and the zero timer
        // lets this handler return to the event loop before the loop is told to exit. The timer
        // hangs on qApp, not on this object.
        protocol_.respond(id, QJsonObject());
        shutdown();
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    } else {
        // -32601 is the JSON-RPC code for a method that is not found.
        protocol_.respondError(id, -32601, QStringLiteral("Unknown method: ") + method);
    }
}

// Notifications carry no id and get no answer; an unknown method or state is dropped silently.
void CaptureApp::handleNotification(const QString& method, const QJsonObject& params)
{
    if (method == u"hotkey") {
        handleHostHotkey(params);
    } else if (method == u"menu") {
        runMenuAction(params.value(QLatin1String("id")).toString());
    } else if (method == u"appearance") {
        appearance(params);
    } else if (method == u"clipboard-write") {
        const QString state = params.value(QLatin1String("state")).toString();
        if (state == u"started") {
            spentClipboard_ = 0;
            // The start time doubles as a tag for the timer below, which ends the write if "done"
            // does not come within 2500 ms. With starts at 1000 and 2000, the first timer fires at
            // 3500, finds since at 2000 and leaves the write active; the second ends it at 4500.
            const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
            hostClipboardWrite_->since = now;
            hostClipboardWrite_->active = true;
            QTimer::singleShot(2500, this, [write = hostClipboardWrite_, now] {
                if (write->since == now)
                    write->active = false;
            });
        } else if (state == u"done") {
            hostClipboardWrite_->active = false;
        }
    }
}

// A click on the toast can reveal one path and open another, with reveal placed first in the list.
// An empty path adds no effect, and with both empty the "click" key is left out altogether.
void CaptureApp::notify(const QString& title, const QString& text, const QString& openPath, const QString& revealPath)
{
    QJsonObject params{
        {QStringLiteral("toast"), true}, {QStringLiteral("title"), title}, {QStringLiteral("text"), text}};
    QJsonArray click;
    if (!revealPath.isEmpty())
        click.append(
            QJsonObject{{QStringLiteral("type"), QStringLiteral("reveal")}, {QStringLiteral("path"), revealPath}});
    if (!openPath.isEmpty())
        click.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("open")}, {QStringLiteral("path"), openPath}});
    if (!click.isEmpty())
        params.insert(QStringLiteral("click"), click);
    protocol_.notify(QStringLiteral("quillet/notify"), params);
}

void CaptureApp::showLauncher(const QString& text, bool webSearch)
{
    // Blank text is dropped, but other text is sent on untrimmed.
    if (text.trimmed().isEmpty())
        return;
    protocol_.tool(
        webSearch ? QStringLiteral("web_search") : QStringLiteral("show_launcher"), {{QStringLiteral("text"), text}});
}

void CaptureApp::after200ms(std::function<void()> action)
{
    // With this as the timer's context, the action is dropped if the app object is destroyed
    // first, which is why callers may capture this directly. Parts such as capture_ still have to
    // be checked when the action runs.
    QTimer::singleShot(200, this, std::move(action));
}

void CaptureApp::runLauncherAction(const QString& id)
{
    // The actions above the capture_ check work without a capture object; those below it all use
    // one.
    if (id == u"settings") {
        showSettings();
        return;
    }
    // A true result means the id was a pin group action and is finished; otherwise the checks go
    // on.
    if (features_.pins && runPinGroupAction(id))
        return;
    if (id == u"last" && features_.pins) {
        pinCurrentImage();
        return;
    }
    if (id == u"present" && features_.presenter) {
        togglePresenter();
        return;
    }
    if (!capture_)
        return;
    // An id with its feature off fails its own test and ends at the last branch without effect. An
    // id that no branch knows acts like "start".
    if (id == u"delay")
        capture_->startDelayed(settings_.options.delaySeconds);
    else if (id == u"captureCopy")
        capture_->captureCopy();
    else if (id == u"capturePin" && features_.pins)
        capture_->capturePin();
    else if (id == u"captureWindow")
        capture_->captureNow(1, settings_.options.windowAction);
    else if (id == u"captureScreen")
        capture_->captureNow(2, settings_.options.screenAction);
    else if ((id == u"ocr" || id == u"ocrTable" || id == u"translate") && features_.recognition)
        capture_->recognize(id == u"ocr" ? 0 : id == u"ocrTable" ? 2 : 1);
    else if (id == u"long" && features_.longCapture)
        capture_->longScreenshot();
    else if (id == u"record" && features_.recording)
        capture_->record();
    else if (id == u"start" || !knownFeatureAction(id))
        capture_->toggle();
}

QJsonArray CaptureApp::trayMenuItems() const
{
    TrayState state{
        settings_.options, features_, featureState(), capture_ != nullptr, currentPinGroups(), pinsPerGroup()};
    // The qualified name is needed: inside this member, a plain trayMenuItems would find the
    // member itself and not the free function.
    return qx::captureplugin::trayMenuItems(state);
}

// Unlike the launcher, an unmatched id does not toggle a capture. It goes to runPinMenuAction when
// pins are on, as does "record" with recording off; otherwise nothing happens.
void CaptureApp::runMenuAction(const QString& id)
{
    // Delays a Capture method that takes no arguments. capture_ is tested when the timer fires,
    // not when the item is chosen; methods with arguments need their own lambda, as below.
    const auto onCapture = [this](void (capture::Capture::*operation)()) {
        after200ms([this, operation] {
            if (capture_)
                (capture_.get()->*operation)();
        });
    };
    if (id == u"capture") {
        onCapture(&capture::Capture::toggle);
    } else if (id == u"captureCopy") {
        onCapture(&capture::Capture::captureCopy);
    } else if (id == u"capturePin" && features_.pins) {
        onCapture(&capture::Capture::capturePin);
    } else if (id == u"captureWindow" || id == u"captureScreen") {
        const int target = id == u"captureWindow" ? 1 : 2;
        // The window or screen action is read from the settings when the timer fires, so a change
        // within the 200 ms counts.
        after200ms([this, target] {
            if (capture_)
                capture_->captureNow(
                    target, target == 1 ? settings_.options.windowAction : settings_.options.screenAction);
        });
    } else if (id == u"long" && features_.longCapture) {
        onCapture(&capture::Capture::longScreenshot);
    } else if (id == u"record" && features_.recording) {
        onCapture(&capture::Capture::record);
    } else if ((id == u"ocr" || id == u"ocrTable" || id == u"translate") && features_.recognition) {
        const int kind = id == u"ocr" ? 0 : id == u"ocrTable" ? 2 : 1;
        after200ms([this, kind] {
            if (capture_)
                capture_->recognize(kind);
        });
    } else if (id == u"delay3" || id == u"delay5" || id == u"delay10") {
        // Skips the five letters of "delay", so "delay10" gives 10. The lambda carries the number
        // itself and does not read it back from the settings.
        const int seconds = id.mid(5).toInt();
        settings_.setCaptureDelay(seconds);
        after200ms([this, seconds] {
            if (capture_)
                capture_->startDelayed(seconds);
        });
    } else if (id == u"present" && features_.presenter) {
        after200ms([this] { togglePresenter(); });
    } else if (id == u"line") {
        toggleLineLater();
    } else if (id == u"settings") {
        showSettings();
    } else if (features_.pins) {
        runPinMenuAction(id);
    }
}

} // namespace qx::captureplugin
