/*
 * Runs the line of hung pictures: it writes new ones to disk, lists them in the store, feeds the
 * window and decides when the line drops and goes up again. File work for hanging and for most
 * reads runs on detached threads, which get copies and post their result back to the application's
 * thread, where the store and window are used. A single poll timer watches the pointer, both for a
 * dwell at the top edge while the line is up and for leaving while it is down. Changes to the
 * entries are followed by refresh(), and changes to whether the line is shown by updatePoll(),
 * except that switching the line off stops the timer directly.
 */
#include "capture/pins/line_host.h"

#include "capture/annotation/annotation_package.h"
#include "capture/pins/line_geometry.h"
#include "capture/settings/clipboard_pictures.h"
#include "capture/stores/copy_as_file.h"
#include "capture/stores/store_paths.h"
#include "qx/platform/clock.h"
#include "qx/platform/files.h"
#include "qx/platform/input_idle.h"
#include "qx/platform/memory.h"
#include "qx/platform/screen.h"
#include "qx/platform/surface.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window_stacking.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPointer>
#include <QScreen>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

namespace qx::captureplugin {

namespace cl = capture::line;

namespace {

std::int64_t tickNow()
{
    return platform::tickMilliseconds();
}

// Hung pictures hold screen contents: owner-only files, written atomically.
platform::ErrorCode writeBytes(const QString& path, const QByteArray& bytes)
{
    return platform::writeFileAtomically(QFile::encodeName(path).toStdString(),
        std::string_view(bytes.constData(), std::size_t(bytes.size())), false, 0600);
}

platform::ErrorCode writePng(const QString& path, const QImage& picture)
{
    // The picture is encoded in memory first, so a failed encoding leaves the target file
    // untouched. PNG is lossless; the quality value only trades size against time.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(50);
    return writer.write(picture) ? writeBytes(path, bytes) : platform::error::genFailure;
}

// Writes the picture, then the thumbnail, then the project if the item names one, and stops at the
// first failure, whose code it returns.
platform::ErrorCode writeFiles(const cl::Item& item, const QImage& picture, const QByteArray& project)
{
    try {
        if (item.file.isEmpty())
            return platform::error::genFailure;
        if (!capture::makeDataFolder(QFileInfo(item.file).absolutePath()))
            return platform::error::pathNotFound;
        platform::ErrorCode code = writePng(item.file, picture);
        if (code == platform::error::success)
            code = writePng(item.thumb, cl::thumbnail(picture));
        if (code == platform::error::success && !item.project.isEmpty())
            code = writeBytes(item.project, project);
        return code;
    } catch (...) {
        return platform::error::genFailure;
    }
}

QByteArray readProject(const cl::Item& item)
{
    return item.project.isEmpty() ? QByteArray() : capture::annot::readPackageFile(item.project);
}

struct MonitorInfo {
    QRect rect;
    double scale = 1;
    double refreshRate = 60;
};

QRect toRect(const platform::screen::Rect& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

double refreshRateOf(const std::string& name)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        // The platform's monitor and Qt's screen are matched by name. Without a match, or with a
        // rate of 1 or less, 60 is assumed.
        if (screen->name().toStdString() == name && screen->refreshRate() > 1)
            return screen->refreshRate();
    }
    return 60;
}

// Joins the platform's monitor data with Qt's refresh rate; nullopt when the fallback finds no
// monitor. A monitor without a known dpi counts as scale 1.
std::optional<MonitorInfo> monitorAt(
    const std::vector<platform::screen::Monitor>& monitors, QPoint point, platform::screen::Fallback fallback)
{
    const int i = platform::screen::monitorAt(monitors, point.x(), point.y(), fallback);
    if (i < 0)
        return std::nullopt;
    const auto& m = monitors[size_t(i)];
    return MonitorInfo{toRect(m.rect), m.dpi > 0 ? m.scale() : 1.0, refreshRateOf(m.name)};
}

bool monitorContains(const std::vector<platform::screen::Monitor>& monitors, QPoint point)
{
    return platform::screen::monitorAt(monitors, point.x(), point.y(), platform::screen::Fallback::None) >= 0;
}

} // namespace

