// The ways a capture ends beside copy and save, as a person reaches them:
// the real controller and overlay on the test's own X server, a selection
// dragged with synthetic input, and every hand-off written down.

#include "capture/longcapture/long_capture.h"
#include "capture/pins/pin_manager.h"
#include "capture/pins/pin_window.h"
#include "capture/screen/countdown_window.h"
#include "capture/screen/grabber.h"
#include "qx/platform/window.h"
#include "tests/capture/screen/capture_driver.h"
#include "tests/capture/screen/x_display.h"

// Defined ahead of the ZXing headers, because a macro only affects headers included after it.
#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QTemporaryDir>

#include <functional>
#include <optional>

using namespace capture_test;
using qx::capture::CapturePhase;
using qx::capture::CountdownWindow;
using qx::capture::PinManager;
using qx::platform::click;
using qx::platform::drag;
using qx::platform::movePointer;
using screen_test::XDisplay;

namespace {

// The painted colours carry no alpha byte, so a pixel read from a picture is masked with 0xFFFFFF
// before it is compared with one of them.
constexpr QRgb desktopColor = 0x336699;
const QString codeText = QStringLiteral("https://example.com/quillet");
const QPoint codeAt(400, 300);
constexpr int codeModule = 5;
constexpr int quietZone = 12;
// The selection every action below finishes: the code with room around it.
const QRect picked(360, 260, 240, 240);

// The desktop with a QR code painted on it, module by module; later areas lie over earlier ones.
const std::vector<std::pair<QRect, QRgb>>& desktopWithCode()
{
    // Built on the first call and kept, since paintedAt asks for the list once per pixel.
    static const std::vector<std::pair<QRect, QRgb>> areas = [] {
        std::vector<std::pair<QRect, QRgb>> list{{QRect(0, 0, 1920, 1080), desktopColor}};
        // Asked for 1 by 1 with no margin, the writer returns its smallest matrix, one cell per
        // module. The scaling to codeModule pixels and the white border are added below.
        const ZXing::BitMatrix code
            = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(0).encode(codeText.toStdString(), 1, 1);
        const int side = code.width() * codeModule;
        const QPoint quiet(quietZone, quietZone);
        // The white border starts at (388, 288) and is 24 pixels wider and higher than the code.
        // It has to come before the dark modules in the list, or it would cover them.
        list.push_back({QRect(codeAt - quiet, QSize(side, side) + 2 * QSize(quietZone, quietZone)), 0xFFFFFF});
        for (int y = 0; y < code.height(); ++y) {
            for (int x = 0; x < code.width(); ++x) {
                if (code.get(x, y))
                    list.push_back({QRect(codeAt + QPoint(x, y) * codeModule, QSize(codeModule, codeModule)), 0});
            }
        }
        return list;
    }();
    return areas;
}

// Goes through the whole list without stopping at the first hit, because the last area holding the
// point is the one that shows. At (400, 300) the colour goes from the desktop to white to the
// black of the code's corner module. A point outside the desktop gives 0.
QRgb paintedAt(const QPoint& p)
{
    QRgb color = 0;
    for (const auto& [r, c] : desktopWithCode()) {
        if (r.contains(p))
            color = c;
    }
    return color;
}

// The pixels of the picture, placed at `origin`, that differ from the painted desktop.
QList<QPoint> changedPixels(const QImage& picture, const QPoint& origin)
{
    // The points are kept relative to the picture, and only the comparison moves them by the
    // origin. With the origin (360, 260), picture pixel (0, 0) is checked against desktop point
    // (360, 260).
    QList<QPoint> changed;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if ((picture.pixel(x, y) & 0xFFFFFF) != paintedAt(origin + QPoint(x, y)))
                changed.append(QPoint(x, y));
        }
    }
    return changed;
}

// What reached one of the callbacks.
struct Handed {
    QString to;
    QImage picture;
    QRect area;
    // Stays -1 for a callback that is not given an action, which is also what the case tables
    // expect for those.
    int action = -1;
    QStringList texts;
};

