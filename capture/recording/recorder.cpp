/*
 * Takes one screen recording at a time from the choice of settings to the saved file. open()
 * resets the state and shows the panel, start() checks the folder, begin() gathers the options and
 * starts the recording thread, and applyResult() joins it and shows how it ended. The thread
 * reports back through queued calls; stop, pause and discard reach it through the flags in
 * control_, which exists only from begin() to applyResult() and so also tells whether a recording
 * runs.
 */
#include "capture/recording/recorder.h"

#include "capture/recording/panel_move_release.h"
#include "capture/recording/worker_supervisor.h"
#include "capture/settings/copy_files.h"
#include "capture/settings/native_pickers.h"
#include "capture/uikit/quillet_module.h"
#include "capture/uikit/window_functions.h"
#include "capture/util/capture_geometry.h"
#include "qx/platform/files.h"
#include "qx/platform/screen.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleHints>
#include <QtQml/qqml.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace qx::capture {

namespace {

// Indexed by the quality preference, like the two GIF tables below, so that preference has to stay
// within 0 to 3.
constexpr int mp4Quality[] = {70, 80, 90, 100};

// Makes the recording folder. The default folder is ours and private (0700,
// also when an earlier run left it open); a folder the user chose keeps its mode.
bool makeRecordingFolder(const QString& folder, bool ours)
{
    if (!ours)
        return QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder);
    if (platform::makeFolders(path.toStdString(), 0700) != 0)
        return false;
    struct stat info { };
    // lstat does not follow a link, so a path that is itself a link keeps its mode, as does a
    // folder of another user. Our own folder found at 0755 goes back to 0700.
    if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 07777) != 0700)
        ::chmod(path.constData(), 0700);
    return true;
}
constexpr int gifFrameRate[] = {10, 15, 20, 20};
constexpr int gifLongest[] = {960, 1280, 1920, 4096};
constexpr int panelReleaseMs = 20000;

// The comma expression is there for its side effect: static initialisation hands over the function
// that registers the type, and the value is just true.
const bool addedToModule = (uikit::addQuilletType(uikit::QuilletType::Recorder,
                                [] {
                                    qmlRegisterUncreatableType<Recorder>(
                                        "Quillet", 1, 0, "Recorder", QStringLiteral("Made by the screen capture"));
                                }),
    true);

std::optional<platform::screen::Monitor> monitorNamed(const QString& name)
{
    const auto list = platform::screen::monitors();
    const int index = platform::screen::monitorNamed(list, name.toStdString());
    if (index < 0)
        return std::nullopt;
    return list[static_cast<std::size_t>(index)];
}

QRect toQRect(const platform::screen::Rect& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

// Puts a known choice in place of each value outside the valid ones, since plan() uses the quality
// as a table index unchecked. A frame rate of 24 becomes 30, a quality of 7 becomes Standard.
Recorder::Preferences repaired(Recorder::Preferences p)
{
    if (p.quality < 0 || p.quality > 3)
        p.quality = Recorder::Standard;
    if (p.frameRate != 15 && p.frameRate != 60)
        p.frameRate = 30;
    if (p.format < 0 || p.format > 1)
        p.format = Recorder::Mp4;
    if (p.keys < 0 || p.keys > 2)
        p.keys = Recorder::KeysOff;
    if (p.keysPlace < 0 || p.keysPlace > 5)
        p.keysPlace = Recorder::KeysBottomRight;
    return p;
}

} // namespace

Recorder::Recorder(QQmlEngine* engine, Callbacks callbacks, QObject* parent)
    : QObject(parent)
    , engine_(engine)
    , callbacks_(std::move(callbacks))
{
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &Recorder::countdownTick);
    // Whether the sound device is kept awake is decided again on each changed(), so code that
    // alters the stage or the preferences has to emit it.
    connect(this, &Recorder::changed, this, &Recorder::keepOutputAwake);
}

Recorder::~Recorder()
{
    timer_.stop();
    // The thread works with control_ through a plain pointer, so it is told to stop and joined
    // before any member goes. The join waits until the recording has wound up.
    if (control_)
        control_->stop.exchange(1);
    if (thread_.joinable())
        thread_.join();
    detachClicks();
    keyHooks_.reset();
    edges_.reset();
    delete panel_.data();
}

bool Recorder::isActive() const
{
    // A panel that still shows a finished or failed recording does not count as active, so open()
    // may start over from it.
    return control_ || stage_ == Counting || (stage_ == Ready && panel_ && panel_->isVisible());
}