LineHost::LineHost(const QString& folder, Callbacks callbacks, QObject* parent)
    : QObject(parent)
    , store_(folder)
    , callbacks_(std::move(callbacks))
{
    // The hooks capture this directly, which works because window_ is owned by this object.
    LineWindow::Callbacks hooks;
    hooks.clicked = [this](std::uint64_t id) { copy(id); };
    hooks.doubleClicked = [this](std::uint64_t id) { doubleClicked(id); };
    hooks.menuRequested = [this](std::uint64_t id) { menu(id); };
    hooks.takeDownRequested = [this](std::uint64_t id) { takeDown(id); };
    hooks.filePath = [this](std::uint64_t id) {
        const auto item = store_.find(id);
        return item ? item->file : QString();
    };
    hooks.moved = [this](std::uint64_t id, int index) {
        if (store_.move(id, index))
            refresh(0);
    };
    hooks.busy = [this](bool running) { busy_ = running; };
    hooks.look = [this] { return callbacks_.look ? callbacks_.look() : LineWindow::Look(); };
    hooks.hidden = [this] {
        // The heap keeps the freed pictures, thumbnails and surface of the
        // line's use; a moment after it is up, once the window system has let
        // go of the window's buffers too, they go back to the system.
        QTimer::singleShot(heapTrimDelayMs, this, [] { platform::trimHeap(); });
        touch();
    };
    hooks.painted = [this] {
        if (onPainted)
            onPainted();
    };
    window_ = std::make_unique<LineWindow>(std::move(hooks));
    // Looks are 30 to 400 ms apart and need no exact timing, so the coarse timer lets the system
    // group wake-ups.
    pollTimer_.setTimerType(Qt::CoarseTimer);
    connect(&pollTimer_, &QTimer::timeout, this, &LineHost::poll);
    if (qGuiApp) {
        // Screen signals only mark the list as stale; it is queried again when next needed, so a
        // burst of changes costs one query.
        const auto watch = [this](QScreen* screen) {
            for (auto changed : {&QScreen::geometryChanged, &QScreen::virtualGeometryChanged})
                connect(screen, changed, this, [this] { monitorsStale_ = true; });
            connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { monitorsStale_ = true; });
        };
        for (QScreen* screen : QGuiApplication::screens())
            watch(screen);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
            monitorsStale_ = true;
            watch(screen);
        });
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { monitorsStale_ = true; });
    }
}

// Returns the cached list and refills it after a screen change. Without a GUI application no
// signals arrive, so then it queries on each call. The reference is to the member, whose contents
// a later call may replace.
const std::vector<platform::screen::Monitor>& LineHost::knownMonitors()
{
    if (monitorsStale_ || !qGuiApp) {
        knownMonitors_ = platform::screen::monitors();
        monitorsStale_ = false;
    }
    return knownMonitors_;
}

LineHost::~LineHost() = default;

void LineHost::ensureLoaded()
{
    if (loaded_)
        return;
    // Set before loading, so the store is loaded at most once, whatever the outcome.
    loaded_ = true;
    store_.load();
}

void LineHost::touch()
{
    if (callbacks_.activity)
        callbacks_.activity();
}

