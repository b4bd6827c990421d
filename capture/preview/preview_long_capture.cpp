#include "capture/preview/preview_long_capture.h"

#include "capture/longcapture/long_capture.h"
#include "capture/longcapture/long_capture_frames.h"
#include "capture/longcapture/scroll_stitcher.h"
#include "capture/pins/pin_manager.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_window.h"
#include "capture/recording/edge_windows.h"
#include "capture/screen/capture_geometry.h"
#include "capture/screen/capture_save.h"
#include "capture/screen/grabber.h"
#include "capture/screen/long_capture_stream.h"
#include "capture/uikit/window_functions.h"
#include "qx/platform/grab.h"
#include "qx/platform/screen.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtCore/QTranslator>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPointingDevice>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace qx::captureplugin::preview {

namespace {

using capture::LongCapture;

constexpr int pageRows = 2880;

const QByteArray fixtureQml = R"(import QtQuick
import QtQuick.Window
Window {
    id: fixture
    required property int viewport
    required property url headerSource
    required property url bodySource
    required property url footerSource
    required property bool sideways
    required property bool wheelTurns
    property real scrollY: 0
    readonly property int farthest: 2880 - (sideways ? 360 : viewport)
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    function scrollTo(y) {
        scrollY = Math.round(Math.max(0, Math.min(farthest, y)) * dpr) / dpr
    }
    width: 1060
    height: 720
    x: 80
    y: 60
    title: "Quillet long capture test"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "#f8f9fb"
    Text {
        x: 20
        y: 16
        text: "长截图验证 · 在下方区域滚动，Enter 完成"
        color: "#1c293a"
    }
    Item {
        objectName: "longCaptureRegion"
        x: 20
        y: 48
        width: fixture.sideways ? 440 : 600
        height: fixture.sideways ? 600 : fixture.viewport + 80
        Image {
            width: fixture.sideways ? 40 : 600
            height: fixture.sideways ? 600 : 40
            source: fixture.headerSource
            sourceSize.width: width * fixture.dpr
            smooth: false
        }
        Flickable {
            id: view
            x: fixture.sideways ? 40 : 0
            y: fixture.sideways ? 0 : 40
            width: fixture.sideways ? 360 : 600
            height: fixture.sideways ? 600 : fixture.viewport
            contentWidth: fixture.sideways ? 2880 : 600
            contentHeight: fixture.sideways ? 600 : 2880
            contentX: fixture.sideways ? fixture.scrollY : 0
            contentY: fixture.sideways ? 0 : fixture.scrollY
            interactive: false
            clip: true
            Image {
                width: fixture.sideways ? 2880 : 600
                height: fixture.sideways ? 600 : 2880
                source: fixture.bodySource
                sourceSize.width: width * fixture.dpr
                smooth: false
            }
            WheelHandler {
                enabled: !fixture.sideways || fixture.wheelTurns
                orientation: Qt.Vertical
                onWheel: event => {
                    fixture.scrollTo(fixture.scrollY - event.angleDelta.y / 120 * 72)
                    event.accepted = true
                }
            }
            WheelHandler {
                enabled: fixture.sideways
                orientation: Qt.Horizontal
                onWheel: event => {
                    fixture.scrollTo(fixture.scrollY - event.angleDelta.x / 120 * 72)
                    event.accepted = true
                }
            }
        }
        Image {
            x: fixture.sideways ? 400 : 0
            y: fixture.sideways ? 0 : fixture.viewport + 40
            width: fixture.sideways ? 40 : 600
            height: fixture.sideways ? 600 : 40
            source: fixture.footerSource
            sourceSize.width: width * fixture.dpr
            smooth: false
        }
    }
}
)";

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

struct Run {
    QStringList arguments;
    int failures = 0;
    QDir out;
    double s = 1.0;
    bool fillTall = false;
    bool sideways = false;
    int viewport = 360;
    int W = 600;
    int startScroll = 0;
    int lowest = 0;
    int highest = 0;
    QRect region;
    bool exported = false;
    bool copied = false;
    bool editorOpened = false;
    bool saved = false;
    QImage result;
    QImage header, body, footer; // upright