void Recorder::open(const QRect& region, const QString& monitor, double devicePixelRatio)
{
    if (isActive())
        return;
    // Assigning to a std::thread that is still joinable would end the program, so an earlier one
    // is joined before begin() can assign the next.
    if (thread_.joinable())
        thread_.join();
    // region_ may later become the whole monitor; pickedRegion_ keeps the chosen area for the way
    // back and for again().
    region_ = pickedRegion_ = region;
    fullScreen_ = false;
    monitor_ = monitor;
    devicePixelRatio_ = devicePixelRatio;
    prefs_ = repaired(callbacks_.preferences ? callbacks_.preferences() : Preferences{});
    gifStage_ = softwareFallback_ = pill_ = false;
    progress_ = recording::Progress{};
    path_.clear();
    error_.clear();
    advice_.clear();
    stage_ = Ready;
    // The panel is made once and merely hidden between recordings; if it could not be made, the
    // next open() tries again.
    if (!panel_)
        showPanel();
    if (!panel_)
        return;
    const bool rounded = win::roundedCornersFor(1);
    win::setShadow(panel_, rounded ? 0 : 1);
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == monitor_)
            panel_->setScreen(screen);
    }
    // Placed before it is shown, so that it does not appear at its former place first. A place the
    // user gave it last time is not kept here, unlike in sizePanel().
    placePanel();
    edges_ = recording::EdgeWindows::forRecording(region_, devicePixelRatio_);
    emit changed();
    panel_->show();
    activatePanel();
}

void Recorder::placePanel()
{
    // Without the region's monitor there is no place to work out, and the panel stays where it is.
    if (const auto beside = besidePosition(wantedPanelSize()))
        panel_->setPosition(*beside);
    panel_->setFlag(Qt::WindowStaysOnTopHint, true);
}

QSize Recorder::wantedPanelSize() const
{
    // The values come from properties of the QML window, and fractions are cut off: 320.7 becomes
    // 320.
    return QSize(static_cast<int>(panel_->property("wantedWidth").toReal()),
        static_cast<int>(panel_->property("wantedHeight").toReal()));
}

// The work areas of the monitors, the region's own first.
std::vector<QRect> Recorder::workAreas() const
{
    std::vector<QRect> areas;
    for (const platform::screen::Monitor& m : platform::screen::monitors()) {
        if (QString::fromStdString(m.name) == monitor_)
            areas.insert(areas.begin(), toQRect(m.workArea));
        else
            areas.push_back(toQRect(m.workArea));
    }
    return areas;
}

// Where a panel of that size goes, in the panel's units: beside the region;
// while it records, where it covers nothing recorded (another monitor), else
// at the top edge of the region's monitor.
std::optional<QPoint> Recorder::besidePosition(const QSize& size) const
{
    const auto monitor = monitorNamed(monitor_);
    if (!monitor)
        return std::nullopt;
    // Region, work areas and gap are all in screen pixels, so the panel's size is converted first
    // and only the final position is turned back into panel units.
    const QSize device = inPixels(size);
    const QRect work = toQRect(monitor->workArea);
    QPoint position = placeBeside(region_, device, work, panelGap());
    // control_ is set while a recording runs. When no screen has room off the region, the panel is
    // centred at the top: 400 wide in a work area from 0 to 1920 gives x = 760.
    if (control_) {
        const std::optional<QPoint> off = offRegionPosition(size);
        position = off ? *off : QPoint(work.x() + (work.width() - device.width()) / 2, work.y());
    }
    return toPanelUnits(position);
}

// Where a panel of that size, in the panel's units, covers nothing recorded,
// in the screen's pixels; none when no screen has room for it.
std::optional<QPoint> Recorder::offRegionPosition(const QSize& size) const
{
    return placeOffRegion(region_, inPixels(size), workAreas(), panelGap());
}

QSize Recorder::inPixels(const QSize& size) const
{
    // For example, 300 × 100 units at a ratio of 1.5 are 450 × 150 pixels.
    return QSize(static_cast<int>(std::lround(size.width() * devicePixelRatio_)),
        static_cast<int>(std::lround(size.height() * devicePixelRatio_)));
}

int Recorder::panelGap() const
{
    return static_cast<int>(std::lround(12 * devicePixelRatio_));
}

// A point of the screen's pixels in the panel's units. A screen keeps its top
// left corner in both and scales what lies beyond it, so a point on another
// monitor than the first is not simply divided by the ratio.
QPoint Recorder::toPanelUnits(const QPoint& pixels) const
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect units = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        // For a screen at (1920, 0) with ratio 2, pixel (2120, 100) lies (200, 100) within it,
        // which is (100, 50) in units, so the result is (2020, 50). Dividing the whole point by 2
        // would give (1060, 50), on the wrong screen.
        const QRect screenPixels(units.topLeft(),
            QSize(static_cast<int>(std::lround(units.width() * ratio)),
                static_cast<int>(std::lround(units.height() * ratio))));
        if (screenPixels.contains(pixels)) {
            const QPoint within = pixels - units.topLeft();
            return units.topLeft()
                + QPoint(static_cast<int>(std::lround(within.x() / ratio)),
                    static_cast<int>(std::lround(within.y() / ratio)));
        }
    }
    // Reached for a point on no screen at all; a ratio that is not positive counts as 1, so
    // nothing is divided by zero.
    const qreal scale = panel_->devicePixelRatio() > 0 ? panel_->devicePixelRatio() : 1.0;
    return QPoint(static_cast<int>(std::lround(pixels.x() / scale)), static_cast<int>(std::lround(pixels.y() / scale)));
}