// Hangs a picture in three steps: reserve an item here, write its files on a thread, then finish
// in hangDone(). done, if given, gets false at once when the line is off or the picture is null;
// otherwise it is called later from the event loop.
void LineHost::hang(const QImage& picture, const QByteArray& project, bool show, std::function<void(bool)> done)
{
    if (!on_ || picture.isNull()) {
        if (done)
            done(false);
        return;
    }
    ensureLoaded();
    // Reserving before the thread starts settles the file names here, so the worker needs only its
    // copy of the item and never touches the store.
    const cl::Item item = store_.reserve(picture.size(), !project.isEmpty(), QDateTime::currentMSecsSinceEpoch());
    std::thread([self = QPointer<LineHost>(this), item, picture, project, show, done = std::move(done)] {
        const platform::ErrorCode written = writeFiles(item, picture, project);
        QMetaObject::invokeMethod(qApp, [self, item, written, show, done] {
            // The host may be destroyed while the files are written. self is tested on the
            // application's thread, and the caller still gets its answer.
            if (self)
                self->hangDone(item, written, show, done);
            else if (done)
                done(false);
        });
    }).detach();
}

void LineHost::hangDone(
    const cl::Item& item, platform::ErrorCode written, bool show, const std::function<void(bool)>& done)
{
    platform::ErrorCode code = written;
    // The line may have been switched off during the write. The picture is then dropped as well,
    // but not reported as a failure, since code is still success.
    if (code == platform::error::success && on_) {
        // A picture the index does not name would be gone after a restart.
        store_.add(item, &code);
    }
    if (code != platform::error::success || !on_) {
        qWarning() << "Screen capture: a picture could not be hung on the line";
        store_.unreserve(item);
        // Each hang the person asked for is told; automatic ones once until one is written again.
        if (code != platform::error::success && (show || !hangsFailing_) && callbacks_.hangFailed)
            callbacks_.hangFailed(store_.folder(), code);
        // Being switched off during a write leaves this flag as it was; only a real failure sets
        // it and only a completed hang clears it.
        hangsFailing_ = hangsFailing_ || code != platform::error::success;
        if (done)
            done(false);
        return;
    }
    hangsFailing_ = false;
    if (done)
        done(true);
    const bool wasShown = shown_;
    bool drop = false;
    // A line that is up drops for a new picture if peeking is on or the caller asked for it, and
    // nothing blocks it. The monitor is set before refresh(), so the window has its place and
    // scale when it gets the new entry.
    if (!wasShown && (peek_ || show) && !(callbacks_.blocked && callbacks_.blocked()))
        drop = setMonitorAt(platform::surface::cursorPosition());
    refresh(item.id);
    // A line already down stays where it is and is just held a while longer, so the new picture
    // can be seen.
    if (wasShown)
        leave_.holdUntil(tickNow() + hungStayMs);
    else if (drop)
        showOn(monitor_, s_, ShowReason::Hung);
    updatePoll();
    touch();
}

// Reads the entry's picture and project on a thread and hands them to then on the application's
// thread. then is not called if the entry is unknown, the picture cannot be read or the host is
// gone, so callers may capture this in it.
void LineHost::withPicture(std::uint64_t id, std::function<void(const QImage&, const QByteArray&)> then)
{
    const auto item = store_.find(id);
    if (!item || !then)
        return;
    std::thread([self = QPointer<LineHost>(this), item = *item, then = std::move(then)] {
        QImage picture;
        QByteArray project;
        try {
            picture = readPictureFileChecked(item.file, "png", clipboard::maxKeptPicturePixels);
            project = readProject(item);
        } catch (...) {
            // A throw while reading the project also discards the picture, so then never gets a
            // picture whose project failed that way.
            picture = QImage();
        }
        QMetaObject::invokeMethod(qApp, [self, then, picture, project] {
            if (self && !picture.isNull())
                then(picture, project);
        });
    }).detach();
}

void LineHost::copy(std::uint64_t id)
{
    if (!store_.find(id))
        return;
    // The flash answers the click at once, before the file has been read.
    window_->flashCopied(id);
    withPicture(id, [this](const QImage& picture, const QByteArray& project) {
        if (callbacks_.copy)
            callbacks_.copy(picture, project);
    });
}

void LineHost::edit(std::uint64_t id)
{
    const auto item = store_.find(id);
    if (!item || !callbacks_.edit)
        return;
    // Unlike the other actions this passes the file's path rather than a decoded picture, and
    // reads the project on the calling thread.
    callbacks_.edit(id, item->file, readProject(*item));
    retract();
}