    bool has(const char* flag) const { return arguments.contains(QLatin1String(flag)); }
    void fail(const QString& text)
    {
        ++failures;
        qWarning().noquote() << QStringLiteral("long capture: ") + text;
    }
    void check(bool ok, const QString& text)
    {
        if (!ok)
            fail(text);
    }
    QImage solidPicture(double height, const QColor& colour) const
    {
        QImage picture(W, rounded(height * s), QImage::Format_RGB32);
        picture.fill(colour);
        return picture;
    }
    QImage orientPicture(const QImage& picture) const
    {
        return sideways ? capture::transposeImage(picture) : picture.copy();
    }
};

QFont pageFont(double s, int weight)
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(rounded(16 * s));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

void makePictures(Run& r)
{
    const double s = r.s;
    r.header = r.solidPicture(40, QColor(QStringLiteral("#e7edf5")));
    {
        QPainter p(&r.header);
        p.setFont(pageFont(s, 600));
        p.drawText(QPointF(16 * s, 26 * s), QStringLiteral("Quillet · scrolling capture verification"));
    }
    r.body = r.solidPicture(pageRows, Qt::white);
    {
        QPainter p(&r.body);
        p.setFont(pageFont(s, QFont::Normal));
        for (int i = 0; i < 80; ++i) {
            p.fillRect(QRect(0, rounded(36 * i * s), r.W, rounded(36 * s)),
                i % 2 ? QColor(QStringLiteral("#f4f7fb")) : QColor(Qt::white));
            p.setPen(QColor(QStringLiteral("#1c293a")));
            p.drawText(QPointF(16 * s, (36 * i + 24) * s),
                QStringLiteral("%1  中文滚动验证 · item %2 · %3")
                    .arg(i + 1, 3, 10, QLatin1Char('0'))
                    .arg(11 + 37 * i)
                    .arg(i * i + 17));
            p.fillRect(QRect(rounded((450 + 13 * (i % 7)) * s), rounded(36 * i * s) + rounded(9 * s), rounded(24 * s),
                           rounded(18 * s)),
                QColor::fromHsv((31 * i) % 360, 130, 170, 255));
        }
    }
    r.footer = r.solidPicture(40, QColor(QStringLiteral("#dae2ec")));
    {
        QPainter p(&r.footer);
        p.fillRect(QRect(rounded(16 * s), rounded(14 * s), rounded(200 * s), rounded(4 * s)),
            QColor(QStringLiteral("#8392a5")));
    }
    const struct {
        const QImage& picture;
        const char* name;
    } files[] = {{r.header, "header"}, {r.body, "body"}, {r.footer, "footer"}};
    for (const auto& f : files) {
        const QString name = QLatin1String(f.name);
        if (!savePicture(r.orientPicture(f.picture), r.out.filePath(name + QStringLiteral(".png"))))
            r.fail(QStringLiteral("save ") + name);
    }
}

// The top-level window whose property "capture" holds the long capture.
QQuickWindow* findPanel()
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (qobject_cast<LongCapture*>(w->property("capture").value<QObject*>()))
            return qobject_cast<QQuickWindow*>(w);
    }
    return nullptr;
}

QQuickItem* findBelow(QQuickWindow* window, const QString& name)
{
    return window ? findItem(window->contentItem(), name) : nullptr;
}