// The panel takes the size its content asks for together with its place
// beside the region, in one step, so that a panel that grows never reaches
// over the region it records, not even for a picture. A panel the user has
// moved keeps its place.
void Recorder::sizePanel()
{
    if (!panel_)
        return;
    const QSize wanted = wantedPanelSize();
    // While it records, a panel no screen has room for off the region becomes
    // the pill, once its size has settled: it also grows as the recording begins.
    if (control_ && !pill_ && !offRegionPosition(wanted))
        QMetaObject::invokeMethod(this, &Recorder::pillUnlessRoom, Qt::QueuedConnection);
    // Empty when the panel is hidden, when the user has moved it or when the region's monitor is
    // gone; then only the size is set and the place is kept.
    const auto beside
        = panel_->isVisible() && !panel_->property("movedByUser").toBool() ? besidePosition(wanted) : std::nullopt;
    if (beside && (*beside != panel_->position() || wanted != panel_->size()))
        panel_->setGeometry(QRect(*beside, wanted));
    else if (!beside && wanted != panel_->size())
        panel_->resize(wanted);
}

void Recorder::pillUnlessRoom()
{
    // This call was queued, so the recording may have ended or the content shrunk since, and
    // another queued call may have made the pill already. All of it is tested again.
    if (!panel_ || !control_ || pill_ || offRegionPosition(wantedPanelSize()))
        return;
    // Stays set for the rest of the recording, even if room turns up; applyResult() and open()
    // clear it.
    pill_ = true;
    emit changed(); // the panel asks for the pill's size and is placed again
}

void Recorder::activatePanel()
{
    if (panel_ && panel_->isVisible()) {
        panel_->raise();
        panel_->requestActivate();
    }
}

// A playback device with nothing playing hands a new capture its first
// sound only when it wakes, up to two seconds later, and the recording waits
// for it: while a recording with system sound is being set up and starts,
// its device is kept awake, so that it starts when the person asks.
void Recorder::keepOutputAwake()
{
    // Recording is not among these stages, so the device is let go as soon as frames arrive. A
    // wake object that exists is kept, as making a new one on each changed() would interrupt it.
    const bool settingUp = stage_ == Ready || stage_ == Counting || stage_ == Starting;
    const bool wanted = settingUp && panel_ && panel_->isVisible() && prefs_.systemAudio && prefs_.format != Gif;
    if (!wanted)
        outputWake_.reset();
    else if (!outputWake_)
        outputWake_ = std::make_unique<platform::audio::OutputWake>();
}

void Recorder::setFullScreen(bool on)
{
    // The region can change only before the start; afterwards the countdown and the recording rely
    // on it.
    if (stage_ != Ready || on == fullScreen_)
        return;
    const auto monitor = monitorNamed(monitor_);
    if (!monitor) {
        error_ = tr("录制屏幕不可用，请重新选择录屏区域。");
        emit changed();
        return;
    }
    const QRect monitorRect = toQRect(monitor->rect);
    // The monitor may have moved or shrunk since the region was picked. A region that now reaches
    // outside it is refused, not cut, and full screen stays on.
    if (!on && !monitorRect.contains(pickedRegion_)) {
        error_ = tr("屏幕布局已改变，请重新选择录屏区域。");
        emit changed();
        return;
    }
    region_ = on ? monitorRect : pickedRegion_;
    fullScreen_ = on;
    error_.clear();
    // The edge windows are made for one region and have to be made again for the new one.
    edges_ = recording::EdgeWindows::forRecording(region_, devicePixelRatio_);
    emit changed();
}

void Recorder::setQuality(Quality value)
{
    // The range is tested because the value later indexes the tables in plan().
    if (value >= SmallFile && value <= UltraQuality)
        change(prefs_.quality, static_cast<int>(value));
}

void Recorder::setFrameRate(int value)
{
    if (value == 15 || value == 30 || value == 60)
        change(prefs_.frameRate, value);
}

void Recorder::setFormat(Format value)
{
    if (value == Mp4 || value == Gif)
        change(prefs_.format, static_cast<int>(value));
}

void Recorder::setKeys(KeyDisplay value)
{
    if (value >= KeysOff && value <= KeysAll)
        change(prefs_.keys, static_cast<int>(value));
}

void Recorder::setKeysPlace(KeyPlace value)
{
    if (value >= KeysBottomRight && value <= KeysTopRight)
        change(prefs_.keysPlace, static_cast<int>(value));
}

void Recorder::storePreferences()
{
    // Without the callback a choice still holds for this recording, but the next open() starts
    // from the defaults.
    if (callbacks_.storePreferences)
        callbacks_.storePreferences(prefs_);
    emit changed();
}

QString Recorder::defaultFolder()
{
    return QDir::toNativeSeparators(
        QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)).filePath(QStringLiteral("Quillet")));
}

QString Recorder::folder() const
{
    // An empty preference stands for the default folder; start() uses the same test to decide
    // whether the folder is ours to keep private.
    return prefs_.folder.isEmpty() ? defaultFolder() : prefs_.folder;
}

QString Recorder::fileName() const
{
    return path_.isEmpty() ? QString() : QFileInfo(path_).fileName();
}