// Kept at namespace scope because Qt takes a plain function as its message handler, and such a
// function cannot carry a fixture pointer. The list therefore outlives a single test and is
// cleared in SetUp.
QStringList infoLines;
QtMessageHandler previousHandler = nullptr;
void collectInfo(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtInfoMsg && text.startsWith(QLatin1String("Screen capture: ")))
        infoLines << text;
    // Every message is passed on, collected or not, so the test's normal log output stays
    // complete.
    previousHandler(type, context, text);
}

// Searches all lines since the list was last cleared. A test that expects the same message a
// second time has to clear infoLines first, or the older line would satisfy the check.
bool logged(const QString& start)
{
    return std::any_of(infoLines.begin(), infoLines.end(), [&](const QString& line) { return line.startsWith(start); });
}

// Searches the application's windows anew on each call, and a hidden badge counts as none. A null
// result therefore means that no countdown is visible.
CountdownWindow* countdownShown()
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (auto* badge = dynamic_cast<CountdownWindow*>(w); badge && badge->isVisible())
            return badge;
    }
    return nullptr;
}

// Gives each test a painted desktop, a pin manager and a capture whose hand-offs land in handed_.
// The callbacks only record, so a test acts through the controller, the session or synthetic
// input, waits for the capture to go idle and then compares the record with what it expects.
class CaptureActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display_.paintRoot(desktopWithCode());
        movePointer({900, 700});
        infoLines.clear();
        previousHandler = qInstallMessageHandler(collectInfo);
    }
    // Without this, the next SetUp would receive collectInfo itself as the previous handler, and
    // the first message would then call it without end.
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    void fill(Capture::Callbacks& c)
    {
        // Copied into the callbacks, as it is a local of this function and they are called long
        // after it returns. Only the fixture behind the captured pointer has to outlive them.
        const auto keep = [this](const QString& to, const QImage& picture, const QRect& area, int action) {
            handed_.append({to, picture, area, action, {}});
        };
        c.pins = [this] { return &pins_; };
        c.hangShot = [keep](const QImage& picture, const QByteArray&, const Capture::Lines&) {
            keep(QStringLiteral("hangShot"), picture, {}, -1);
        };
        c.readText = [keep](const QImage& picture, double, const QRect& area) {
            keep(QStringLiteral("readText"), picture, area, -1);
        };
        c.readTextThen = [keep](const QImage& picture, double, const QRect& area, CaptureSession::Action then) {
            keep(QStringLiteral("readTextThen"), picture, area, then);
        };
        c.quickText = [keep](const QImage& picture, double, const QRect& area) {
            keep(QStringLiteral("quickText"), picture, area, -1);
        };
        c.readFormula = [keep](const QImage& picture, const QRect& area) {
            keep(QStringLiteral("readFormula"), picture, area, -1);
        };
        c.showCodes = [this](const QList<QString>& texts, const QRect& area) {
            handed_.append({QStringLiteral("showCodes"), {}, area, -1, texts});
        };
        c.longStarting = [this] { handed_.append({QStringLiteral("longStarting"), {}, {}, -1, {}}); };
    }

    // The capture runs its own long capture: busy while it runs, and the
    // capture hotkey finishes it.
    void expectLongCaptureRunsThenFinish()
    {
        Capture& capture = *driver_.capture;
        ASSERT_NE(capture.longCapture(), nullptr);
        EXPECT_TRUE(capture.longCapture()->isRunning());
        EXPECT_TRUE(capture.isBusy());
        capture.captureCopy(); // nothing starts beside it
        EXPECT_EQ(capture.state(), Capture::Idle);
        // With a long capture running, the hotkey finishes it and does not open a new overlay. The
        // end is awaited, since it need not have happened when toggle returns.
        capture.toggle();
        ASSERT_TRUE(driver_.waitFor([&] { return !capture.longCapture()->isRunning(); }));
        EXPECT_FALSE(capture.isBusy());
    }

    // Starts a capture and drags the selection over the code.
    void select()
    {
        ASSERT_TRUE(driver_.startAndWait());
        // QRect's right and bottom are the last pixels inside, so the drag goes from (360, 260) to
        // (599, 499). Both ends belong to the selection, which makes it 240 by 240.
        drag({picked.left(), picked.top()}, {picked.right(), picked.bottom()});
        // The selection is stored relative to its screen, so it is converted to desktop
        // coordinates before the comparison. Waiting for the exact rectangle, and not just for the
        // phase, ensures that the last pointer move has arrived.
        ASSERT_TRUE(driver_.waitFor([&] {
            CaptureSession& s = driver_.capture->session();
            return s.phase() == CapturePhase::Selected
                && s.toGlobal(s.selection().screen, s.selection().rect) == picked;
        }));
    }

    // The order of these members matters. The display has to exist before the driver starts a
    // capture on it, and the driver, whose callbacks use pins_ and handed_, has to be destroyed
    // before them.
    XDisplay display_;
    PinManager pins_{PinManager::Callbacks{}};
    QList<Handed> handed_;
    CaptureDriver driver_{[this](Capture::Callbacks& c) { fill(c); }};
};