// A press and a release at the item's centre, sent at once to the panel.
void clickAction(Run& r, QQuickWindow* panel, const QString& name)
{
    QQuickItem* item = findBelow(panel, name);
    if (!item) {
        r.fail(QStringLiteral("missing action button"));
        return;
    }
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF point(std::clamp<double>(std::round(centre.x()), INT_MIN, INT_MAX),
        std::clamp<double>(std::round(centre.y()), INT_MIN, INT_MAX));
    const QPointF global = panel->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
        QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(panel, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
        QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(panel, &release);
}

QRect monitorHolding(const QRect& region)
{
    const auto list = platform::screen::monitors();
    const int index = platform::screen::monitorAt(
        list, region.center().x(), region.center().y(), platform::screen::Fallback::Nearest);
    if (index < 0)
        return {};
    const auto& m = list[std::size_t(index)].rect;
    return QRect(m.x, m.y, m.width, m.height);
}

bool capturing(const LongCapture& lc)
{
    return lc.isRunning();
}

// A window's rectangle in physical screen pixels.
QRect physicalFrame(const QWindow* window)
{
    const double dpr = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
    const QRect frame = window->frameGeometry();
    return QRect(rounded(frame.x() * dpr), rounded(frame.y() * dpr), rounded(frame.width() * dpr),
        rounded(frame.height() * dpr));
}

// The panel's sub-checks right after it was found.
void checkPanel(Run& r, LongCapture& lc, QQuickWindow* panel, QSize* strip)
{
    r.check(!lc.autoScroll(), QStringLiteral("manual scrolling must be the default"));
    for (int i = 0; i < 100 && !panel->isVisible(); ++i)
        idleFor(10);
    r.check(panel->isVisible(), QStringLiteral("the panel must show once the first frame is in"));
    idleFor(200);
    if (r.fillTall) {
        const QRect rect = physicalFrame(panel);
        qInfo().noquote() << QStringLiteral("long capture: panel at %1,%2 %3x%4; region %5,%6 %7x%8")
                                 .arg(rect.x())
                                 .arg(rect.y())
                                 .arg(rect.width())
                                 .arg(rect.height())
                                 .arg(r.region.x())
                                 .arg(r.region.y())
                                 .arg(r.region.width())
                                 .arg(r.region.height());
        r.check(r.region.contains(rect.topLeft()) && rect.bottom() < r.region.top() + r.region.height() / 4,
            QStringLiteral("a panel inside the region must stand at its top"));
    }
    r.check(!lc.horizontal(), QStringLiteral("up and down must be the default"));
    *strip = panel->size();
    for (const char* name : {"longCaptureDirection", "longCaptureSpeed", "longCapturePin", "longCaptureSave",
             "longCaptureDone", "longCaptureCancel", "longCaptureCopy"}) {
        QQuickItem* button = findBelow(panel, QLatin1String(name));
        r.check(button && button->isVisible() && button->isEnabled(),
            QStringLiteral("output and mode buttons must remain visible during capture"));
    }
    if (!r.has("--interactive")) {
        const LongCapture::Speed speed = lc.autoScrollSpeed();
        lc.cycleAutoScrollSpeed();
        idleFor(30);
        r.check(lc.autoScrollSpeed() != speed, QStringLiteral("speed button must cycle speed modes"));
        r.check(panel->size() == *strip, QStringLiteral("speed changes must not resize the action strip"));
        lc.setAutoScrollSpeed(speed);
        idleFor(30);
    }
    r.check(lc.previewWindow() != nullptr, QStringLiteral("preview must have its own window"));
}

// The direction button, pressed the way the check presses every button.
void turnSideways(Run& r, const LongCapture& lc, QQuickWindow* panel)
{
    idleFor(400);
    QQuickItem* button = findBelow(panel, QStringLiteral("longCaptureDirection"));
    r.check(button && button->isVisible(), QStringLiteral("the direction button must be shown"));
    if (button) {
        clickAction(r, panel, QStringLiteral("longCaptureDirection"));
        idleFor(300);
    }
    r.check(lc.horizontal(), QStringLiteral("the direction button must turn it sideways"));
}

// The scroll values of the scripted run; the default run's last value is left out.
std::vector<int> scriptedSequence(const Run& r)
{
    std::vector<int> values;
    if (r.has("--up")) {
        for (int y = r.startScroll - 120; y >= 0; y -= 120)
            values.push_back(y);
    } else if (r.has("--both")) {
        values = {600, 480, 600, 720, 840, 960, 1080, 960, 840, 720, 600, 480, 360, 240, 120, 0};
    } else {
        for (int y = 120; y <= 1440; y += 120)
            values.push_back(y);
    }
    return values;
}

void scrollFixture(Run& r, QQuickWindow* fixture, int y, int ms)
{
    fixture->setProperty("scrollY", y);
    r.lowest = std::min(r.lowest, y);
    r.highest = std::max(r.highest, y);
    idleFor(ms);
}

// The strips and the panel are native windows of their own. A strip that
// the monitor's border pushes onto the region is not drawn here (X11 cannot
// leave it out of the frames), so it is not counted.
void checkOwnWindows(Run& r, const LongCapture& lc)
{
    const int whole = rounded(r.s);
    const capture::EdgeStrips strips
        = capture::edgeRects(r.region, monitorHolding(r.region), whole < 2 ? 2 : whole + 1);
    int wanted = 1;
    for (const QRect& strip : {strips.top, strips.bottom, strips.left, strips.right})
        wanted += !strip.isEmpty() && !strip.intersects(r.region) ? 1 : 0;
    int count = 0;
    if (const capture::recording::EdgeWindows* edges = lc.edges()) {
        for (const auto& w : edges->windows()) {
            const auto facts = w ? platform::windowFacts(w->nativeId()) : std::nullopt;
            count += facts && facts->mapped ? 1 : 0;
        }
    }
    for (QQuickWindow* w : {lc.panel(), lc.previewWindow()})
        count += w && w->isVisible() ? 1 : 0;
    r.check(count >= wanted, QStringLiteral("selection border and controls must be visible native windows"));
}

void saveWindowShots(Run& r, const LongCapture& lc)
{
    if (QQuickWindow* panel = lc.panel())
        savePicture(panel->grabWindow(), r.out.filePath(QStringLiteral("panel.png")));
    if (QQuickWindow* preview = lc.previewWindow(); preview && preview->isVisible())
        savePicture(preview->grabWindow(), r.out.filePath(QStringLiteral("preview.png")));
}

int maximumChannelDifference(const QImage& result, const QImage& expected)
{
    if (result.size() != expected.size())
        return 255;
    const QImage a = result.convertToFormat(QImage::Format_RGB32);
    const QImage b = expected.convertToFormat(QImage::Format_RGB32);
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            most = std::max({most, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
        }
    }
    return most;
}

int compareWithPage(Run& r, const LongCapture& lc)
{
    const int F = rounded((r.highest + r.viewport - r.lowest) * r.s);
    QImage expected(r.W, r.header.height() + F + r.footer.height(), QImage::Format_RGB32);
    {
        QPainter p(&expected);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, r.header);
        p.drawImage(QPoint(0, r.header.height()), r.body, QRect(0, rounded(r.lowest * r.s), r.W, F));
        p.drawImage(0, r.header.height() + F, r.footer);
    }
    if (r.sideways) {
        expected = capture::transposeImage(expected);
        r.check(lc.horizontal(), QStringLiteral("the capture must have gone sideways (the button, or seen)"));
    }
    savePicture(expected, r.out.filePath(QStringLiteral("expected.png")));
    savePicture(r.result, r.out.filePath(QStringLiteral("result.png")));
    const int difference = maximumChannelDifference(r.result, expected);
    r.check(difference < 2,
        QStringLiteral("WGC output must match the page geometry and both fixed bars within one colour level"));
    qInfo().noquote() << QStringLiteral("long capture: maximum channel difference %1").arg(difference);
    qInfo().noquote() << QStringLiteral("long capture: %1 x %2, expected %3 x %4, %5 failures")
                             .arg(r.result.width())
                             .arg(r.result.height())
                             .arg(expected.width())
                             .arg(expected.height())
                             .arg(r.failures);
    return r.failures;
}