Recorder::OutputPlan Recorder::plan() const
{
    // dimensions() shows this plan and begin() records by it, so the panel announces the size and
    // rate that are asked of the worker.
    OutputPlan out;
    const QSize size = region_.size();
    if (prefs_.format == Gif) {
        out.longest = gifLongest[prefs_.quality];
        out.size = GifExport::frameSize(size, out.longest);
        out.frameRate = gifFrameRate[prefs_.quality];
        // A GIF is first recorded as a video and converted afterwards, so the video gets the full
        // quality of 100 and the size here is that of the GIF.
        out.quality = 100;
        // Recording larger than the region is considered only when the GIF keeps the region's
        // size; a GIF that is scaled down is recorded at 1.
        out.scale = out.size == size ? recording::allowedOutputScale(size, out.frameRate) : 1;
        return out;
    }
    out.frameRate = prefs_.frameRate;
    out.quality = mp4Quality[prefs_.quality];
    // Only the highest quality may record larger than the region: 800 × 600 at a scale of 2 gives
    // 1600 × 1200.
    out.scale = prefs_.quality == UltraQuality ? recording::allowedOutputScale(size, prefs_.frameRate) : 1;
    out.size = QSize(size.width() * out.scale, size.height() * out.scale);
    return out;
}

QString Recorder::dimensions() const
{
    const OutputPlan p = plan();
    return tr("%1 × %2 · %3 帧/秒").arg(p.size.width()).arg(p.size.height()).arg(p.frameRate);
}

QString Recorder::status() const
{
    switch (stage_) {
    case Ready:
        return tr("准备录屏");
    case Counting:
        return tr("%1 秒后开始").arg(countdownLeft_);
    case Starting:
        return softwareFallback_ ? tr("正在切换到兼容编码…") : tr("正在准备录制…");
    case Recording:
        return tr("正在录制");
    case Paused:
        return tr("已暂停");
    case Saving:
        if (!gifStage_)
            return tr("正在完成保存…");
        // A negative percentage means that none is known yet, so the text goes without a number.
        return progress_.percent < 0 ? tr("正在生成 GIF…") : tr("正在生成 GIF… %1%").arg(progress_.percent);
    case Done:
        return tr("录屏已保存");
    case Failed:
        return tr("录屏未完成");
    }
    return {};
}

QString Recorder::formatTime(qint64 milliseconds)
{
    // Minutes are not turned into hours: 3'725'000 ms is 3725 s and shows as 62:05. A negative
    // time shows as 00:00.
    const qint64 seconds = std::max<qint64>(0, milliseconds) / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString Recorder::timeText() const
{
    return formatTime(progress_.elapsed);
}

QString Recorder::sizeText() const
{
    // Until the first 1024 bytes are reported, a running recording shows a word in place of a size
    // that says nothing.
    if (control_ && progress_.bytes < 1024)
        return tr("编码中");
    return QLocale().formattedDataSize(progress_.bytes, 2, QLocale::DataSizeIecFormat);
}

void Recorder::start()
{
    if (stage_ != Ready)
        return;
    // The folder is checked before the countdown, so that a bad one is reported at once; the stage
    // stays Ready and the user can choose another.
    const QString target = folder();
    if (QDir::isRelativePath(target)) {
        error_ = tr("请选择完整的录屏保存文件夹路径。");
    } else if (!makeRecordingFolder(target, prefs_.folder.isEmpty()) || !QFileInfo(target).isDir()) {
        error_ = tr("无法写入 %1，请选择其他保存文件夹。").arg(target);
    } else {
        error_.clear();
        if (callbacks_.starting)
            callbacks_.starting();
        if (!prefs_.countdown) {
            // No changed() is needed on this path: begin() emits it itself, whether the recording
            // starts or fails.
            begin();
            return;
        }
        countdownLeft_ = 3;
        stage_ = Counting;
        timer_.start();
    }
    emit changed();
}

void Recorder::countdownTick()
{
    // Starting from 3, the ticks leave 2, 1 and 0, so the recording begins three seconds after
    // start().
    if (--countdownLeft_ > 0) {
        emit changed();
        return;
    }
    timer_.stop();
    begin();
}

void Recorder::skipCountdown()
{
    if (stage_ != Counting)
        return;
    // The timer repeats, so it is stopped first; another tick would call begin() a second time.
    timer_.stop();
    begin();
}

std::uint32_t Recorder::panelWindowId() const
{
    // An X11 window id fits in 32 bits; 0 stands for no panel.
    return panel_ ? static_cast<std::uint32_t>(panel_->winId()) : 0;
}

QString Recorder::freeFileName(const QString& folder, const QString& base, bool gif)
{
    const QDir dir(folder);
    QString name = base + QStringLiteral(".mp4");
    // With base.mp4 taken the next tries are base_2.mp4, base_3.mp4 and so on. For a GIF the same
    // name with .gif has to be free too, since the video and the GIF lie side by side during the
    // conversion.
    for (int n = 2; QFileInfo::exists(dir.filePath(name))
         || (gif && QFileInfo::exists(dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".gif"))));
         ++n)
        name = base + QStringLiteral("_%1.mp4").arg(n);
    return name;
}