// Runs a full capture per table row on the same selection. The driver's record grows over the
// whole loop, so copies and shots are noted before each action and checked as differences, while
// handed_ is cleared for every row.
TEST_F(CaptureActionsTest, EachActionHandsTheSelectionToItsCallback)
{
    struct Case {
        CaptureSession::Action action;
        const char* to; // empty: only a pin
        int then;
        bool picture;
        bool pin;
    };
    const Case cases[] = {
        {CaptureSession::Pin, "", -1, false, true},
        {CaptureSession::CopyPin, "copyShot", -1, true, true},
        {CaptureSession::Hang, "hangShot", -1, true, false},
        {CaptureSession::Ocr, "readText", -1, true, false},
        {CaptureSession::OcrCopy, "readTextThen", CaptureSession::OcrCopy, true, false},
        {CaptureSession::OcrTable, "readTextThen", CaptureSession::OcrTable, true, false},
        {CaptureSession::OcrTranslate, "readTextThen", CaptureSession::OcrTranslate, true, false},
        {CaptureSession::Formula, "readFormula", -1, true, false},
        {CaptureSession::Qr, "showCodes", -1, false, false},
        {CaptureSession::Long, "longStarting", -1, false, false},
    };
    // The shell has the clothesline on.
    driver_.capture->session().setLineAvailable(true);
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.to);
        SCOPED_TRACE(qPrintable(Capture::outcomeName(c.action) + QLatin1Char(' ') + name));
        handed_.clear();
        const int copies = driver_.seen.copies;
        const int taken = int(driver_.seen.taken.size());
        const std::size_t pinned = pins_.pins().size();
        ASSERT_EQ(pinned, 0u);
        // Long brings the window under the region to the front.
        const xcb_window_t scrolled = c.action == CaptureSession::Long ? display_.window(picked) : 0;
        select();
        driver_.capture->session().act(c.action);
        ASSERT_TRUE(driver_.waitIdle());
        // The hand-off is awaited separately because it may arrive after the capture has gone
        // idle. copyShot is left out, since fill does not set it and the driver counts copies
        // itself.
        if (!name.isEmpty() && name != QLatin1String("copyShot")) {
            ASSERT_TRUE(driver_.waitFor([&] { return handed_.size() == 1; }));
        }
        if (name == QLatin1String("copyShot")) {
            EXPECT_EQ(driver_.seen.copies, copies + 1);
            EXPECT_EQ(driver_.seen.copied.size(), picked.size());
        } else if (!name.isEmpty()) {
            const Handed& h = handed_.first();
            EXPECT_EQ(h.to, name);
            EXPECT_EQ(h.action, c.then);
            // hangShot is not told the area and longStarting is given no arguments, so both are
            // recorded with an empty one.
            if (name != QLatin1String("hangShot") && name != QLatin1String("longStarting")) {
                EXPECT_EQ(h.area, picked);
            }
            if (c.picture) {
                EXPECT_EQ(h.picture.size(), picked.size());
                // No differing pixel means that the picture shows the bare desktop, with nothing
                // of the overlay drawn into it.
                EXPECT_TRUE(changedPixels(h.picture, picked.topLeft()).isEmpty());
            }
            if (c.action == CaptureSession::Qr) {
                // The text painted as modules has to come back from the picture unchanged, as the
                // only code found.
                EXPECT_EQ(h.texts, QStringList{codeText});
            }
            if (c.action == CaptureSession::Long) {
                EXPECT_EQ(qx::platform::foregroundWindow(), scrolled);
                expectLongCaptureRunsThenFinish();
            }
        }
        EXPECT_EQ(pins_.pins().size(), pinned + (c.pin ? 1 : 0));
        // Long hands over a region, never a picture: no shot is taken.
        const bool shot = c.action != CaptureSession::Long;
        ASSERT_EQ(driver_.seen.taken.size(), taken + (shot ? 1 : 0));
        if (c.pin) {
            const Capture::CapturedShot& s = driver_.seen.taken.last();
            // The shot names its pin by an id, and the manager has to resolve that id to the very
            // pin that was just added.
            const qx::capture::PinWindow* pin = pins_.pinOf(s.pin);
            ASSERT_NE(pin, nullptr);
            EXPECT_EQ(pin, pins_.pins().back().get());
            EXPECT_EQ(pin->picture().size(), picked.size());
            EXPECT_EQ(s.position, picked.topLeft());
            EXPECT_TRUE(changedPixels(pin->picture(), picked.topLeft()).isEmpty());
        }
        if (scrolled)
            display_.destroy(scrolled);
        // A pin left standing would be in the next grab.
        pins_.closeAll();
        // The next round asserts that no pin exists when it starts, so the closing has to be
        // complete and not merely requested.
        ASSERT_TRUE(driver_.waitFor([&] { return pins_.pins().empty(); }));
    }
}