struct Controller {
    std::unique_ptr<capture::Grabber> grabber = std::make_unique<capture::Grabber>();
    std::unique_ptr<capture::PinManager> pins = std::make_unique<capture::PinManager>(capture::PinManager::Callbacks{});
    std::jthread saver;
    QObject context;
    std::unique_ptr<LongCapture> longCapture;

    // The long capture with the check's own hand-over: it plays the screen
    // capture's part for each output.
    Controller(QQmlEngine& engine, Run& r)
    {
        LongCapture::Callbacks callbacks;
        callbacks.deliver = [this, &r](const QImage& picture, LongCapture::Output output, QPoint topLeft) {
            r.result = picture;
            r.exported = true;
            switch (output) {
            case LongCapture::Output::Edit:
                r.editorOpened = true;
                break;
            case LongCapture::Output::Copy:
                r.copied = true;
                break;
            case LongCapture::Output::Save:
                capture::saveImage(
                    saver, &context, picture, QString(),
                    [&r](const QString&, const QString& error) {
                        r.check(error.isEmpty(), QStringLiteral("save exported image"));
                        r.saved = true;
                    },
                    r.out.absolutePath(), nullptr);
                break;
            case LongCapture::Output::Pin:
                pins->pin(picture, topLeft, true, {});
                break;
            }
        };
        callbacks.copyText = [&r](const QString& text) {
            QFile file(r.out.filePath(QStringLiteral("diagnostics.txt")));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(text.toUtf8());
        };
        capture::Grabber* source = grabber.get();
        longCapture = std::make_unique<LongCapture>(&engine, capture::longCaptureFrames([source](const QRect& region) {
            return capture::longCaptureStream(*source, region);
        }),
            std::move(callbacks));
    }
    ~Controller()
    {
        longCapture.reset();
        pins->closeAll();
        // A closed pin's window goes in a queued call: run it while the
        // application can still end the window's timers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
};

QQuickWindow* waitForPanel()
{
    for (int i = 0; i < 300; ++i) {
        idleFor(10);
        if (QQuickWindow* panel = findPanel())
            return panel;
    }
    return nullptr;
}

void releaseWait(Run& r, const LongCapture& lc)
{
    for (int i = 0; i < 500 && capturing(lc); ++i)
        idleFor(10);
    r.check(!capturing(lc), QStringLiteral("capture must finish and release its stream"));
    QQuickWindow* panel = lc.panel();
    r.check(
        panel && !panel->isVisible() && lc.preview().isNull(), QStringLiteral("panel and preview must be released"));
    if (QQuickWindow* preview = lc.previewWindow())
        r.check(!preview->isVisible(), QStringLiteral("preview window must close with the controls"));
}

// A hidden preview leaves no edge or shadow on the fixture's plain background.
void checkHiddenPreview(Run& r, const LongCapture& lc, const QQuickWindow& fixture)
{
    const QQuickWindow* preview = lc.previewWindow();
    if (!preview)
        return;
    idleFor(300);
    const int m = rounded(4 * r.s);
    const QRect place = physicalFrame(preview).adjusted(-m, -m, m, m);
    const QPoint origin = fixture.mapToGlobal(QPoint(0, 0)) * r.s;
    const QRect client(origin, QSize(rounded(fixture.width() * r.s), rounded(fixture.height() * r.s)));
    if (!client.contains(place) || place.intersects(r.region.adjusted(-m, -m, m, m))) {
        qInfo().noquote() << "long capture: the preview ended off the fixture's plain background; its place not read";
        return;
    }
    platform::ErrorCode error = platform::error::success;
    const auto grabber = platform::grab::RegionGrabber::open(
        {place.x(), place.y(), place.width(), place.height()}, false, &error, false);
    QImage shot(place.size(), QImage::Format_RGB32);
    if (!grabber || shot.isNull() || shot.bytesPerLine() != place.width() * 4 || !grabber->grab(shot.bits())) {
        r.fail(QStringLiteral("the screen under the hidden preview must be readable"));
        return;
    }
    const QColor background(QStringLiteral("#f8f9fb"));
    int marked = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            const int difference = std::abs(qRed(row[x]) - background.red())
                + std::abs(qGreen(row[x]) - background.green()) + std::abs(qBlue(row[x]) - background.blue());
            marked += difference > 6 ? 1 : 0;
        }
    }
    qInfo().noquote() << QStringLiteral("long capture: %1 px marked where the hidden preview was (%2,%3 %4x%5)")
                             .arg(marked)
                             .arg(place.x())
                             .arg(place.y())
                             .arg(place.width())
                             .arg(place.height());
    r.check(marked == 0, QStringLiteral("the hidden preview must leave no edge or shadow on the screen"));
}