void Recorder::failBeforeStart(const QString& message)
{
    // Takes the way of a finished recording with nothing but an error, so that everything attached
    // is let go and the ended callback still answers the starting one.
    recording::Result result;
    result.error = message;
    applyResult(result, Notes{});
}

void Recorder::begin()
{
    // What can fail comes first: clicks and key hooks are attached before control_ and the thread
    // exist, and each failure leaves through failBeforeStart(). Only then is the stage set to
    // Starting.
    const OutputPlan p = plan();
    const bool gif = prefs_.format == Gif;
    recording::Options options;
    options.region = region_;
    options.fps = p.frameRate;
    options.quality = p.quality;
    options.scale = p.scale;
    options.cursor = prefs_.cursor;
    // A GIF holds no sound, so none is captured for it.
    options.systemAudio = !gif && prefs_.systemAudio;
    options.microphone = !gif && prefs_.microphone;
    options.clickHighlights = prefs_.clickHighlights;
    // The trail follows the pointer and is left out when the pointer is not recorded.
    options.cursorTrail = prefs_.cursorTrail && prefs_.cursor;
    options.pointerScale = devicePixelRatio_;
    // X11 cannot leave a window out of screen pictures: the worker fills the
    // panel and its tips out of each picture instead, wherever they are.
    options.keptOut = panelWindowId();

    if (prefs_.clickHighlights) {
        options.clickStream = std::make_shared<recording::ClickStream>(region_, panelWindowId());
        if (callbacks_.attachClicks && callbacks_.attachClicks(options.clickStream)) {
            clicksAttached_ = true;
        } else {
            // clicksAttached_ is still false here, so detachClicks() would do nothing; the
            // callback is told directly to let go of the stream it was offered.
            if (callbacks_.attachClicks)
                callbacks_.attachClicks(nullptr);
            failBeforeStart(tr("无法启用点击高亮，请关闭该选项后重试。"));
            return;
        }
    }

    if (prefs_.keys != KeysOff || prefs_.mouseButtons) {
        options.keys = static_cast<std::uint8_t>(prefs_.keys);
        options.mouse = prefs_.mouseButtons;
        options.keysPlace = static_cast<std::uint8_t>(prefs_.keysPlace);
        options.words = {tr("空格"), tr("左键"), tr("右键"), tr("中键"), tr("后退键"), tr("前进键")};
        if (callbacks_.hotkeys)
            options.hotkeys = callbacks_.hotkeys();
        // The system's double click time is held between 400 and 900 ms, then turned into 100 ns
        // steps: 400 ms becomes 4'000'000.
        const int doubleClick = std::clamp(QGuiApplication::styleHints()->mouseDoubleClickInterval(), 400, 900);
        options.doubleTap = static_cast<std::int64_t>(doubleClick) * 10'000;
        options.font = QGuiApplication::font();
        // How much the GIF shrinks the picture: 960 out of a region 1920 wide gives 0.5. It is
        // never above 1, and an empty region is not divided by.
        if (gif && region_.width() > 0)
            options.outputScale = std::min(static_cast<double>(p.size.width()) / region_.width(), 1.0);
        options.keyStream = std::make_shared<recording::KeyStream>();
        keyHooks_ = std::make_unique<keycaps::KeyHooks>(prefs_.keys, region_, panelWindowId(), options.keyStream);
        if (keyHooks_->failed()) {
            keyHooks_.reset();
            detachClicks();
            failBeforeStart(prefs_.keys != KeysOff ? tr("无法显示按键，请选“不显示按键”后重试。")
                                                   : tr("无法显示鼠标按键，请关闭该选项后重试。"));
            return;
        }
    }

    const QString base = QStringLiteral("Quillet_%1")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")));
    const QString name = freeFileName(folder(), base, gif);
    const QDir dir(folder());
    options.path = dir.filePath(name);
    GifExport::Options gifOptions;
    gifOptions.path = dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".gif"));
    gifOptions.fps = p.frameRate;
    gifOptions.longest = p.longest;
    gifOptions.sourceScale = 1;

    // Has to exist before sizePanel() below, since besidePosition() and the switch to the pill
    // treat the panel as recording only when control_ is set.
    control_ = std::make_unique<recording::Control>();
    stage_ = Starting;
    emit changed();
    // The panel moves off what is recorded, as a pill when no screen has room
    // for it as it shows a recording.
    if (panel_)
        sizePanel();
    // std::thread throws when the system gives no thread. The failure path then drops control_
    // again, so the panel does not stay in Starting.
    try {
        thread_ = std::thread(&Recorder::runRecording, this, std::move(options), gif, std::move(gifOptions),
            control_.get(), workerProgram());
    } catch (const std::system_error& e) {
        qWarning().noquote() << "Recording: the recording thread did not start:" << e.what();
        failBeforeStart(tr("录屏未完成"));
    }
}

