/*
 * Checks the picture line on the real desktop by a fixed script: it hangs painted pictures on a
 * LineHost, brings the line down and up, compares screen grabs with the pictures, and measures
 * frames, CPU time and commit. LineCheck holds the state, and run() calls its stages in an order
 * they depend on, since each takes over the hung pictures, window place and callback counts left
 * by the one before. Waiting spins the event loop, so the line goes on painting and answering
 * input between steps. With "--pointer" the script also moves and clicks the real pointer.
 */
#include "capture/preview/preview_line.h"

#include "capture/pins/line_geometry.h"
#include "capture/pins/line_host.h"
#include "capture/pins/line_peek.h"
#include "capture/pins/line_window.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture.h"
#include "capture/settings/outside_file.h"
#include "capture/uikit/quillet_module.h"
#include "qx/platform/screen.h"
#include "qx/platform/surface.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window_stacking.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtQml/QQmlApplicationEngine>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace qx::captureplugin::preview {

namespace {

namespace cl = capture::line;

// The drop target's log holds one path.
constexpr qint64 dropLogLimit = 64 * 1024;

// Waits in a nested event loop, so timers, paints and the host's callbacks go on meanwhile; a
// plain sleep would freeze the line being checked. Members such as copies_ or released_ can
// therefore change across a pause.
void pause(int ms)
{
    QEventLoop loop;
    // A coarse Qt timer may be off by up to 5 percent, too much for waits that aim at the middle
    // of a movement.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Tests the predicate about every 10 ms until it holds or the limit has run out. The predicate
// runs many times and must bear that.
bool waitUntil(const std::function<bool()>& predicate, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!predicate() && clock.elapsed() < limitMs)
        pause(10);
    // Asked once more after the loop, so a condition that came true during the last pause still
    // counts.
    return predicate();
}

double cpuMs()
{
    return processCounters().cpuMs;
}

// The private commit, as the overlay memory check reads it.
double commitMb()
{
    // Bytes divided by 1 << 20, so the MB in the log are units of 1048576 bytes.
    return double(processCounters().privateBytes) / (1 << 20);
}

// CPU time used over a wait, as a share of one core: 180 ms of CPU time in 6000 ms gives 3.
double cpuPercent(int ms)
{
    const double c0 = cpuMs();
    QElapsedTimer clock;
    clock.start();
    pause(ms);
    // Divides by the time that really passed, since the wait can overshoot, and by 1 at the least
    // so that a zero reading cannot divide.
    return (cpuMs() - c0) * 100 / double(std::max<qint64>(1, clock.elapsed()));
}

// Paints a test picture that can be told apart by its number and hue: n = 1 starts at hue 67, n =
// 6 at 402 % 360 = 42.
QImage makePicture(QSize size, int n)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, QColor::fromHsv((67 * n) % 360, 90, 235, 255));
    fill.setColorAt(1, QColor::fromHsv((67 * n + 40) % 360, 140, 150, 255));
    painter.fillRect(picture.rect(), fill);
    // One-pixel lines two pixels apart make a blur or a shift by one pixel show up in the
    // comparison. They need a third of the width to pass 8: a picture 40 wide gets them at x = 8,
    // 10 and 12, one 26 wide gets none.
    if (size.width() / 3 > 8) {
        painter.setPen(QColor(20, 20, 20));
        for (int x = 8; x < size.width() / 3; x += 2)
            painter.drawLine(x, 8, x, std::min(size.height() / 4 + 8, size.height() - 8));
    }
    QFont font = painter.font();
    font.setWeight(QFont::Bold);
    const int pixels = std::min(size.width(), size.height()) / 4;
    // Keeps the number at 12 pixels or more: a 40x30 picture would give 30 / 4 = 7 and gets 12,
    // while 2560x1440 gets 360.
    font.setPixelSize(pixels < 13 ? 12 : pixels);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(n));
    return picture;
}

LineWindow::Look look(bool dark)
{
    LineWindow::Look look;
    look.menuBackground = dark ? QColor(44, 44, 44) : QColor(249, 249, 249);
    look.menuEdge = dark ? QColor(106, 106, 106) : QColor(180, 180, 180);
    look.text = dark ? QColor(Qt::white) : QColor(26, 26, 26);
    look.subtext = QColor(138, 138, 138);
    look.accentFill = QColor(15, 108, 189);
    look.dangerFill = QColor(196, 43, 28);
    look.success = dark ? QColor(108, 203, 95) : QColor(15, 123, 15);
    look.fontFamily = QGuiApplication::font().family();
    look.chipRadius = 4;
    look.fontPixelSize = 12;
    return look;
}

// Gaps between painted frames in milliseconds. Both gaps stay 0 with fewer than two frames, so a
// limit on the longest gap proves nothing by itself; the checks for smooth movement ask for a
// least count as well.
struct FrameStats {
    int count = 0;
    double longest = 0;
    double average = 0;
};

// Collects the time of each painted frame. The lock lets record() be called from another thread
// than the one that reads or clears the log.
class FrameLog {
public:
    FrameLog() { clock_.start(); }
    void record()
    {
        std::lock_guard lock(mutex_);
        times_.push_back(double(clock_.nsecsElapsed()) / 1e6);
    }
    // The clock runs on; only differences between recorded times are used, so its starting point
    // does not matter.
    void clear()
    {
        std::lock_guard lock(mutex_);
        times_.clear();
    }
    FrameStats stats()
    {
        std::lock_guard lock(mutex_);
        FrameStats s;
        s.count = int(times_.size());
        for (size_t i = 1; i < times_.size(); ++i)
            s.longest = std::max(s.longest, times_[i] - times_[i - 1]);
        // n times enclose n - 1 gaps: frames at 0, 16, 33 and 50 ms average 50 / 3 = 16.7.
        if (times_.size() >= 2)
            s.average = (times_.back() - times_.front()) / double(times_.size() - 1);
        return s;
    }

private:
    std::mutex mutex_;
    QElapsedTimer clock_;
    std::vector<double> times_;
};

// Empties the store through its own class, then removes the index and the folder. rmdir takes only
// an empty folder, so anything left inside keeps it in place, which the check in end() then
// reports. It is called with no LineHost alive on the folder, and that must stay so, as it deletes
// the files under it.
void wipeFolder(const QString& path)
{
    cl::Store store(path);
    store.load();
    store.clear(true);
    QFile::remove(QDir(path).filePath(QStringLiteral("index.json")));
    QDir().rmdir(path);
}

// Gives a null image without a primary screen. countDiffering then finds each pixel it looks for
// outside the grab, so a missing grab fails the comparison instead of passing it.
QImage grabScreen(const QRect& rect)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage() : QImage();
}