int outputRoutes(Run& r, Controller& controller)
{
    const bool cancel = r.has("--cancel");
    r.check(r.copied == r.has("--copy"), QStringLiteral("copy button must use the copy callback"));
    r.check(r.editorOpened == !(r.has("--copy") || r.has("--save") || r.has("--pin") || cancel),
        QStringLiteral("only Done opens the editor"));
    if (r.has("--save")) {
        for (int i = 0; i < 300 && !r.saved; ++i)
            idleFor(10);
        r.check(r.saved, QStringLiteral("save must complete before the test ends"));
    }
    if (r.has("--pin")) {
        r.check(controller.pins->pins().size() == 1, QStringLiteral("pin action must create one pin"));
        controller.pins->closeAll();
    }
    if (cancel) {
        r.check(!r.exported && r.result.isNull(), QStringLiteral("cancel must not export a picture"));
        qInfo().noquote() << QStringLiteral("long capture: cancelled, %1 failures").arg(r.failures);
        return r.failures;
    }
    r.check(r.exported && !r.result.isNull(), QStringLiteral("capture must export a picture"));
    return -1;
}

QString importPath()
{
    const QString app = qEnvironmentVariable("QX_APP_DIR");
    return app.isEmpty() ? QString() : QDir(app).filePath(QStringLiteral("qml"));
}