TEST_F(CaptureActionsTest, AQuickCaptureFinishesWithItsPurposeWhenTheDragEnds)
{
    Capture& capture = *driver_.capture;
    struct Case {
        const char* name;
        std::function<void()> hotkey;
        const char* to; // "copy", "pin" or the callback's name
        int then;
        bool shot; // a shot is taken (not under a recognition purpose)
    };
    // The number given to recognize chooses the hand-off: 0 reads text through quickText, while 1
    // translates and 2 reads a table, both through readTextThen with the matching action.
    const Case cases[] = {
        {"copy", [&] { capture.captureCopy(); }, "copy", -1, true},
        {"pin", [&] { capture.capturePin(); }, "pin", -1, true},
        {"text", [&] { capture.recognize(0); }, "quickText", -1, false},
        {"table", [&] { capture.recognize(2); }, "readTextThen", CaptureSession::OcrTable, false},
        {"translate", [&] { capture.recognize(1); }, "readTextThen", CaptureSession::OcrTranslate, false},
        {"long", [&] { capture.longScreenshot(); }, "longStarting", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handed_.clear();
        const int copies = driver_.seen.copies;
        const int taken = int(driver_.seen.taken.size());
        const int shown = driver_.seen.shown;
        c.hotkey();
        ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.shown == shown + 1; }));
        EXPECT_TRUE(capture.session().quickPicking());
        driver_.settle();
        CaptureDriver::review(CaptureDriver::overlays().value(0), QStringLiteral("quick-%1").arg(c.name));
        // The end of the drag finishes the capture on its own: no action is triggered between here
        // and the wait for idle.
        drag({picked.left(), picked.top()}, {picked.right(), picked.bottom()});
        ASSERT_TRUE(driver_.waitIdle());
        const QString to = QString::fromLatin1(c.to);
        if (to == QLatin1String("copy")) {
            EXPECT_EQ(driver_.seen.copies, copies + 1);
            EXPECT_EQ(driver_.seen.copied.size(), picked.size());
        } else if (to == QLatin1String("pin")) {
            ASSERT_EQ(pins_.pins().size(), 1u);
            EXPECT_EQ(pins_.pins().front()->picture().size(), picked.size());
            pins_.closeAll();
            ASSERT_TRUE(driver_.waitFor([&] { return pins_.pins().empty(); }));
        } else {
            ASSERT_TRUE(driver_.waitFor([&] { return handed_.size() == 1; }));
            EXPECT_EQ(handed_.first().to, to);
            EXPECT_EQ(handed_.first().action, c.then);
            if (to == QLatin1String("longStarting"))
                expectLongCaptureRunsThenFinish();
            else
                EXPECT_EQ(handed_.first().area, picked);
        }
        // Recognition started by a hotkey leaves no shot, unlike the Ocr actions on a finished
        // selection in the test above, which each add one.
        EXPECT_EQ(driver_.seen.taken.size(), taken + (c.shot ? 1 : 0));
    }

    // Record: the recorder takes the region; while it is up the quick hotkeys
    // do nothing and the capture hotkey closes it.
    const int shown = driver_.seen.shown;
    capture.record();
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.shown == shown + 1; }));
    EXPECT_EQ(capture.session().quickMode(), 4);
    drag({picked.left(), picked.top()}, {picked.right(), picked.bottom()});
    ASSERT_TRUE(driver_.waitIdle());
    // The panel is looked up by object name among the top-level windows, so the test needs no
    // access to the recorder. A hidden panel counts as closed.
    const auto panelUp = [] {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        return std::any_of(windows.begin(), windows.end(),
            [](QWindow* w) { return w->objectName() == QStringLiteral("RecordingPanel") && w->isVisible(); });
    };
    ASSERT_TRUE(driver_.waitFor(panelUp));
    capture.captureCopy();
    EXPECT_EQ(capture.state(), Capture::Idle);
    capture.toggle();
    ASSERT_TRUE(driver_.waitFor([&] { return !panelUp(); }));
    EXPECT_EQ(capture.state(), Capture::Idle);
}