// The parts of a card left out of the comparison: a square in each corner and a band at the middle
// of the top edge.
struct CardMask {
    QPoint offset; // the picture's place in its card
    QRect card;
    int r = 0; // corner size - 1 and top band height
    int q = 0; // top band half-width
};

// Counts the pixels of the expected picture that the grab does not show at the given offset.
// Without a mask the whole picture is compared; alpha plays no part.
int countDiffering(const QImage& expected, const QImage& grab, QPoint offset, const CardMask* mask)
{
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (mask) {
                // The mask is laid out on the card, which can be larger than the picture, so the
                // pixel's place is first moved from the picture into the card.
                const int cx = mask->offset.x() + x;
                const int cy = mask->offset.y() + y;
                const int w = mask->card.width();
                const int h = mask->card.height();
                const bool corner
                    = (cx < mask->r + 1 || cx >= w - (mask->r + 1)) && (cy < mask->r + 1 || cy >= h - (mask->r + 1));
                if (corner || (cy < mask->r && std::abs(cx - w / 2) <= mask->q))
                    continue;
            }
            const QPoint at(offset.x() + x, offset.y() + y);
            // Counted as differing, so a picture partly outside the grab cannot pass by having
            // fewer pixels compared; it also keeps the read below within the image.
            if (!grab.rect().contains(at)) {
                ++differing;
                continue;
            }
            const QRgb a = expected.pixel(x, y);
            const QRgb b = grab.pixel(at);
            // Each channel may be off by 2: 100 against 102 is taken as equal, 100 against 103 is
            // not.
            if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2
                || std::abs(qBlue(a) - qBlue(b)) > 2)
                ++differing;
        }
    }
    return differing;
}

// One run of the check, with its state.
class LineCheck {
public:
    explicit LineCheck(const QStringList& arguments)
        : args_(arguments)
        , pointer_(arguments.contains(QLatin1String("--pointer")))
        , out_(valueAfter(arguments, QStringLiteral("--preview-capture-tools")))
        , folder_(QDir(out_).filePath(QStringLiteral("line-data")))
    {
    }

    int run();

private:
    // Logs a measurement and keeps it for performance.txt, which end() writes in one go.
    void perfLine(const QString& text)
    {
        logLine(text);
        perf_ << text;
    }
    // A failed check does not stop the script; the later stages still run, and run() reads passed_
    // at the end.
    void check(bool ok, const QString& text) { report(passed_, ok, text); }
    // Differs from the host's isLineShown(), which turns false as soon as the line is sent up; the
    // window itself stays until it has slid away. Waits for the window to be gone must use this
    // one.
    bool visible() const { return host_->window().isShown(); }
    QRect cardRect(int i) const;

    bool setUp();
    void hangAndWatch();
    bool comeDown();
    void compareCards(const QImage& grab);
    void goUp();
    void edge(QPoint p0);
    void zoomStage();
    void onTheCards();
    void editAndTakeDown(QPoint top, QPoint centre, QPoint below);
    bool dragAlong(int from, int to);
    void dragOut();
    // Whether a click at the point reaches the line window, or the frame a window manager put around it.
    bool underPointer(QPoint point) const { return hits(point, h_); }
    // A hit of 0 is ruled out first, as it would otherwise equal h_ before the window has been
    // made.
    static bool hits(QPoint point, std::uint32_t window)
    {
        const platform::WindowId hit = platform::windowHitAt(point.x(), point.y());
        return hit != 0 && (hit == window || hit == platform::topLevelOf(window));
    }
    QList<int> cardWidths() const;
    void newPictures();
    void onRequest();
    void end();

    const QStringList args_;
    const bool pointer_;
    // folder_ is built from out_, so out_ has to stay declared before it.
    const QString out_;
    // Belongs to the run alone: whatever the store holds there is wiped at the start and again at
    // the end.
    const QString folder_;
    bool passed_ = true;
    // Counted over the whole run and not set back. Several checks expect an exact total, such as
    // one pin and one edit, so a click added earlier in the script changes what the later ones
    // must expect.
    int copies_ = 0, edits_ = 0, pins_ = 0;
    // The answer the host gets from its blocked callback.
    bool held_ = false;
    // Set when the capture asks for its memory to be trimmed, which setUp() takes as the sign that
    // prewarming is over.
    bool released_ = false;
    QStringList perf_;
    // The host's onPainted keeps a bare pointer to this log. Declared before host_, it is
    // destroyed after it.
    std::unique_ptr<FrameLog> frames_;
    QRect monitor_;
    // The monitor's scale. The cl:: functions get it or work in unscaled units, and sizes written
    // in this script are multiplied by it.
    double s_ = 1;
    QPoint p0_;
    std::vector<QImage> pictures_;
    // Commit in MB with five pictures hung and the line not yet brought down; later figures are
    // compared with it.
    double up_ = 0;
    // The window's rectangle once the line has slid down, read in comeDown(). cardRect() and the
    // grabs of the line are wrong before that.
    QRect w_;
    std::uint32_t h_ = 0;
    // Milliseconds between frames at the screen's refresh rate, set in comeDown(); the limits for
    // smooth movement derive from it.
    int iv_ = 17;
    // The capture is handed a bare pointer to the engine, so the engine is declared before it and
    // must go after it.
    std::unique_ptr<QQmlApplicationEngine> engine_;
    std::unique_ptr<LineHost> host_;
    std::unique_ptr<capture::Capture> capture_;
};

// Works out where card i should be from the slot functions rather than from the window, so a
// wrongly placed card is noticed. It goes by five hung pictures in the order of pictures_, and so
// holds only until cards are taken down or more are hung. The slots are in unscaled units: a left
// edge of 100.4 at scale 1.5 lies 151 pixels into the window.
QRect LineCheck::cardRect(int i) const
{
    const bool twine = host_->window().twine();
    const QList<double> offsets = cl::slotOffsets(5, w_.width() / s_);
    const QRectF r
        = cl::slotRect(offsets[i], w_.width() / s_, cl::cardSize(pictures_[size_t(i)].size(), s_, twine), twine);
    return QRect(w_.left() + int(std::lround(r.x() * s_)), w_.top() + int(std::lround(r.y() * s_)),
        int(std::lround(r.width() * s_)), int(std::lround(r.height() * s_)));
}