int explicitRegion(Run& r)
{
    const QStringList parts = valueAfter(r.arguments, QStringLiteral("--region")).split(QLatin1Char(','));
    QRect region;
    if (parts.size() == 4)
        region = QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    if (region.isEmpty()) {
        qWarning().noquote() << "long capture: --region x,y,w,h";
        return 3;
    }
    QQmlEngine engine;
    if (const QString path = importPath(); !path.isEmpty())
        engine.addImportPath(path);
    Controller controller(engine, r);
    LongCapture& lc = *controller.longCapture;
    const QRect monitor = monitorHolding(region);
    if (monitor.isEmpty() || !monitor.contains(region)) {
        qWarning().noquote() << "long capture: no capture overlay over the region";
        return 3;
    }
    lc.start(region, monitor, QGuiApplication::primaryScreen()->devicePixelRatio());
    if (!waitForPanel()) {
        qWarning().noquote() << "long capture: no long capture panel";
        return 3;
    }
    const bool automatic = r.has("--auto");
    if (automatic)
        lc.setAutoScroll(true);
    QElapsedTimer clock;
    clock.start();
    while (capturing(lc) && clock.elapsed() < (automatic ? 30000 : 60000)) {
        idleFor(10);
        if (clock.elapsed() % 1000 < 12)
            lc.copyDiagnostics();
    }
    lc.copyDiagnostics();
    if (capturing(lc))
        lc.finish();
    for (int i = 0; i < 500 && capturing(lc); ++i)
        idleFor(10);
    for (int i = 0; i < 100 && r.result.isNull(); ++i)
        idleFor(10);
    r.check(!r.result.isNull(), QStringLiteral("capture must export a picture"));
    savePicture(r.result, r.out.filePath(QStringLiteral("result.png")));
    qInfo().noquote() << QStringLiteral("long capture: region %1,%2 %3x%4, result %5 x %6, %7 failures")
                             .arg(region.x())
                             .arg(region.y())
                             .arg(region.width())
                             .arg(region.height())
                             .arg(r.result.width())
                             .arg(r.result.height())
                             .arg(r.failures);
    return r.failures;
}

// The check moves the page itself in fixed steps, then presses one output button.
void scriptedDriver(Run& r, LongCapture& lc, QQuickWindow* panel, QQuickWindow* fixture, QSize strip)
{
    idleFor(100);
    for (int y : scriptedSequence(r))
        scrollFixture(r, fixture, y, 150);
    saveWindowShots(r, lc);
    checkOwnWindows(r, lc);
    r.check(panel->size() == strip, QStringLiteral("status changes must not move or resize the action strip"));
    lc.copyDiagnostics();
    if (r.has("--cancel")) {
        clickAction(r, panel, QStringLiteral("longCaptureCancel"));
    } else {
        if (!r.has("--up") && !r.has("--both"))
            scrollFixture(r, fixture, 1560, 20);
        clickAction(r, panel,
            r.has("--copy")       ? QStringLiteral("longCaptureCopy")
                : r.has("--save") ? QStringLiteral("longCaptureSave")
                : r.has("--pin")  ? QStringLiteral("longCapturePin")
                                  : QStringLiteral("longCaptureDone"));
    }
}

// A person scrolls the page and presses a button of the panel.
void interactiveDriver(Run& r, LongCapture& lc, QQuickWindow* fixture)
{
    QElapsedTimer clock;
    clock.start();
    while (capturing(lc) && clock.elapsed() < 120000) {
        const int y = rounded(fixture->property("scrollY").toDouble());
        r.lowest = std::min(r.lowest, y);
        r.highest = std::max(r.highest, y);
        idleFor(10);
    }
    if (capturing(lc))
        lc.cancel();
}