// Centres the picture across the monitor just below the strip, moving it up if it would pass the
// bottom. On 1920 by 1080 at scale 1 the strip is 202 high: a picture 800 by 600 goes to (560,
// 202), one 1000 high starts at 80, and one larger than the monitor starts at its top left.
QPoint LineHost::pinPoint(QSize size, const QRect& m, double s)
{
    const int dx = (m.width() - size.width()) / 2;
    const int h = int(std::lround(cl::stripHeight(m.width() / s) * s));
    const int dy = std::min(m.height() - size.height(), h);
    return QPoint(dx >= 1 ? m.left() + dx : m.left(), dy >= 1 ? m.top() + dy : m.top());
}

void LineHost::pinToScreen(std::uint64_t id)
{
    // Monitor and scale are copied now, so the pin lands where the line was when asked, even if
    // the line moves during the read.
    withPicture(id, [this, m = monitor_, s = s_](const QImage& picture, const QByteArray& project) {
        if (callbacks_.pin)
            callbacks_.pin(picture, project, pinPoint(picture.size(), m, s));
    });
}

void LineHost::readText(std::uint64_t id, const QRect& area)
{
    withPicture(id, [this, area, s = s_](const QImage& picture, const QByteArray&) {
        if (callbacks_.readText)
            callbacks_.readText(picture, s, area);
        retract();
    });
}

void LineHost::save(std::uint64_t id, bool pdf)
{
    withPicture(id, [this, pdf](const QImage& picture, const QByteArray&) {
        // The hook is chosen once the picture has been read, and the line goes up only after the
        // hook returns.
        const auto& hook = pdf ? callbacks_.savePdf : callbacks_.saveAs;
        if (hook)
            hook(picture);
        retract();
    });
}

void LineHost::doubleClicked(std::uint64_t id)
{
    switch (doubleClick_) {
    case DoubleClick::Edit:
        edit(id);
        break;
    case DoubleClick::Pin:
        pinToScreen(id);
        break;
    case DoubleClick::Ocr:
        readText(id, areaUnderCursor());
        break;
    }
}

QRect LineHost::areaUnderCursor() const
{
    const QPoint cursor = platform::surface::cursorPosition();
    for (const QRect& r : window_->itemRects()) {
        if (r.contains(cursor))
            return r;
    }
    // With no picture under the pointer a single pixel stands in, so the caller always has an area
    // that is not empty.
    return QRect(cursor, QSize(1, 1));
}

void LineHost::takeDown(std::uint64_t id)
{
    if (!store_.find(id))
        return;
    if (shown_)
        corridor_ = cl::stripBounds(window_->itemRects(), monitor_, s_);
    window_->startRemoval(id);
    // The entry stays in the store until the fade is over. The timer is bound to this, so it does
    // not fire once the host is destroyed.
    QTimer::singleShot(takeDownFadeMs, this, [this, id] {
        store_.remove(id);
        refresh(0);
        touch();
        if (store_.items().isEmpty())
            retract();
    });
}