// Fails only when no monitor is found for the pointer, and that is settled before the engine, host
// and capture are made, so the caller has nothing but the folder to tidy up.
bool LineCheck::setUp()
{
    // Pictures left by a run that was broken off would upset the checks that expect exactly five.
    wipeFolder(folder_);
    const QPoint p0 = platform::surface::cursorPosition();
    p0_ = p0;
    const auto monitors = platform::screen::monitors();
    const int index = platform::screen::monitorAt(monitors, p0.x(), p0.y(), platform::screen::Fallback::Nearest);
    if (index < 0)
        return false;
    const platform::screen::Monitor& m = monitors[size_t(index)];
    monitor_ = QRect(m.rect.x, m.rect.y, m.rect.width, m.rect.height);
    s_ = m.dpi > 0 ? m.scale() : 1.0;
    logLine(QStringLiteral("monitor %1x%2 at %3,%4, scale %5")
                .arg(monitor_.width())
                .arg(monitor_.height())
                .arg(monitor_.left())
                .arg(monitor_.top())
                .arg(s_));
    engine_ = std::make_unique<QQmlApplicationEngine>();
    uikit::prepareEngine(*engine_);
    LineHost::Callbacks callbacks;
    // These three only count; the click checks read the counts to learn which action the host
    // chose.
    callbacks.copy = [this](const QImage&, const QByteArray&) { ++copies_; };
    callbacks.edit = [this](std::uint64_t, const QString&, const QByteArray&) { ++edits_; };
    callbacks.pin = [this](const QImage&, const QByteArray&, QPoint) { ++pins_; };
    callbacks.blocked = [this] { return held_; };
    // The theme is fixed here from the arguments, so it stays the same for the whole run.
    callbacks.look = [dark = args_.contains(QLatin1String("--dark"))] { return look(dark); };
    host_ = std::make_unique<LineHost>(folder_, std::move(callbacks));
    host_->window().setTwine(args_.contains(QLatin1String("--twine")));
    // Read with the engine and host made but before the capture, so that the cost of the overlays
    // can be told apart from the line's.
    const double bare = commitMb();
    capture::Capture::Callbacks c;
    c.copyShot = [](const QImage&, const QByteArray&, const QString&, const capture::Capture::Lines&) {};
    c.trimMemory = [this] { released_ = true; };
    capture_ = std::make_unique<capture::Capture>(engine_.get(), std::move(c));
    // Prewarmed before any measurement; done later, the memory of the overlays would be counted as
    // the line's.
    capture_->prewarmIn(0);
    check(waitUntil([this] { return released_; }, 15000),
        QStringLiteral("the capture's overlays prewarmed, as in the plugin"));
    pause(500);
    perfLine(QStringLiteral("before the line: commit %1 MB bare, %2 MB with the capture's overlays prewarmed")
                 .arg(bare, 0, 'f', 1)
                 .arg(commitMb(), 0, 'f', 1));
    return true;
}

void LineCheck::hangAndWatch()
{
    // Wide, ordinary, tall, flat and tiny shapes. zoomStage() relies on the order: the third is
    // the 300x900 one it expects enlarged, the fifth is small enough to be shown whole on its
    // card.
    static const QSize sizes[] = {{2560, 1440}, {800, 600}, {300, 900}, {1600, 300}, {40, 30}};
    // As the checks use them, the second argument has the pointer watched, the third lets a new
    // picture bring the line down, and the last limits how many pictures hang.
    host_->configure(true, pointer_, false, 12);
    for (int n = 1; n <= 5; ++n) {
        pictures_.push_back(makePicture(sizes[n - 1], n));
        host_->hang(pictures_.back(), {}, false);
        // Each picture is in the store before the next is hung, which keeps the line in the order
        // of pictures_; cardRect() pairs the two by index.
        waitUntil([&] { return host_->store().items().size() == n; }, 4000);
    }
    check(host_->store().items().size() == 5, QStringLiteral("%1 pictures hang").arg(5));
    check(!host_->isLineShown(), QStringLiteral("hung without a look (LinePeek off): the line stays up"));
    pause(2500);
    up_ = commitMb();
    // The same wait is measured without and then with the pointer watched, so the difference
    // between the two figures is what watching costs.
    host_->configure(true, false, false, 12);
    const double off = cpuPercent(6000);
    // The host is told it is blocked for as long as watching is measured; the flag is lifted again
    // at the end of the stage.
    held_ = true;
    host_->configure(true, true, false, 12);
    const std::uint64_t looks0 = host_->looks();
    const std::int64_t time0 = host_->lookTimeNs();
    const double on = cpuPercent(6000);
    const double lookMs = double(host_->lookTimeNs() - time0) / 1e6;
    perfLine(QStringLiteral("the pointer looked at %1 times in 6 s, %2 ms in all")
                 .arg(host_->looks() - looks0)
                 .arg(lookMs, 0, 'f', 2));
    perfLine(QStringLiteral("up: %1% of one core over 6 s with the pointer watched, %2% without the line watching; "
                            "commit %3 MB")
                 .arg(on, 0, 'f', 2)
                 .arg(off, 0, 'f', 2)
                 .arg(up_, 0, 'f', 1));
    // 30 ms of looking in 6000 ms is 0.5% of one core; the whole process may use up to 3%.
    check(lookMs < 30 && on < 3, QStringLiteral("up, it costs next to nothing (the looks under 0.5% of one core)"));
    host_->configure(true, pointer_, false, 12);
    held_ = false;
}