// The page shown by a second process of this program, for automatic scrolling.
struct FixtureProcess {
    QProcess process;

    bool start(const Run& r)
    {
        QStringList arguments = r.arguments;
        arguments.removeAll(QStringLiteral("--auto"));
        arguments.removeAll(QStringLiteral("--mouse-in"));
        const qsizetype at = arguments.indexOf(QStringLiteral("--preview-long-capture"));
        if (at >= 0 && at + 1 < arguments.size())
            arguments[at + 1] = r.out.filePath(QStringLiteral("auto-fixture"));
        arguments << QStringLiteral("--fixture-only");
        process.start(QCoreApplication::applicationFilePath(), arguments, QIODevice::ReadWrite);
        return process.waitForStarted(3000);
    }
    bool running() const { return process.state() == QProcess::Running; }
    // The window under the region's centre belongs to the fixture process.
    bool underRegion(const QRect& region) const
    {
        if (!running())
            return false;
        const auto facts = platform::windowFacts(platform::windowAtPoint(region.center().x(), region.center().y()));
        return facts && facts->processId == static_cast<platform::ProcessId>(process.processId());
    }
    void stop()
    {
        if (!running())
            return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

// The long capture scrolls the page by itself until it ends.
int automaticDriver(Run& r, LongCapture& lc, FixtureProcess& fixture)
{
    if (!fixture.underRegion(r.region)) {
        lc.cancel();
        fixture.stop();
        return 3;
    }
    std::optional<platform::ScreenPoint> cursorWas;
    if (r.has("--mouse-in")) {
        if (const auto pointer = platform::queryPointer())
            cursorWas = pointer->position;
        const QPoint centre = r.region.center();
        r.check(platform::movePointer({centre.x(), centre.y()}) == platform::error::success,
            QStringLiteral("the cursor must go to the region's centre"));
    }
    lc.setAutoScroll(true);
    QElapsedTimer clock;
    clock.start();
    qint64 copiedAt = 0;
    while (capturing(lc) && clock.elapsed() < 20000) {
        idleFor(10);
        if (clock.elapsed() - copiedAt >= 500) {
            lc.copyDiagnostics();
            copiedAt = clock.elapsed();
        }
    }
    if (cursorWas)
        platform::movePointer(*cursorWas);
    if (capturing(lc)) {
        r.fail(QStringLiteral("auto-scroll must stop at the end"));
        lc.finish();
    }
    r.highest = pageRows - r.viewport;
    fixture.stop();
    return 0;
}

int generatedRun(Run& r)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    r.s = primary->devicePixelRatio();
    r.fillTall = r.has("--fill") && !r.sideways;
    r.viewport = r.fillTall ? std::min(primary->availableGeometry().height() - 136, 1320) : 360;
    r.W = rounded(600 * r.s);
    r.startScroll = r.has("--up") ? pageRows - r.viewport : r.has("--both") ? 720 : 0;
    r.lowest = r.highest = r.startScroll;
    makePictures(r);

    QQmlEngine engine;
    if (const QString path = importPath(); !path.isEmpty())
        engine.addImportPath(path);
    QQmlComponent component(&engine);
    component.setData(fixtureQml, QUrl(QStringLiteral("qrc:/long-capture-fixture.qml")));
    const auto file
        = [&r](const char* name) { return QUrl::fromLocalFile(r.out.absoluteFilePath(QLatin1String(name))); };
    std::unique_ptr<QQuickWindow> fixture(qobject_cast<QQuickWindow*>(component.createWithInitialProperties({
        {QStringLiteral("viewport"), r.viewport},
        {QStringLiteral("headerSource"), file("header.png")},
        {QStringLiteral("bodySource"), file("body.png")},
        {QStringLiteral("footerSource"), file("footer.png")},
        {QStringLiteral("sideways"), r.sideways},
        {QStringLiteral("wheelTurns"), r.has("--wheel-turns")},
    })));
    if (!fixture) {
        qWarning().noquote() << component.errorString();
        return 3;
    }
    fixture->setProperty("scrollY", r.startScroll);
    if (r.has("--edge"))
        fixture->setPosition(-20, -48);
    if (r.fillTall) {
        const QRect available = primary->availableGeometry();
        fixture->setGeometry(available.x() + 80, available.y(), 1060, available.height());
    }
    fixture->show();
    fixture->requestActivate();
    idleFor(400);
    if (r.has("--fixture-only"))
        return QCoreApplication::exec();

    QQuickItem* regionItem = findItem(fixture->contentItem(), QStringLiteral("longCaptureRegion"));
    if (!regionItem) {
        qWarning().noquote() << "long capture: the fixture has no region";
        return 3;
    }
    const QPoint origin = fixture->mapToGlobal(QPoint(0, 0)) * r.s;
    const QPointF at = regionItem->mapToScene(QPointF(0, 0));
    r.region = QRect(origin.x() + rounded(at.x() * r.s), origin.y() + rounded(at.y() * r.s),
        rounded(regionItem->width() * r.s), rounded(regionItem->height() * r.s));

    const bool automatic = r.has("--auto");
    FixtureProcess fixtureProcess;
    if (automatic) {
        fixture->hide();
        if (!fixtureProcess.start(r))
            return 3;
        for (int i = 0; i < 1000 && !fixtureProcess.underRegion(r.region) && fixtureProcess.running(); ++i)
            idleFor(10);
        idleFor(200);
        if (!fixtureProcess.underRegion(r.region)) {
            qWarning().noquote()
                << "long capture: generated target window is not under the selection; no scrolling sent";
            fixtureProcess.stop();
            return 3;
        }
    }

    int result = 0;
    {
        Controller controller(engine, r);
        LongCapture& lc = *controller.longCapture;
        const QRect monitor = monitorHolding(r.region);
        if (monitor.isEmpty()) {
            qWarning().noquote() << "long capture: no capture overlay";
            return 3;
        }
        lc.start(r.region, monitor, r.s);
        QQuickWindow* panel = waitForPanel();
        if (!panel) {
            qWarning().noquote() << "long capture: no long capture panel";
            return 3;
        }
        QSize strip;
        checkPanel(r, lc, panel, &strip);
        if (r.sideways && r.has("--turn"))
            turnSideways(r, lc, panel);

        if (automatic) {
            if (automaticDriver(r, lc, fixtureProcess) != 0)
                return 3;
        } else if (r.has("--interactive")) {
            interactiveDriver(r, lc, fixture.get());
        } else {
            scriptedDriver(r, lc, panel, fixture.get(), strip);
        }
        releaseWait(r, lc);
        if (!automatic && controller.pins->pins().empty()) // a new pin may stand where the preview was
            checkHiddenPreview(r, lc, *fixture);
        result = outputRoutes(r, controller);
        if (result < 0)
            result = compareWithPage(r, lc);
    }
    return result;
}

} // namespace

void idleFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    } while (clock.elapsed() < ms);
}

int runLongCapture(const QStringList& arguments)
{
    Run r;
    r.arguments = arguments;
    r.sideways = r.has("--sideways");
    const QString folder = valueAfter(arguments, QStringLiteral("--preview-long-capture"));
    QDir().mkpath(folder);
    r.out = QDir(folder);
    QTranslator translator;
    loadEnglish(arguments, translator);
    if (r.has("--black-in-frames"))
        qputenv("QUILLET_TEST_LEFT_OUT_BLACK", "1");
    if (r.has("--bitblt"))
        qputenv("QUILLET_TEST_BITBLT_FRAMES", "1");
    if (r.has("--square"))
        win::setRoundedCorners(false);
    // Both need the program's windows kept out of the frames, or the overlay's
    // regular copy, which this check does not drive here.
    for (const char* flag : {"--preview-over", "--preceding-capture"}) {
        if (r.has(flag)) {
            qWarning().noquote()
                << QStringLiteral("long capture: %1 is not available on this system").arg(QLatin1String(flag));
            return 3;
        }
    }
    if (r.has("--mouse-in") && !r.has("--auto")) {
        qWarning().noquote() << "long capture: --mouse-in needs --auto";
        return 3;
    }
    if (arguments.contains(QLatin1String("--region")))
        return explicitRegion(r);
    return generatedRun(r);
}

} // namespace qx::captureplugin::preview