// Goes through three countdowns. The first runs out and opens the overlay, the second is started
// from a selection and cancelled by the hotkey, and the third is cancelled by a click on the
// badge.
TEST_F(CaptureActionsTest, DelayCountsDownWithTheBadgeThenGrabsWithoutIt)
{
    // Asked for 4 seconds, the delay snaps to 3.
    driver_.capture->startDelayed(4);
    CountdownWindow* badge = countdownShown();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->seconds(), 3);
    EXPECT_TRUE(logged(QStringLiteral("Screen capture: delayed capture, 3s")));
    const QString folder = qEnvironmentVariable("QUILLET_REVIEW_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        badge->badge().save(QDir(folder).filePath(QStringLiteral("countdown-badge.png")));
    }
    // The badge is on the screen, in the default accent colour, at the top right.
    const QPoint inBadge(1920 - 16 - 172 + 30, 16 + 60);
    qx::capture::Grabber grabber;
    // The badge is visible to Qt before its pixels are certain to be on the X server, so a new
    // grab is taken on each try until the colour appears. qRgb yields an opaque colour, hence no
    // mask here.
    ASSERT_TRUE(driver_.waitFor([&] {
        QString log;
        const std::vector<qx::capture::Grabber::Shot> shots = grabber.grab(&log, false);
        return !shots.empty() && shots.front().image.pixel(inBadge) == qRgb(15, 108, 189);
    }));
    ASSERT_TRUE(driver_.waitFor([&] { return countdownShown() && countdownShown()->seconds() == 1; }));
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.shown == 1; }));
    EXPECT_EQ(countdownShown(), nullptr);
    const auto over = std::find_if(infoLines.begin(), infoLines.end(),
        [](const QString& l) { return l.startsWith(QLatin1String("Screen capture: the countdown is over after ")); });
    ASSERT_NE(over, infoLines.end());
    // Takes the last field but one of the line: from a text ending in "after 3012 ms" it gets
    // 3012. A field that is not a number would give 0 and fail the check below.
    const int ms = over->section(QLatin1Char(' '), -2, -2).toInt();
    EXPECT_GE(ms, 3000) << over->toStdString();
    EXPECT_TRUE(over->endsWith(QLatin1String(" ms")));
    // The badge stood at the top right of the work area; the grab shows the desktop there.
    const QImage grabbed = driver_.capture->session().screenOf(0)->image();
    for (const QPoint p : {inBadge, QPoint(1920 - 16 - 86, 16 + 32), QPoint(1920 - 16 - 160, 16 + 10)})
        EXPECT_EQ(grabbed.pixel(p) & 0xFFFFFF, desktopColor) << p.x() << "," << p.y();
    driver_.key(XK_Escape);
    ASSERT_TRUE(driver_.waitIdle());

    // The delay button ends the capture and counts down again; the capture hotkey cancels.
    select();
    driver_.capture->session().act(CaptureSession::Delay);
    ASSERT_TRUE(driver_.waitIdle());
    ASSERT_NE(countdownShown(), nullptr);
    EXPECT_EQ(countdownShown()->seconds(), 3);
    // Choosing the delay gives up the selection without taking a shot of it.
    EXPECT_EQ(driver_.seen.taken.size(), 0);
    driver_.capture->toggle();
    EXPECT_EQ(countdownShown(), nullptr);
    EXPECT_TRUE(logged(QStringLiteral("Screen capture: delayed capture cancelled")));
    EXPECT_EQ(driver_.capture->state(), Capture::Idle);

    // A click on the badge cancels too.
    infoLines.clear();
    driver_.capture->startDelayed(0);
    badge = countdownShown();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->seconds(), 3) << "0 keeps the delay";
    ASSERT_TRUE(driver_.waitFor([&] { return badge->isExposed(); }));
    const QRect at = badge->geometry();
    const double dpr = badge->devicePixelRatio();
    // The window geometry is in logical pixels and the synthetic click in physical ones. At a
    // ratio of 1.5, a centre at 100 is clicked at 150.
    ASSERT_EQ(click({int((at.center().x()) * dpr), int((at.center().y()) * dpr)}), qx::platform::error::success);
    ASSERT_TRUE(driver_.waitFor([&] { return countdownShown() == nullptr; }));
    EXPECT_TRUE(logged(QStringLiteral("Screen capture: delayed capture cancelled")));
    // The two overlays are the one after the full countdown and the one opened by select. Neither
    // cancelled countdown added a third.
    EXPECT_EQ(driver_.seen.shown, 2);
}