// Brings the line down twice: the first time includes making the window, the second shows how
// smoothly it slides. It leaves the line down and sets h_, iv_ and w_, which the later stages
// need. False means that no window came up.
bool LineCheck::comeDown()
{
    // Read before the line is asked for, to prove afterwards that it took no focus.
    const platform::WindowId front = platform::foregroundWindow();
    frames_ = std::make_unique<FrameLog>();
    QElapsedTimer t;
    t.start();
    host_->toggleAtCursor();
    const bool down = host_->isLineShown() && host_->window().nativeId() != 0;
    check(down, QStringLiteral("brought down"));
    if (!down)
        return false;
    h_ = host_->window().nativeId();
    host_->onPainted = [log = frames_.get()] { log->record(); };
    const QScreen* primary = QGuiApplication::primaryScreen();
    // A refresh rate of 1 or less is no usable figure, so 60 Hz is taken instead.
    const double rate = primary && primary->refreshRate() > 1 ? primary->refreshRate() : 60;
    iv_ = LineWindow::frameIntervalFor(rate);
    waitUntil([this] { return frames_->stats().count >= 1; }, 2000);
    perfLine(QStringLiteral("the first time down (the window made): first frame %1 ms after asked").arg(t.elapsed()));
    pause(900);
    // Sent up and waited out until the window is gone, so the measured slide starts from the top
    // with the window already made.
    host_->toggleAtCursor();
    waitUntil([this] { return !visible(); }, 1500);

    // Emptied before asking, so that only frames of this slide are counted.
    frames_->clear();
    t.restart();
    host_->toggleAtCursor();
    waitUntil([this] { return frames_->stats().count >= 1; }, 2000);
    const qint64 first = t.elapsed();
    pause(450);
    FrameStats stats = frames_->stats();
    perfLine(QStringLiteral("sliding down at %1 Hz: first frame %2 ms after asked, %3 frames, %4 ms between on "
                            "average, longest %5 ms")
                 .arg(rate, 0, 'f', 0)
                 .arg(first)
                 .arg(stats.count)
                 .arg(stats.average, 0, 'f', 1)
                 .arg(stats.longest, 0, 'f', 1));
    check(first <= 120, QStringLiteral("it starts down at once"));
    // At an interval of 17 ms at least int(200 / 17 * 0.8) = 9 frames must have come, with no gap
    // above 17 * 2.6 = 44.2 ms.
    check(stats.count >= int(200.0 / iv_ * 0.8) && stats.longest <= iv_ * 2.6,
        QStringLiteral("it slides down without a missed beat"));
    // More time before the geometry is read, because w_ must hold the final place and not one from
    // the slide.
    pause(450);
    w_ = host_->window().geometry();
    const QSize e = cl::stripSize(monitor_.size(), s_);
    check(w_.size() == e && w_.top() == monitor_.top(),
        QStringLiteral("the window is %1x%2 at the monitor's top (%3x%4 at %5,%6)")
            .arg(e.width())
            .arg(e.height())
            .arg(w_.width())
            .arg(w_.height())
            .arg(w_.left())
            .arg(w_.top()));
    check(platform::foregroundWindow() != h_, QStringLiteral("topmost, never activated"));
    check(platform::foregroundWindow() == front, QStringLiteral("the program in front stays in front"));
    const QImage grab = grabScreen(w_);
    check(savePicture(grab, QDir(out_).filePath(QStringLiteral("line-down.png"))), QStringLiteral("line-down.png"));
    compareCards(grab);
    const QPoint p = platform::surface::cursorPosition();
    // One rectangle around all five cards, with 40 pixels to spare above and 8 on the other sides.
    // If the pointer happens to rest there the window may rightly take the mouse, so the check
    // lets that pass.
    const QRect nearCards = cardRect(0).adjusted(-8, -40, 8, 8).united(cardRect(4).adjusted(-8, -40, 8, 8));
    check(!host_->window().mouseEnabled() || nearCards.contains(p),
        QStringLiteral("the mouse goes through it while the pointer is elsewhere"));
    // Run while the line is down, and it hands the line back down for the measurement that
    // follows.
    if (pointer_)
        zoomStage();

    frames_->clear();
    const double c0 = cpuMs();
    QElapsedTimer clock;
    clock.start();
    pause(3000);
    const double busy = (cpuMs() - c0) * 100 / double(std::max<qint64>(1, clock.elapsed()));
    stats = frames_->stats();
    const double commit = commitMb();
    perfLine(QStringLiteral("down and still: %1 frames and %2% of one core over 3 s, commit %3 MB (%4 more than up)")
                 .arg(stats.count)
                 .arg(busy, 0, 'f', 2)
                 .arg(commit, 0, 'f', 1)
                 .arg(commit - up_, 0, 'f', 1));
    // Two frames in 3 s are let through for a late repaint; more would mean that something goes on
    // animating.
    check(stats.count <= 2 && busy < 3, QStringLiteral("down and still, it draws nothing and costs little"));
    return true;
}

// Builds what each card should show from the picture that was hung, by way of the thumbnail and a
// PNG round trip, and looks for it at the card's place in the grab.
void LineCheck::compareCards(const QImage& grab)
{
    const QPoint p = platform::surface::cursorPosition();
    const bool twine = host_->window().twine();
    const QImage screen = grab.convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < 5; ++i) {
        const QRect r = cardRect(i);
        // The margin is wider below the card, 60 pixels against 40, as the larger picture of a
        // card comes up under it.
        if (r.adjusted(-40, -40, 40, 60).contains(p)) {
            logLine(QStringLiteral("card %1: the pointer is on it, not compared").arg(i + 1));
            continue;
        }
        const QSize size = pictures_[size_t(i)].size();
        const QSize shown = cl::fitThumb(size, s_);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        cl::thumbnail(pictures_[size_t(i)]).save(&buffer, "png");
        QImage expected = QImage::fromData(png, "png");
        // Scaled only when the thumbnail is not already at the shown size, since a needless pass
        // would alter its pixels.
        if (expected.size() != shown)
            expected = expected.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        expected = expected.convertToFormat(QImage::Format_RGB32);
        // The picture sits in the middle of its card: 108 wide in a card of 120 leaves 6 on each
        // side.
        const QPoint inCard((r.width() - shown.width()) / 2, (r.height() - shown.height()) / 2);
        // From desktop into grab coordinates; the grab starts at the window's top left corner.
        const QPoint offset = inCard + r.topLeft() - w_.topLeft();
        // At scale 1 this leaves out corners of 8 pixels and a band 7 high and 9 wide; at 1.5
        // corners of 12 and a band 11 high and 13 wide.
        CardMask mask{inCard, r, int(std::ceil(7 * s_)), int(std::ceil(4 * s_))};
        int d = countDiffering(expected, screen, offset, twine ? nullptr : &mask);
        // The card's place was rounded from fractions, so the picture may lie a pixel away; the
        // best of the five placements counts. With twine nothing is masked.
        for (const QPoint step : {QPoint(0, 1), QPoint(0, -1), QPoint(1, 0), QPoint(-1, 0)})
            d = std::min(d, countDiffering(expected, screen, offset + step, twine ? nullptr : &mask));
        const int all = shown.width() * shown.height();
        // One pixel in a thousand may differ: shown at 200x112 it has 22400 pixels, and 22 may be
        // off.
        check(all >= d * 1000,
            QStringLiteral("card %1 (%2x%3 shown %4x%5): its picture pixel for pixel on the screen (%6 of %7 differ)")
                .arg(i + 1)
                .arg(size.width())
                .arg(size.height())
                .arg(shown.width())
                .arg(shown.height())
                .arg(d)
                .arg(all));
    }
}

void LineCheck::goUp()
{
    host_->toggleAtCursor();
    check(!host_->isLineShown(), QStringLiteral("sent back up"));
    check(waitUntil([this] { return !visible(); }, 1500), QStringLiteral("its window is gone once it has slid up"));
}

void pointAt(QPoint point)
{
    platform::movePointer({point.x(), point.y()});
}

// Left Ctrl, in the evdev keycodes of the X server.
void ctrlKey(bool down)
{
    platform::pressKeycode(37, down);
}