recording::WorkerProgram Recorder::workerProgram() const
{
    // A program set beforehand takes precedence over the default below.
    if (workerProgram_)
        return *workerProgram_;
    recording::WorkerProgram program;
    // The worker is this same executable, started again with arguments of its own.
    program.program = QCoreApplication::applicationFilePath();
    const QString appDir = qEnvironmentVariable("QX_APP_DIR");
    program.arguments
        = {QStringLiteral("--app-dir"), appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir};
    program.timeoutMs = 10000;
    return program;
}

// The recording thread: works on its own copies and reaches the recorder only
// through queued calls, dropped once the recorder is gone.
void Recorder::runRecording(recording::Options options, bool gif, GifExport::Options gifOptions,
    recording::Control* control, recording::WorkerProgram program)
{
    QPointer<Recorder> self(this);
    // Calls queued from one thread to one object run in the order they were posted, so progress
    // never overtakes the final result. The pointer is tested again when the call runs, on the
    // recorder's thread.
    const auto post = [self](auto call) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, call] {
                if (self)
                    call(*self);
            },
            Qt::QueuedConnection);
    };
    const recording::ProgressHandler onProgress
        = [&post](const recording::Progress& p) { post([p](Recorder& r) { r.applyProgress(p); }); };

    // Blocks until the recording has ended, by a stop, a discard or an error.
    recording::Result result = recording::record(program, options, *control, onProgress, -1);
    Notes notes;
    if (!gif) {
        notes.scale = options.scale;
        // Worked out before a conversion could replace the figures, and only for MP4; 0 means
        // there is nothing to tell the user.
        notes.rate = recording::achievedFrameRate(result.frames, result.elapsed, options.fps);
    }
    // Only a complete video is converted: a discarded one goes to the last branch, and one that
    // ended with an error is reported as it is.
    const bool converting = gif && !control->discard.load() && result.error.isEmpty() && !result.path.isEmpty();
    if (converting) {
        const qint64 elapsed = result.elapsed;
        post([elapsed](Recorder& r) { r.enterGifStage(elapsed); });
        gifOptions.sourceScale = result.scale;
        recording::Result made = recording::makeGif(program, result.path, gifOptions, *control, onProgress);
        // The user may discard during the conversion too, so the flag is read again; both the
        // video and the GIF are removed then.
        if (control->discard.load()) {
            QFile::remove(result.path);
            if (!made.path.isEmpty())
                QFile::remove(made.path);
            result = recording::Result{};
        } else if (made.path.isEmpty() || !made.error.isEmpty()) {
            // The video is kept and result.path still names it, so the user can open it although
            // the error makes the stage Failed.
            result.error = tr("%1\n已保留原始视频：%2").arg(made.error, QDir::toNativeSeparators(result.path));
        } else {
            QFile::remove(result.path);
            // The cast copies just the progress part, such as frames and bytes, from the
            // conversion; path and error follow by hand, and whatever else Result holds stays as
            // the recording left it.
            static_cast<recording::Progress&>(result) = made;
            result.path = made.path;
            result.error = made.error;
        }
    } else if (control->discard.load() && !result.path.isEmpty()) {
        QFile::remove(result.path);
        result = recording::Result{};
    }
    // The last thing the thread does, so the join in applyResult() has next to nothing to wait
    // for.
    post([result, notes](Recorder& r) { r.applyResult(result, notes); });
}

void Recorder::applyProgress(const recording::Progress& progress)
{
    if (!control_)
        return;
    // The conversion reports a time of its own; the panel goes on showing the length of the
    // recording.
    const qint64 elapsed = progress_.elapsed;
    progress_ = progress;
    if (gifStage_)
        progress_.elapsed = elapsed;
    // On a switch to software encoding the panel goes back to Starting until frames are reported,
    // but a recording that is already being saved stays in Saving.
    if (progress.stage == QLatin1String("software fallback") && stage_ != Saving) {
        softwareFallback_ = true;
        stage_ = Starting;
    }
    // The recording counts as running from its first frame, not from the start of the thread.
    if (stage_ == Starting && progress.frames >= 1)
        stage_ = Recording;
    emit changed();
}

void Recorder::enterGifStage(qint64 elapsed)
{
    gifStage_ = true;
    stage_ = Saving;
    progress_.elapsed = elapsed;
    // Nothing is captured any more, so edges, clicks and keys are let go now. control_ stays, as
    // discard() still has to reach the conversion.
    edges_.reset();
    detachClicks();
    stopKeyHooks();
    emit changed();
}