// Follows a draft through its life: cancelling creates it, a recognition capture leaves it alone,
// restoring turns it into a pin and a shot exactly once, and a plain capture discards it.
TEST_F(CaptureActionsTest, ACancelledCaptureKeepsItsAnnotationsAsADraftToPin)
{
    // The rectangle drawn, in the selection's pixels.
    const QRect drawnRect(QPoint(20, 20), QPoint(80, 60));
    // Moves a point of the selection to the desktop: (20, 20) becomes (380, 280) and (80, 60)
    // becomes (440, 320).
    const auto toScreen = [](const QPoint& p) { return ScreenPoint{picked.x() + p.x(), picked.y() + p.y()}; };
    select();
    CaptureSession& session = driver_.capture->session();
    driver_.key(XK_1);
    // The key travels through the X server, so the tool has to be seen as chosen before the drag
    // that draws with it begins.
    ASSERT_TRUE(driver_.waitFor([&] { return session.annotation()->tool() == 0; }));
    drag(toScreen(drawnRect.topLeft()), toScreen(drawnRect.bottomRight()));
    ASSERT_TRUE(driver_.waitFor([&] { return session.hasAnnotations() && session.phase() == CapturePhase::Selected; }));
    // The capture hotkey cancels; the annotations stay behind.
    driver_.capture->toggle();
    ASSERT_TRUE(driver_.waitIdle());
    EXPECT_TRUE(driver_.capture->hasDraft());
    EXPECT_TRUE(logged(QStringLiteral("Screen capture: annotations kept as a draft at 360,260 (240x240)")));
    EXPECT_TRUE(driver_.seen.taken.isEmpty());

    // A recognition capture keeps the draft; a plain one would drop it.
    driver_.capture->recognize(0);
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.shown == 2; }));
    driver_.key(XK_Escape);
    ASSERT_TRUE(driver_.waitIdle());
    ASSERT_TRUE(driver_.capture->hasDraft());

    driver_.capture->restoreDraft();
    EXPECT_FALSE(driver_.capture->hasDraft());
    ASSERT_EQ(driver_.seen.taken.size(), 1);
    // Taken as a copy, so that it stays valid for the later comparisons even if more shots are
    // added to the list.
    const Capture::CapturedShot restored = driver_.seen.taken.first();
    const qx::capture::PinWindow* pin = pins_.pinOf(restored.pin);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(restored.position, picked.topLeft());
    EXPECT_EQ(restored.picture.size(), picked.size());
    EXPECT_FALSE(restored.project.isEmpty());
    EXPECT_TRUE(restored.historyName.isEmpty());
    EXPECT_FALSE(restored.id.isEmpty());
    // The rectangle is drawn into the pinned picture, and nothing else changed.
    const QList<QPoint> changed = changedPixels(restored.picture, picked.topLeft());
    // Needed beside the check below, because all_of is true for an empty list and would also pass
    // if nothing had been drawn.
    EXPECT_FALSE(changed.isEmpty());
    // Grown by 8 pixels on each side, to (12, 12) up to (88, 68), since a drawn line has a width
    // and reaches past the dragged corners.
    const QRect drawn = drawnRect.adjusted(-8, -8, 8, 8);
    EXPECT_TRUE(std::all_of(changed.begin(), changed.end(), [&](const QPoint& p) { return drawn.contains(p); }));
    EXPECT_EQ(pin->picture(), restored.picture);
    driver_.capture->restoreDraft();
    EXPECT_EQ(driver_.seen.taken.size(), 1) << "the draft is used once";

    // The restored draft is the last shot: pinning it again makes a second pin.
    const std::size_t pinned = pins_.pins().size();
    driver_.capture->pinLastShot();
    ASSERT_EQ(pins_.pins().size(), pinned + 1);
    EXPECT_EQ(pins_.pins().back()->picture(), restored.picture);
    pins_.closeAll();

    // A plain capture drops a draft.
    select();
    driver_.key(XK_1);
    ASSERT_TRUE(driver_.waitFor([&] { return session.annotation()->tool() == 0; }));
    drag(toScreen(drawnRect.topLeft()), toScreen(drawnRect.bottomRight()));
    ASSERT_TRUE(driver_.waitFor([&] { return session.hasAnnotations() && session.phase() == CapturePhase::Selected; }));
    driver_.capture->toggle();
    ASSERT_TRUE(driver_.waitIdle());
    ASSERT_TRUE(driver_.capture->hasDraft());
    ASSERT_TRUE(driver_.startAndWait());
    EXPECT_FALSE(driver_.capture->hasDraft());
}