// Moves the pointer to the top edge in the ways that should and should not bring the line down. It
// starts with the line up and the pointer watched, and ends with the limit of 12 restored and the
// pointer back at p0.
void LineCheck::edge(QPoint p0)
{
    const QRect& m = monitor_;
    const QPoint top(m.left() + m.width() / 2, m.top());
    const QPoint centre(m.left() + m.width() / 2, m.top() + m.height() / 2);
    const QPoint below(m.left() + m.width() / 2, m.top() + 2 * m.height() / 3);
    const auto down = [this] { return host_->isLineShown(); };
    // Steps of 12 scaled pixels every 30 ms, about 0.9 s in all, so the pointer spends longer at
    // the edge than a glance but does not rest in one place.
    for (int i = 0; i < 30; ++i) {
        pointAt(QPoint(m.left() + m.width() / 3 + 20 + i * int(12 * s_), m.top()));
        pause(30);
    }
    check(!down(), QStringLiteral("passing along the edge does not bring it down"));
    pointAt(centre);
    pause(300);
    // Set before the pointer reaches the edge, so that resting there is already judged by the new
    // rule; it is set back to None below, or the next descent would need Ctrl too.
    host_->setKey(LineHost::KeyMode::Ctrl);
    pointAt(top);
    pause(900);
    check(!down(), QStringLiteral("with Ctrl to hold, resting at the edge alone does not bring it down"));
    QElapsedTimer clock;
    clock.start();
    ctrlKey(true);
    const bool byKey = waitUntil(down, 1500);
    // Let go of whether or not the line came down; otherwise Ctrl would stay pressed for the whole
    // desktop.
    ctrlKey(false);
    check(
        byKey, QStringLiteral("Ctrl held with the pointer resting there brings it down (%1 ms)").arg(clock.elapsed()));
    pause(500);
    check(down(), QStringLiteral("and it stays down with the key let go of, the pointer still there"));
    pointAt(centre);
    check(waitUntil([&] { return !down(); }, 1500), QStringLiteral("the pointer's leaving takes it back up as ever"));
    host_->setKey(LineHost::KeyMode::None);
    pause(600);
    pointAt(top);
    clock.restart();
    const bool rested = waitUntil(down, 1500);
    check(rested, QStringLiteral("resting at the middle of the top edge brings it down (%1 ms)").arg(clock.elapsed()));
    pause(500);
    // The cards can only be worked on with the line down; without it these steps would click on
    // whatever lies beneath.
    if (rested)
        onTheCards();
    pointAt(below);
    clock.restart();
    const bool left = waitUntil([&] { return !down(); }, 2000);
    check(left, QStringLiteral("the pointer gone, it goes back up (%1 ms)").arg(clock.elapsed()));
    if (rested)
        editAndTakeDown(top, centre, below);

    pause(400);
    // With a single picture hanging the strip is narrower than the band at the edge, so the band's
    // end lies beside it. The following stages count from the store's size as they find it, not
    // from five.
    host_->configure(true, true, false, 1);
    pause(300);
    const auto monitors = platform::screen::monitors();
    // Asks for the point one pixel above the monitor, with no fallback, to learn whether another
    // monitor adjoins there; the band depends on it.
    const bool above
        = platform::screen::monitorAt(monitors, top.x(), m.top() - 1, platform::screen::Fallback::None) >= 0;
    const QRect band = cl::edgeZone(m, s_, above);
    const QPoint spot(band.left() + int(std::lround(4 * s_)), m.top());
    pointAt(spot);
    if (waitUntil(down, 1500)) {
        const bool inStrip = cl::stripBounds(host_->window().itemRects(), m, s_).contains(spot);
        // Counts each change from down to up, sampled every 20 ms over 1.6 s. Looking only at the
        // end would miss a line that keeps going up and coming back.
        int ups = 0;
        bool previous = true;
        clock.restart();
        while (clock.elapsed() <= 1599) {
            pause(20);
            const bool now = down();
            if (previous && !now)
                ++ups;
            previous = now;
        }
        check(!inStrip, QStringLiteral("the end of the band is aside of the one picture that hangs"));
        check(ups == 0 && down(), QStringLiteral("resting there it stays down: went up %1 times").arg(ups));
        pointAt(QPoint(spot.x(), m.top() + 2 * m.height() / 3));
        check(waitUntil([&] { return !down(); }, 2000),
            QStringLiteral("and goes up once the pointer has left from there"));
    } else {
        check(false, QStringLiteral("resting at the end of the band brings it down"));
    }
    host_->configure(true, true, false, 12);
    pause(400);
    pointAt(p0);
}