// The ids tie three places together: this list, the filter in menu() and the switch in chosen().
// They do not follow the display order, so a new entry needs a free id, not the next position.
std::vector<shell::MenuItem> LineHost::menuEntries(bool kept)
{
    const auto entry = [](int id, const QString& text, const QString& icon) {
        shell::MenuItem item;
        item.id = id;
        item.text = text;
        item.icon = icon;
        return item;
    };
    std::vector<shell::MenuItem> items;
    items.push_back(entry(1, tr("复制"), QString(QChar(0xE8C8))));
    items.back().isDefault = true;
    items.push_back(entry(10, tr("复制为文件"), QStringLiteral("ph:file-image")));
    items.push_back(entry(2, tr("贴到屏幕"), {}));
    items.push_back(entry(3, tr("编辑"), QString(QChar(0xE70F))));
    items.push_back(entry(4, tr("识别文字"), QString(QChar(0xE8D2))));
    items.push_back(entry(5, tr("另存为…"), QString(QChar(0xE74E))));
    items.push_back(entry(6, tr("保存为 PDF…"), QStringLiteral("ph:file-pdf")));
    items.push_back(shell::MenuItem{});
    items.push_back(
        kept ? entry(7, tr("取消固定"), QString(QChar(0xE77A))) : entry(7, tr("固定在绳上"), QString(QChar(0xE718))));
    items.push_back(entry(8, tr("取下"), QString(QChar(0xE74D))));
    items.push_back(entry(9, tr("全部取下（固定的留下）"), {}));
    return items;
}

void LineHost::menu(std::uint64_t id)
{
    const auto item = store_.find(id);
    if (!item || window_->nativeId() == 0 || !callbacks_.menu || menuOpen_)
        return;
    // Taken before the menu opens, because the pointer will have moved to a menu entry by the time
    // a choice comes back.
    const QRect area = areaUnderCursor();
    const platform::WindowId foreground = platform::foregroundWindow();
    // Entries whose work the shell cannot do are left out.
    std::vector<shell::MenuItem> entries = menuEntries(item->kept);
    std::erase_if(entries, [this](const shell::MenuItem& entry) {
        switch (entry.id) {
        case 2:
            return !callbacks_.pin;
        case 3:
            return !callbacks_.edit;
        case 4:
            return !callbacks_.readText;
        case 5:
            return !callbacks_.saveAs;
        case 6:
            return !callbacks_.savePdf;
        default:
            return false;
        }
    });
    // While set, poll() keeps the line down and leaves the window's mouse state alone, and a
    // second menu request is ignored.
    menuOpen_ = true;
    const int choice = callbacks_.menu(window_->nativeId(), entries, platform::surface::cursorPosition());
    menuOpen_ = false;
    // Gives the foreground back to the window that had it, but only if that window still exists
    // and the line's window is in front now. This comes before chosen(), so it cannot push back a
    // window that the choice opens.
    if (foreground != 0 && foreground != window_->nativeId() && platform::windowFacts(foreground)
        && platform::foregroundWindow() == window_->nativeId())
        platform::activateWindow(foreground);
    chosen(choice, id, area);
}

void LineHost::chosen(int choice, std::uint64_t id, const QRect& area)
{
    // Looked up again, since the entry may have gone while the menu was open.
    const auto item = store_.find(id);
    if (!item)
        return;
    switch (choice) {
    case 1:
        copy(id);
        break;
    case 10:
        // The flash waits for success here, unlike in copy().
        if (copyFileToClipboard(item->file))
            window_->flashCopied(id);
        break;
    case 2:
        pinToScreen(id);
        break;
    case 3:
        edit(id);
        break;
    case 4:
        readText(id, area);
        break;
    case 5:
        save(id, false);
        break;
    case 6:
        save(id, true);
        break;
    case 7:
        if (store_.setKept(id, !item->kept))
            refresh(0);
        break;
    case 8:
        takeDown(id);
        break;
    case 9:
        store_.clear(false);
        refresh(0);
        touch();
        if (store_.items().isEmpty())
            retract();
        break;
    default:
        break;
    }
}

// Rebuilds the window's whole list from the store. newId names an entry just hung; callers with
// nothing new pass 0.
void LineHost::refresh(std::uint64_t newId)
{
    QList<LineWindow::Entry> entries;
    for (const cl::Item& item : store_.items()) {
        LineWindow::Entry entry;
        entry.id = item.id;
        entry.size = item.size;
        entry.thumbPath = item.thumb;
        entry.timeText = QDateTime::fromMSecsSinceEpoch(item.created).toLocalTime().toString(QStringLiteral("HH:mm"));
        entry.kept = item.kept;
        entries.append(entry);
    }
    window_->setItems(entries, newId);
}