// A selection the text scan has read hands its lines on with the picture;
// once annotated, the lines no longer match the picture and stay behind.
TEST(CaptureActionsLines, TheLinesOfTheScanTravelWithAPictureWithoutAnnotations)
{
    XDisplay display;
    display.paintRoot(desktopWithCode());
    // The requests are only stored here. The test answers them itself, so it decides when the
    // result of a scan arrives.
    QList<std::function<void(qx::capture::RedactScan)>> scans;
    QRect scanned; // the area the last scan read, in the picture's pixels
    QList<Capture::Lines> hung;
    CaptureDriver driver([&](Capture::Callbacks& c) {
        c.smart.scan
            = [&](const QImage&, const QRect& area, double, std::function<void(qx::capture::RedactScan)> done) {
                  scanned = area;
                  scans.append(std::move(done));
              };
        // With this on, the scan is requested once the selection stands, which is what the wait
        // after the drag relies on.
        c.smart.autoScan = [] { return true; };
        c.hangShot = [&](const QImage&, const QByteArray&, const Capture::Lines& lines) { hung.append(lines); };
    });
    CaptureSession& session = driver.capture->session();
    session.setLineAvailable(true);
    qx::capture::RedactLine read;
    read.corners = QPolygonF(QRectF(10, 10, 120, 16));
    read.text = QStringLiteral("a line of text");

    for (const bool annotated : {false, true}) {
        SCOPED_TRACE(annotated ? "annotated" : "plain");
        scans.clear();
        ASSERT_TRUE(driver.startAndWait());
        drag({picked.left(), picked.top()}, {picked.right(), picked.bottom()});
        ASSERT_TRUE(driver.waitFor([&] { return session.phase() == CapturePhase::Selected && !scans.isEmpty(); }));
        // The line lies in the selection; the scan gives it in the pixels of the area it read.
        qx::capture::RedactScan scan;
        scan.lines = {read};
        // Moves the line from the selection's pixels to those of the scanned area. If that area
        // began at (340, 240), the shift would be (20, 20) and the line's corner (10, 10) would
        // become (30, 30).
        scan.lines.front().corners.translate(picked.topLeft() - scanned.topLeft());
        // Only the latest request is answered, as it belongs to the area last stored in scanned.
        scans.last()(std::move(scan));
        if (annotated) {
            driver.key(XK_1);
            ASSERT_TRUE(driver.waitFor([&] { return session.annotation()->tool() == 0; }));
            drag({picked.left() + 20, picked.top() + 20}, {picked.left() + 80, picked.top() + 60});
            ASSERT_TRUE(
                driver.waitFor([&] { return session.hasAnnotations() && session.phase() == CapturePhase::Selected; }));
        }
        session.act(CaptureSession::Hang);
        ASSERT_TRUE(driver.waitIdle());
        ASSERT_FALSE(hung.isEmpty());
        // Taking the entry out empties the list again, so the next round's check cannot pass on
        // this round's hand-off.
        const Capture::Lines lines = hung.takeLast();
        if (annotated) {
            // The absence of a value says that no lines belong to the picture, which differs from
            // a scan that found none.
            EXPECT_FALSE(lines.has_value());
        } else {
            ASSERT_TRUE(lines.has_value());
            ASSERT_EQ(lines->size(), 1);
            EXPECT_EQ(lines->first().text, read.text);
        }
    }
}