// The pointer resting on a card shows its picture larger under it, lets the
// mouse through and takes no focus; it goes as the pointer leaves the card.
void LineCheck::zoomStage()
{
    // Kept so that the pointer can be put back before the line is measured at rest.
    const QPoint rest = platform::surface::cursorPosition();
    const platform::WindowId front = platform::foregroundWindow();
    const LineZoom& zoom = host_->window().zoom();
    const QRect c2 = cardRect(2);
    pointAt(c2.center());
    // Both checks hang on this moment: after 250 ms the window must already take the mouse, and
    // the larger picture must not have come yet.
    pause(250);
    check(
        underPointer(c2.center()), QStringLiteral("on a card the window takes the mouse (brought down from the tray)"));
    check(!zoom.isShown(), QStringLiteral("its larger picture not at once: the pointer has only just come"));
    QElapsedTimer clock;
    clock.start();
    const bool shown = waitUntil([&] { return zoom.isShown(); }, 2000);
    check(shown,
        QStringLiteral("resting on a card shows its picture larger (%1 ms after the 250 already waited)")
            .arg(clock.elapsed()));
    if (shown) {
        pause(250);
        // 300x900 is the size of the third picture in hangAndWatch(); the two must be changed
        // together.
        const QRect z = cl::peekRect(QSize(300, 900), c2, monitor_, s_);
        const auto facts = platform::windowFacts(zoom.nativeId());
        // Without facts about the window the rectangle stays empty and the check below fails.
        const QRect shownAt
            = facts ? QRect(facts->rect.x, facts->rect.y, facts->rect.width, facts->rect.height) : QRect();
        check(LineZoom::frameRect(z, s_) == shownAt && c2.bottom() < z.top() && monitor_.contains(z),
            QStringLiteral("it is under its card, on the monitor: %1x%2 at %3,%4")
                .arg(z.width())
                .arg(z.height())
                .arg(z.left())
                .arg(z.top()));
        // QRect's bottom is the last row inside, hence the + 1. With the monitor's bottom at 1079,
        // the picture's top at 200 and scale 1, the room is 1079 - 200 - 20 + 1 = 860.
        check(z.size() == QSize(300, 900) || z.height() == monitor_.bottom() - z.top() - int(std::lround(20 * s_)) + 1,
            QStringLiteral("at its own size, or as much of it as the room under the card takes"));
        check(!hits(z.center(), zoom.nativeId()), QStringLiteral("the mouse goes through it"));
        check(platform::foregroundWindow() == front, QStringLiteral("and it takes no focus"));
        const QImage grab = grabScreen(z);
        savePicture(grab, QDir(out_).filePath(QStringLiteral("line-zoom.png")));
        savePicture(grabScreen(shownAt.united(c2)), QDir(out_).filePath(QStringLiteral("line-zoom-around.png")));
        // Only at full size does a pixel of the picture match one on the screen; a reduced one is
        // not compared.
        if (z.size() == QSize(300, 900)) {
            const QImage expected = pictures_[2].convertToFormat(QImage::Format_RGB32);
            const QImage seen = grab.convertToFormat(QImage::Format_RGB32);
            std::int64_t differing = 0;
            for (int y = 0; y < 900; ++y)
                for (int x = 0; x < 300; ++x)
                    differing += seen.isNull() || (expected.pixel(x, y) & 0xFFFFFF) != (seen.pixel(x, y) & 0xFFFFFF);
            check(300 * 900 >= differing * 1000,
                QStringLiteral("its pixels one for one on the screen (%1 differ)").arg(differing));
        }
        // The fifth picture is the 40x30 one. Moving onto it must close the larger picture of the
        // third and bring up none of its own.
        pointAt(cardRect(4).center());
        check(
            waitUntil([&] { return !zoom.isShown(); }, 500), QStringLiteral("it goes as the pointer leaves its card"));
        pause(750);
        check(!zoom.isShown(), QStringLiteral("a picture the card shows whole already is not shown again"));
    }
    pointAt(rest);
    pause(900);
    // With the pointer taken away from the cards the line may have gone up; comeDown() goes on to
    // measure it down, so it is fetched back.
    if (!host_->isLineShown()) {
        host_->toggleAtCursor();
        pause(450);
    }
}

// Stands for the order of the cards. Widths travel with their pictures, while the places of the
// cards shift as soon as one is moved.
QList<int> LineCheck::cardWidths() const
{
    QList<int> widths;
    for (const QRect& r : host_->window().itemRects())
        widths << r.width();
    return widths;
}

// Holds the from-th card and moves it along the rope onto the to-th card's
// place; whether the line held a card and stayed down meanwhile.
bool LineCheck::dragAlong(int from, int to)
{
    // Read before the button goes down, because the cards make room during the drag and these
    // rectangles change.
    const QList<QRect> rects = host_->window().itemRects();
    if (from >= rects.size() || to >= rects.size())
        return false;
    const QPoint a = rects[from].center();
    const QPoint b = rects[to].center();
    pointAt(a);
    pause(250);
    platform::pressButton(platform::PointerButton::Left, true);
    pause(120);
    for (int k = 1; k <= 20; ++k) {
        // Multiplied before dividing, so the twentieth step lands exactly on the target: from 100
        // to 500 each step is 20 pixels.
        pointAt(QPoint(a.x() + k * (b.x() - a.x()) / 20, a.y()));
        pause(25);
    }
    // Has to be read before the button is let go of, as the hold ends there.
    const bool held = host_->isBusy() && host_->isLineShown();
    pause(200);
    if (from < to)
        savePicture(grabScreen(w_), QDir(out_).filePath(QStringLiteral("line-sort.png")));
    platform::pressButton(platform::PointerButton::Left, false);
    pause(400);
    return held;
}