bool LineHost::setMonitorAt(QPoint point)
{
    // The nearest monitor is taken for a point outside all of them. If none is found, the old
    // monitor and scale stay in force.
    const auto monitor = monitorAt(knownMonitors(), point, platform::screen::Fallback::Nearest);
    if (!monitor)
        return false;
    monitor_ = monitor->rect;
    s_ = monitor->scale;
    window_->place(monitor_, s_, monitor->refreshRate);
    return true;
}

void LineHost::showOn(const QRect& monitor, double s, ShowReason reason)
{
    if (!on_)
        return;
    // The window is placed again for every new showing, and during one only if the monitor or
    // scale differs.
    if (!shown_ || monitor != monitor_ || s != s_) {
        if (!setMonitorAt(monitor.center()))
            return;
    }
    // Each showing starts without a leave delay, dwell or corridor from the previous one. The hold
    // for a hung picture has to come after this reset.
    leave_.reset();
    dwell_.reset();
    corridor_ = QRect();
    corridorPending_ = false;
    const std::int64_t now = tickNow();
    if (reason == ShowReason::Hung)
        leave_.holdUntil(now + hungStayMs);
    visited_ = false;
    shown_ = true;
    requested_ = reason == ShowReason::Request;
    deadline_ = now + requestStayMs;
    // The window lets the mouse through until poll() finds the pointer on or near a picture.
    window_->setMouseEnabled(false);
    window_->setShown(true);
    updatePoll();
}

void LineHost::retract()
{
    if (!shown_)
        return;
    shown_ = false;
    requested_ = false;
    leave_.reset();
    dwell_.reset();
    window_->setMouseEnabled(false);
    window_->setShown(false);
    updatePoll();
}

// Takes the line away at once and tells whether it was visible. There is no early return on
// shown_, since the window can still be on screen after retract() has cleared that flag.
bool LineHost::hide()
{
    requested_ = false;
    shown_ = false;
    leave_.reset();
    dwell_.reset();
    const bool wasVisible = window_->isShown();
    window_->setMouseEnabled(false);
    window_->hideNow();
    updatePoll();
    return wasVisible;
}

void LineHost::toggleAtCursor()
{
    if (shown_) {
        retract();
        return;
    }
    if (!on_)
        return;
    ensureLoaded();
    const auto monitor
        = monitorAt(knownMonitors(), platform::surface::cursorPosition(), platform::screen::Fallback::Nearest);
    if (monitor)
        showOn(monitor->rect, monitor->scale, ShowReason::Request);
}

// Applies the settings. edge only governs the dwell at the top edge; a request or a newly hung
// picture can still drop the line without it. The count is passed on only while the line is on.
void LineHost::configure(bool on, bool edge, bool peek, int count)
{
    on_ = on;
    edge_ = edge;
    peek_ = peek;
    if (on) {
        ensureLoaded();
        store_.setLimit(count);
        refresh(0);
        updatePoll();
        return;
    }
    requested_ = false;
    shown_ = false;
    leave_.reset();
    dwell_.reset();
    window_->setMouseEnabled(false);
    window_->hideNow();
    pollTimer_.stop();
}

void LineHost::setKey(KeyMode mode)
{
    // Time already spent at the edge under the old key rule must not count towards the new one.
    if (mode != key_)
        dwell_.reset();
    key_ = mode;
}

void LineHost::poll()
{
    QElapsedTimer took;
    took.start();
    pollOnce();
    ++looks_;
    lookTimeNs_ += took.nsecsElapsed();
}