void Recorder::applyResult(const recording::Result& result, Notes notes)
{
    // Joined before control_ is reset below, since the thread holds a plain pointer to it. After a
    // failure before the start there is no thread to join.
    if (thread_.joinable())
        thread_.join();
    detachClicks();
    stopKeyHooks();
    control_.reset();
    pill_ = false;
    // Taken over and cleared at once, so that a discard does not also close the panel after the
    // next recording.
    const bool closeAfter = closeAfter_;
    closeAfter_ = false;
    progress_ = result;
    path_ = result.path;
    error_ = result.error;
    QStringList lines;
    // Twice the size was asked for, but the frames came at the region's own size.
    if (notes.scale == 2 && result.scale == 1 && result.frames > 0)
        lines << tr("这台电脑录不了 2 倍尺寸，这一段按原尺寸保存。");
    if (notes.rate != 0)
        lines << (result.scale == 2
                ? tr("这台电脑没跟上 %1 帧/秒，实际约 %2 帧/秒。下次可以把画质换成“高清”，或选低一档的帧率。")
                : tr("这台电脑没跟上 %1 帧/秒，实际约 %2 帧/秒。下次可以选低一档的帧率。"))
                     .arg(prefs_.frameRate)
                     .arg(notes.rate);
    advice_ = lines.join(QLatin1Char('\n'));
    // A result without a path counts as failed even when it carries no error.
    stage_ = (!error_.isEmpty() || path_.isEmpty()) ? Failed : Done;
    // No frames and no error means that nothing was recorded, so the panel closes without showing
    // a failure. close() hides it only because control_ is already reset; otherwise it would call
    // finish().
    if (closeAfter || (result.frames == 0 && result.error.isEmpty())) {
        close();
    } else {
        edges_.reset();
        emit changed();
        activatePanel();
    }
    // Called last, when the stage, path and error are settled, so the callback sees the final
    // state.
    if (callbacks_.ended)
        callbacks_.ended();
}

void Recorder::stopKeyHooks()
{
    keyHooks_.reset();
}

void Recorder::detachClicks()
{
    // enterGifStage(), discard() and applyResult() can all come here for one recording; the flag
    // makes the callback get its null only once.
    if (!clicksAttached_)
        return;
    clicksAttached_ = false;
    if (callbacks_.attachClicks)
        callbacks_.attachClicks(nullptr);
}

void Recorder::pause()
{
    if (!control_ || (stage_ != Recording && stage_ != Paused))
        return;
    // One call both pauses and resumes: from Recording it sets the flag to 1, from Paused back to
    // 0. In other stages, such as Starting or Saving, it does nothing.
    const bool pausing = stage_ == Recording;
    stage_ = pausing ? Paused : Recording;
    control_->paused.exchange(pausing ? 1 : 0);
    if (keyHooks_)
        keyHooks_->setPaused(pausing);
    emit changed();
}

void Recorder::finish()
{
    if (!control_) {
        close();
        return;
    }
    // Only asks the thread to stop. The panel shows Saving until applyResult() brings the outcome,
    // and control_ lives on until then.
    control_->stop.exchange(1);
    stopKeyHooks();
    stage_ = Saving;
    emit changed();
}

void Recorder::discard()
{
    if (!control_) {
        close();
        return;
    }
    closeAfter_ = true;
    // Set before stop: a thread that ends because of the stop then also sees the discard and
    // deletes the file. The other way round it could keep it.
    control_->discard.exchange(1);
    control_->stop.exchange(1);
    stopKeyHooks();
    detachClicks();
    stage_ = Saving;
    emit changed();
}

void Recorder::close()
{
    // Closing during a recording saves it: finish() runs and the panel stays to show the result.
    // The two call each other, but finish() comes back here only without control_, so this cannot
    // go round.
    if (control_) {
        finish();
        return;
    }
    timer_.stop();
    edges_.reset();
    // Ready with a hidden panel is the idle state; isActive() is false for it and open() may run.
    stage_ = Ready;
    if (panel_)
        panel_->hide();
    emit changed();
}

void Recorder::again()
{
    if (stage_ != Done && stage_ != Failed)
        return;
    // open() goes back to the picked region and clears fullScreen_, so the choice is remembered
    // here. setFullScreen() then reads the monitor anew, in case its size has changed.
    const bool wasFullScreen = fullScreen_;
    // open() takes the region and the monitor by reference to these very members, so it must read
    // them before it clears or replaces them.
    open(pickedRegion_, monitor_, devicePixelRatio_);
    if (wasFullScreen)
        setFullScreen(true);
}

void Recorder::play()
{
    if (!path_.isEmpty() && callbacks_.openFile)
        callbacks_.openFile(QDir::toNativeSeparators(path_));
}

void Recorder::reveal()
{
    if (!path_.isEmpty() && callbacks_.showInFolder)
        callbacks_.showInFolder(QDir::toNativeSeparators(path_));
}

void Recorder::copy()
{
    if (!path_.isEmpty())
        shell::copyFiles({path_});
}

void Recorder::chooseFolder()
{
    if (stage_ != Ready)
        return;
    const QString chosen = shell::pickFolder(panel_, tr("选择录屏保存文件夹"), folder());
    // Nothing chosen leaves the folder and a message already shown as they are.
    if (chosen.isEmpty())
        return;
    prefs_.folder = chosen;
    error_.clear();
    storePreferences();
}

void Recorder::draw()
{
    if (callbacks_.draw)
        callbacks_.draw();
}