// Drags the first card's neighbour into the program at "--drop-target",
// which writes the path of the file it was given into "--drop-log".
void LineCheck::dragOut()
{
    const QString logPath = valueAfter(args_, QStringLiteral("--drop-log"));
    const QStringList target = valueAfter(args_, QStringLiteral("--drop-target")).split(QLatin1Char(','));
    // The stage is optional and passes over quietly unless the target is given as "x,y" together
    // with a log path.
    if (!args_.contains(QLatin1String("--drop-target")) || target.size() != 2 || logPath.isEmpty())
        return;
    const QPoint start = cardRect(1).center();
    pointAt(start);
    pause(250);
    if (!underPointer(start)) {
        check(false, QStringLiteral("the card to drag is under the pointer"));
        return;
    }
    const QPoint end(target[0].toInt(), target[1].toInt());
    // The line hands the file over in a drag loop on this thread: the input comes from another.
    struct Record {
        std::atomic<bool> midDown{false};
        std::atomic<bool> done{false};
        std::atomic<bool> down{true};
    };
    // Shared with the detached thread, which may still be running when the wait below gives up and
    // this method returns.
    const auto record = std::make_shared<Record>();
    // Takes about 120 + 20 * 30 + 400 = 1120 ms, well within the 6 s limit.
    std::thread([record, start, end] {
        platform::pressButton(platform::PointerButton::Left, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        for (int k = 1; k <= 20; ++k) {
            platform::movePointer(
                {start.x() + k * (end.x() - start.x()) / 20, start.y() + k * (end.y() - start.y()) / 20});
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // Taken halfway along the path. The thread reads a copy of the line's state and leaves
            // the host to the main thread, which refreshes that copy in the wait below.
            if (k == 10)
                record->midDown = record->down.load();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        platform::pressButton(platform::PointerButton::Left, false);
        record->done = true;
    }).detach();
    const bool done = waitUntil(
        [&] {
            record->down = host_->isLineShown();
            return record->done.load();
        },
        6000);
    // Should the thread not have finished, the button is released from here so that the desktop is
    // not left with it held down.
    if (!done)
        platform::pressButton(platform::PointerButton::Left, false);
    QString path;
    const bool logged = waitUntil(
        [&] {
            // Read again on each try until a PNG's path shows up, since the other program writes
            // its log in its own time.
            const std::optional<QByteArray> said = readOutsideFileStart(logPath, dropLogLimit);
            path = said ? QString::fromUtf8(*said).trimmed() : QString();
            return path.contains(QLatin1String(".png"));
        },
        3000);
    const QString name = QFileInfo(path).fileName();
    check(logged && name.startsWith(QLatin1String("Quillet_")) && QFileInfo(path).isFile(),
        QStringLiteral("dragged into another program, it is given the picture's file (%1)").arg(name));
    check(record->midDown, QStringLiteral("the line stays down while a card is dragged"));
    check(host_->store().items().size() == 5, QStringLiteral("and the picture is still on the line"));
    const auto pointer = platform::queryPointer();
    check(pointer && !pointer->leftDown, QStringLiteral("the mouse button is up again"));
}

// The real pointer on the cards: the mouse taken and let through, a click
// that copies, a double click that pins, a card moved along the rope and back,
// and a card dragged into another program.
void LineCheck::onTheCards()
{
    const QRect c1 = cardRect(1);
    const QRect c2 = cardRect(2);
    pointAt(c2.center());
    pause(250);
    check(underPointer(c2.center()), QStringLiteral("on a card the window takes the mouse"));
    // The middle of the gap, tested only with more than 6 pixels free on both sides. Edges at 200
    // and 220 give 210, which is tested; edges at 200 and 212 give 206, which is not.
    const QPoint gap((c2.left() - c1.right()) / 2 + c1.right(), c2.center().y());
    if (c1.right() + 6 < gap.x() && gap.x() < c2.left() - 6) {
        // With this fault asked for the probe lies on a card, where the window takes the mouse, so
        // the check has to fail.
        const QPoint probe = faultWanted("line-gap-on-card") ? c2.center() : gap;
        pointAt(probe);
        pause(250);
        check(!underPointer(probe), QStringLiteral("between two cards the mouse goes through"));
    }
    pointAt(c2.center());
    pause(250);
    if (underPointer(c2.center())) {
        const platform::WindowId front = platform::foregroundWindow();
        platform::pressButton(platform::PointerButton::Left, true);
        platform::pressButton(platform::PointerButton::Left, false);
        // The first click of the run, hence exactly one copy.
        check(waitUntil([this] { return copies_ == 1; }, 2000), QStringLiteral("a click copies the picture"));
        check(platform::foregroundWindow() == front, QStringLiteral("and the click takes no focus"));
        pause(200);
        savePicture(grabScreen(w_), QDir(out_).filePath(QStringLiteral("line-copied.png")));
    }
    if (underPointer(c2.center())) {
        host_->setDoubleClick(LineHost::DoubleClick::Pin);
        for (int i = 0; i < 2; ++i) {
            platform::pressButton(platform::PointerButton::Left, true);
            platform::pressButton(platform::PointerButton::Left, false);
            // Keeps the two clicks close enough together to count as a double click.
            pause(70);
        }
        check(waitUntil([this] { return pins_ == 1; }, 2000) && edits_ == 0,
            QStringLiteral("a double click pins when that is chosen"));
        check(host_->isLineShown(), QStringLiteral("and the line stays for the next one"));
        // Set back, because editAndTakeDown() expects a double click to edit.
        host_->setDoubleClick(LineHost::DoubleClick::Edit);
    }
    const QList<int> w0 = cardWidths();
    // The double click may have added copies of its own, so the drag is judged against this
    // reading and not against 1.
    const int copies0 = copies_;
    check(dragAlong(0, 2), QStringLiteral("a card moved along the rope holds the line down"));
    QList<int> moved = w0;
    // The order expected after the drag: A B C D E becomes B C A D E. With fewer than three cards
    // the list stays as it was.
    if (moved.size() >= 3)
        moved.move(0, 2);
    check(cardWidths() == moved,
        QStringLiteral("let go of two places along, it hangs there and the two between have made room"));
    check(copies_ == copies0 && !host_->isBusy() && host_->isLineShown(),
        QStringLiteral("no click of it, and the line still down"));
    // Undone because cardRect() pairs cards with pictures by their first order, and dragOut() and
    // the editing step still use it.
    dragAlong(2, 0);
    check(cardWidths() == w0, QStringLiteral("and moved back, the row is as it was"));
    dragOut();
}

// A double click that edits, then two cards taken down from the right by
// their 取下 control, the line down from the edge each time.
void LineCheck::editAndTakeDown(QPoint top, QPoint centre, QPoint below)
{
    const auto down = [this] { return host_->isLineShown(); };
    pause(400);
    pointAt(top);
    if (waitUntil(down, 1500)) {
        pause(500);
        const QPoint c2 = cardRect(2).center();
        pointAt(c2);
        pause(250);
        if (underPointer(c2)) {
            for (int i = 0; i < 2; ++i) {
                platform::pressButton(platform::PointerButton::Left, true);
                platform::pressButton(platform::PointerButton::Left, false);
                pause(70);
            }
            // The one pin is from the double click in onTheCards(); a second would mean that this
            // one pinned as well.
            check(waitUntil([this] { return edits_ == 1; }, 2000) && pins_ == 1,
                QStringLiteral("a double click edits unless chosen otherwise"));
            check(waitUntil([&] { return !down(); }, 1000),
                QStringLiteral("and the line gets out of the editing window's way"));
        }
    }
    pause(400);
    // Away to the centre and back, so that the pointer arrives at the edge anew whether or not the
    // steps above were run.
    pointAt(centre);
    pause(300);
    pointAt(top);
    if (!waitUntil(down, 1500)) {
        check(false, QStringLiteral("down by the edge, for taking cards down"));
        return;
    }
    pause(500);
    const qsizetype items0 = host_->store().items().size();
    const LineWindow::Metrics m = LineWindow::metrics(host_->window().twine());
    // The item's rectangle begins above the card itself, so the control lies lower by the gap and
    // the rise of the peg, on top of the inset of 14 scaled pixels.
    const int off = int(std::lround((m.gap + m.pegRise) * s_));
    for (int k = 1; k <= 2; ++k) {
        // Read anew each time, since the last card is another one after the first was taken down.
        const QList<QRect> rects = host_->window().itemRects();
        check(!rects.isEmpty(), QStringLiteral("a card is under the pointer for 取下 %1").arg(k));
        if (rects.isEmpty())
            break;
        const QRect card = rects.last();
        const int inset = int(std::lround(14 * s_));
        const QPoint spot(card.right() - inset, card.top() + inset + off);
        // With this fault asked for the click lands at the left of the card instead of on the
        // control, and the check on the store's size must fail.
        pointAt(faultWanted("line-take-down-beside") ? QPoint(card.left() + inset, card.center().y()) : spot);
        pause(250);
        platform::pressButton(platform::PointerButton::Left, true);
        platform::pressButton(platform::PointerButton::Left, false);
        check(waitUntil([&] { return host_->store().items().size() == items0 - k; }, 2000),
            QStringLiteral("取下 takes card %1 from the right down").arg(k));
        // Time enough for the line to go up if losing the card under the pointer were mistaken for
        // the pointer's leaving.
        pause(700);
        check(down(), QStringLiteral("and the line stays down, the pointer where it was"));
        if (k == 1)
            check(host_->window().itemRects() == rects.mid(0, rects.size() - 1),
                QStringLiteral("the other cards hang where they were"));
    }
    pointAt(below);
    check(waitUntil([&] { return !down(); }, 2000), QStringLiteral("and goes up once the pointer has left"));
}

// Measures a picture that arrives while the line is up, then what the line leaves behind in
// memory. The two long waits make it the slowest stage, at more than 43 s.
void LineCheck::newPictures()
{
    host_->configure(true, pointer_, true, 12);
    const qsizetype n = host_->store().items().size();
    pictures_.push_back(makePicture({1200, 800}, 6));
    host_->hang(pictures_.back(), {}, false);
    QElapsedTimer a;
    a.start();
    frames_->clear();
    const bool down = waitUntil([this] { return host_->isLineShown(); }, 3000);
    check(down, QStringLiteral("a new picture brings it down (%1 ms after)").arg(a.elapsed()));
    pause(960);
    const FrameStats stats = frames_->stats();
    perfLine(QStringLiteral("a new picture dropping and swinging: %1 frames, %2 ms between on average, longest %3 ms")
                 .arg(stats.count)
                 .arg(stats.average, 0, 'f', 1)
                 .arg(stats.longest, 0, 'f', 1));
    // At 17 ms this asks for int(700 / 17 * 0.8) = 32 frames, with the same limit on a single gap
    // as for the slide.
    check(stats.count >= int(700.0 / iv_ * 0.8) && stats.longest <= iv_ * 2.6,
        QStringLiteral("it swings without a missed beat"));
    pictures_.push_back(makePicture({900, 700}, 7));
    host_->hang(pictures_.back(), {}, false);
    // Counts both new pictures, so the grab 230 ms later is timed from the second one's entry into
    // the store and not from the call.
    waitUntil([&] { return host_->store().items().size() == n + 2; }, 3000);
    pause(230);
    savePicture(grabScreen(w_), QDir(out_).filePath(QStringLiteral("line-arrive.png")));
    a.restart();
    const QPoint p2 = platform::surface::cursorPosition();
    // A pointer at the line, or up to 40 pixels below it, keeps it down, so waiting for it to go
    // up would only fail.
    if (QRect(w_.left(), w_.top(), w_.width(), w_.height() + 40).contains(p2)) {
        logLine(QStringLiteral("the pointer is at the line: it stays, not waited for"));
    } else {
        const bool back = waitUntil([this] { return !host_->isLineShown(); }, 4500);
        // It has to stay for more than 1.5 s after the grab, long enough to be seen, and be gone
        // within 4.5 s.
        check(back && a.elapsed() > 1500, QStringLiteral("and it goes back by itself (%1 ms)").arg(a.elapsed()));
    }
    pause(400);
    const bool gone = waitUntil([this] { return !visible(); }, 4000);
    // The memory figures mean something only with the window gone, so the rest of the stage is
    // left out.
    if (!gone)
        return;
    const double c1 = commitMb();
    pause(21500);
    const double later = commitMb();
    perfLine(QStringLiteral("up again: commit %1 MB; 20 s later: %2 MB (%3 more than before it first came down)")
                 .arg(c1, 0, 'f', 1)
                 .arg(later, 0, 'f', 1)
                 .arg(later - up_, 0, 'f', 1));
    // The base for the second use: it already holds what is spent only once, so what a further use
    // adds can be told apart.
    const double rest = commitMb();
    check(rest - up_ < 24,
        QStringLiteral(
            "little of it stays in memory once it is up (the pictures written and read here, not the window)"));
    host_->toggleAtCursor();
    pause(1500);
    const double c3 = commitMb();
    host_->toggleAtCursor();
    waitUntil([this] { return !visible(); }, 4000);
    pause(21500);
    const double after = commitMb();
    perfLine(QStringLiteral("down a second time: commit %1 MB (%2 more than at rest); 20 s after going up: %3 MB (%4 "
                            "from the rest before)")
                 .arg(c3, 0, 'f', 1)
                 .arg(c3 - rest, 0, 'f', 1)
                 .arg(after, 0, 'f', 1)
                 .arg(after - rest, 0, 'f', 1));
    // Judged against the rest after the first use and not against up_, so only memory that grows
    // with repeated use fails here.
    check(after - rest < 8, QStringLiteral("what a use takes is given back"));
}

void LineCheck::onRequest()
{
    // The line must be up first, or the check below would find it down already.
    host_->hide();
    host_->configure(true, false, false, 12);
    const qsizetype n = host_->store().items().size();
    pictures_.push_back(makePicture({640, 480}, 8));
    // LinePeek is off, so the request in the last argument is the only thing here that can bring
    // the line down.
    host_->hang(pictures_.back(), {}, true);
    check(waitUntil([&] { return host_->isLineShown() && host_->store().items().size() == n + 1; }, 3000),
        QStringLiteral("a picture hung on request brings the line down with LinePeek off"));
}

// Takes things apart in order: the host goes before its folder is wiped, and the capture before
// the engine it points to.
void LineCheck::end()
{
    host_->hide();
    host_.reset();
    capture_.reset();
    engine_.reset();
    // Left out when it cannot be written; the checks' verdict does not hang on it.
    writeOutput(QDir(out_).filePath(QStringLiteral("performance.txt")),
        (perf_.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    wipeFolder(folder_);
    check(!QFileInfo::exists(folder_), QStringLiteral("its folder is empty and gone"));
    logLine(QStringLiteral("line checks: %1").arg(passed_ ? QStringLiteral("passed") : QStringLiteral("failed")));
}

// Returns 0 when all checks have passed and 4 otherwise. Without a monitor, or when the line does
// not come down, it tidies up and stops early, since the later stages need both.
int LineCheck::run()
{
    if (!setUp()) {
        check(false, QStringLiteral("a monitor under the pointer"));
        wipeFolder(folder_);
        return 4;
    }
    hangAndWatch();
    if (!comeDown()) {
        // comeDown() fails before it sets onPainted, so nothing points to the log yet and it may
        // go before the host.
        frames_.reset();
        host_.reset();
        capture_.reset();
        engine_.reset();
        wipeFolder(folder_);
        return 4;
    }
    goUp();
    // Without "--pointer" the stages that need the real pointer are left out, and the five cards
    // are still hanging when newPictures() starts.
    if (pointer_)
        edge(p0_);
    newPictures();
    onRequest();
    end();
    return passed_ ? 0 : 4;
}

} // namespace

// Reads the output folder from "--preview-capture-tools"; "--pointer", "--dark", "--twine",
// "--drop-target" and "--drop-log" choose what is tried and how the line looks.
int runLine(const QStringList& arguments)
{
    LineCheck check(arguments);
    return check.run();
}

} // namespace qx::captureplugin::preview