// One look at the pointer. While the line is down it updates mouse handling and decides whether to
// retract; while it is up it advances the dwell at the top edge.
void LineHost::pollOnce()
{
    // If the query fails, only the position is known: no button counts as pressed, and a required
    // Ctrl or Shift counts as not held.
    const auto pointer = platform::queryPointer();
    const QPoint cursor
        = pointer ? QPoint(pointer->position.x, pointer->position.y) : platform::surface::cursorPosition();
    const std::int64_t now = tickNow();
    if (shown_) {
        const QList<QRect> rects = window_->itemRects();
        if (!busy_ && !menuOpen_) {
            // Pictures take the mouse slightly beyond their edge, 6 pixels at scale 1.5.
            const int grow = std::max(1, int(std::lround(4 * s_)));
            window_->setMouseEnabled(std::any_of(rects.cbegin(), rects.cend(),
                [&](const QRect& r) { return r.adjusted(-grow, -grow, grow, grow).contains(cursor); }));
        }
        const QRect strip = cl::stripBounds(rects, monitor_, s_);
        // The corridor from the entry point is worked out on the first look after the drop, when
        // the window's picture rectangles give the strip to join it to.
        if (corridorPending_) {
            corridor_ = cl::entryCorridor(entryPoint_.x(), strip, s_);
            corridorPending_ = false;
        }
        const bool inside = cl::inStripOrCorridor(corridor_, cursor, strip);
        if (inside)
            visited_ = true;
        // A requested line may drop far from the pointer, so it stays until the pointer has
        // visited it or the deadline passes. After a visit only a running action or an open menu
        // holds it.
        const bool keep = busy_ || menuOpen_ || (requested_ && !visited_ && now < deadline_);
        if (leave_.step(inside, keep, now))
            retract();
    } else {
        const auto& monitors = knownMonitors();
        const auto monitor = monitorAt(monitors, cursor, platform::screen::Fallback::None);
        if (!monitor) {
            dwell_.reset();
        } else {
            QRect zone = cl::edgeZone(
                monitor->rect, monitor->scale, monitorContains(monitors, QPoint(cursor.x(), monitor->rect.top() - 1)));
            // The callback is asked only when the pointer is in the zone, not on every look. An
            // empty zone then keeps the dwell from completing there.
            if (zone.contains(cursor) && callbacks_.blocked && callbacks_.blocked())
                zone = QRect();
            const int tolerance = std::max(1, int(std::lround(6 * monitor->scale)));
            const bool buttonDown = pointer && (pointer->leftDown || pointer->middleDown || pointer->rightDown);
            bool keyOk = true;
            if (zone.contains(cursor) && key_ == KeyMode::Ctrl)
                keyOk = pointer && pointer->control;
            else if (zone.contains(cursor) && key_ == KeyMode::Shift)
                keyOk = pointer && pointer->shift;
            if (dwell_.step(cursor, buttonDown, now, zone, tolerance, keyOk)) {
                showOn(monitor->rect, monitor->scale, ShowReason::Edge);
                // These follow showOn() because it clears corridorPending_.
                entryPoint_ = cursor;
                corridorPending_ = true;
                return;
            }
        }
    }
    updatePoll();
}

// Looks often while the line is down or a dwell is being timed. Otherwise it looks every 80 ms,
// slowing to 400 ms after more than five seconds without input; an unknown idle time counts as
// recent input.
int LineHost::pollInterval() const
{
    if (shown_)
        return 33;
    if (dwell_.timing())
        return 30;
    const auto idle = platform::inputIdleMilliseconds();
    return !idle || *idle <= 5000 ? 80 : 400;
}

void LineHost::updatePoll()
{
    // A line that is down needs the timer even with the edge switched off, since leaving is
    // noticed only by polling. One that is up needs it only if the edge can drop it and something
    // hangs on it.
    if (!shown_ && (!on_ || !edge_ || store_.items().isEmpty())) {
        pollTimer_.stop();
        return;
    }
    const int interval = pollInterval();
    // Starting a running timer begins its wait anew, so it is restarted only when the interval
    // changes.
    if (!pollTimer_.isActive() || pollTimer_.interval() != interval)
        pollTimer_.start(interval);
}

} // namespace qx::captureplugin