void Recorder::showPanel()
{
    if (!engine_)
        return;
    QQmlComponent component(engine_, QUrl(QStringLiteral("qrc:/qt/qml/Quillet/RecordingPanel.qml")));
    // The recorder goes in as an initial property, so the panel's bindings have it when they are
    // first evaluated.
    QObject* made = component.isReady() ? component.createWithInitialProperties(
                        {{QStringLiteral("recorder"), QVariant::fromValue(static_cast<QObject*>(this))}})
                                        : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(made);
    // Also reached when the component makes something other than a window; that object is deleted
    // here, and deleting null does nothing.
    if (!window) {
        qWarning().noquote() << "Recording panel:" << component.errorString();
        delete made;
        return;
    }
    panel_ = window;
    // After 20 seconds hidden, the panel gives up its graphics resources. Showing it earlier stops
    // the timer, so a quick reopening keeps them. The timer belongs to the window and goes with
    // it.
    auto* release = new QTimer(window);
    release->setSingleShot(true);
    release->setInterval(panelReleaseMs);
    connect(release, &QTimer::timeout, window, [this, window] {
        window->releaseResources();
        if (callbacks_.releaseMemory)
            callbacks_.releaseMemory();
    });
    connect(window, &QWindow::visibleChanged, release, [release](bool visible) {
        if (visible)
            release->stop();
        else
            release->start();
    });
    window->create();
    new PanelMoveRelease(window, window->findChild<QObject*>(QStringLiteral("recordingPanelDrag")));
    // These signals are declared in QML and have no C++ member to point to, hence the connection
    // by name.
    connect(window, SIGNAL(wantedWidthChanged()), this, SLOT(sizePanel()));
    connect(window, SIGNAL(wantedHeightChanged()), this, SLOT(sizePanel()));
    // Queued, since both slots may change the geometry themselves and would otherwise run in the
    // middle of the change that called them; by then width and height have both been set.
    for (auto signal : {&QWindow::widthChanged, &QWindow::heightChanged}) {
        connect(window, signal, this, &Recorder::fitPanel, Qt::QueuedConnection);
        connect(window, signal, this, &Recorder::keepPanelOnScreen, Qt::QueuedConnection);
    }
    connect(window, &QWindow::visibleChanged, this, &Recorder::fitPanel, Qt::QueuedConnection);
    // open() emits changed() before it shows the panel, when the panel does not yet count as
    // visible, so the change of visibility has to trigger the decision too.
    connect(window, &QWindow::visibleChanged, this, &Recorder::keepOutputAwake);
}

// The panel takes the size its content asks for whenever that changes. A
// window manager may then put back a size the panel had before (one it took
// over, or answered late): the panel asks again, a few times. A size nobody
// of ours asked for (a narrow desktop, a check) is left alone.
void Recorder::fitPanel()
{
    if (!panel_ || !panel_->isVisible())
        return;
    const QSize wanted = wantedPanelSize();
    // The size as the window really has it: the window's own size may already
    // hold a resize the manager has not made.
    const QSize real = panel_->contentItem()->size().toSize();
    // Settled only when the window and its content both have the wanted size. That size is
    // remembered as one of ours, which a window manager may later put back.
    if (real == wanted && panel_->size() == wanted) {
        refitFor_ = wanted;
        if (std::find(fittedSizes_.begin(), fittedSizes_.end(), wanted) == fittedSizes_.end()) {
            // Moves the oldest size to the front, where it is overwritten: A, B, C becomes C, A, B
            // and then, with the new size N, N, A, B.
            std::rotate(fittedSizes_.rbegin(), fittedSizes_.rbegin() + 1, fittedSizes_.rend());
            fittedSizes_.front() = wanted;
        }
        return;
    }
    if (wanted != refitFor_) {
        refitFor_ = wanted;
        // The same size was asked for before, and the window has one it never settled at for us,
        // so somebody else chose it and it stays.
        refits_ = 0;
    } else if (std::find(fittedSizes_.begin(), fittedSizes_.end(), real) == fittedSizes_.end()) {
        return;
    }
    // At most 5 tries for one wanted size, so that the panel does not struggle with the window
    // manager for ever. The count starts again only when another size is wanted.
    if (++refits_ <= 5)
        sizePanel();
}

void Recorder::keepPanelOnScreen()
{
    if (!panel_ || !panel_->isVisible())
        return;
    const auto list = platform::screen::monitors();
    const QRect frame = panel_->frameGeometry();
    // The monitor is chosen by the centre of the panel, or the nearest one when the centre lies on
    // none.
    const int index = platform::screen::monitorAt(
        list, frame.center().x(), frame.center().y(), platform::screen::Fallback::Nearest);
    if (index < 0)
        return;
    const QRect work = toQRect(list[static_cast<std::size_t>(index)].workArea);
    // QRect::right() is one less than left plus width, hence the + 1. In a work area from 0 to
    // 1920, a panel 400 wide at 1700 moves to 1520. One wider than the work area is set to its
    // left edge; the inner max also keeps the upper bound from falling below the lower, which
    // std::clamp does not allow.
    const int x = std::clamp(frame.left(), work.left(), std::max(work.left(), work.right() + 1 - frame.width()));
    const int y = std::clamp(frame.top(), work.top(), std::max(work.top(), work.bottom() + 1 - frame.height()));
    // Moved only when something differs, so a panel that already fits is left alone.
    if (x != frame.left() || y != frame.top())
        panel_->setFramePosition(QPoint(x, y));
}

} // namespace qx::capture