// A shell that wired none of the features behind the actions.
TEST(CaptureActionsAbsent, AnActionWithoutItsCallbackIsAbsentAndDoesNothing)
{
    XDisplay display;
    display.paintRoot(desktopWithCode());
    // Built without a function that fills in callbacks, so the optional features stay unset.
    CaptureDriver driver;
    CaptureSession& session = driver.capture->session();
    EXPECT_EQ(session.unavailableButtons(), (QStringList{"hang", "ocr", "table", "translate", "formula", "qr"}));
    // The list has to be the same when read by name through Qt's property system, which is how QML
    // reaches it.
    EXPECT_EQ(session.property("unavailableButtons").toStringList(), session.unavailableButtons());
    EXPECT_TRUE(session.available(CaptureSession::Pin));
    EXPECT_TRUE(session.available(CaptureSession::Record));
    EXPECT_TRUE(session.available(CaptureSession::Delay));
    // The capture makes its own long capture.
    EXPECT_TRUE(session.available(CaptureSession::Long));

    ASSERT_TRUE(driver.startAndWait());
    drag({picked.left(), picked.top()}, {picked.right(), picked.bottom()});
    ASSERT_TRUE(driver.waitFor([&] { return session.phase() == CapturePhase::Selected; }));
    for (const CaptureSession::Action action : {CaptureSession::Hang, CaptureSession::Ocr, CaptureSession::OcrTable,
             CaptureSession::OcrTranslate, CaptureSession::Formula, CaptureSession::Qr}) {
        EXPECT_FALSE(session.available(action)) << int(action);
        session.act(action);
        // An action that is not available must not end the capture. The overlay stays up and the
        // selection stands, so the next action in the loop meets the same state.
        EXPECT_EQ(driver.capture->state(), Capture::Shown) << int(action);
        EXPECT_EQ(session.phase(), CapturePhase::Selected) << int(action);
    }
    // After all the ignored actions the capture still works: Return copies the untouched selection
    // and ends it.
    driver.key(XK_Return);
    ASSERT_TRUE(driver.waitFor([&] { return driver.seen.copies == 1; }));
    EXPECT_EQ(driver.seen.copied.size(), picked.size());
    EXPECT_TRUE(driver.waitIdle());
}

} // namespace

int main(int argc, char** argv)
{
    return capture_test::runCaptureTests(argc, argv);
}
