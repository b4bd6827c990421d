#pragma once

#include "capture/recording/edge_windows.h"
#include "capture/recording/gif_export.h"
#include "capture/recording/key_hooks.h"
#include "capture/recording/worker_protocol.h"
#include "qx/platform/audio.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QQmlEngine;

namespace qx::capture {

// The controller of a screen recording: the panel beside the region, the red
// frame around it, the countdown, the recording thread that drives the worker,
// and what the user can do with the finished file. Lives on the GUI thread.
class Recorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(Stage stage READ stage NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString folder READ folder NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(QString dimensions READ dimensions NOTIFY changed)
    Q_PROPERTY(bool fullScreen READ fullScreen WRITE setFullScreen NOTIFY changed)
    Q_PROPERTY(bool systemAudio READ systemAudio WRITE setSystemAudio NOTIFY changed)
    Q_PROPERTY(bool microphone READ microphone WRITE setMicrophone NOTIFY changed)
    Q_PROPERTY(bool cursor READ cursor WRITE setCursor NOTIFY changed)
    Q_PROPERTY(bool countdown READ countdown WRITE setCountdown NOTIFY changed)
    Q_PROPERTY(bool clickHighlights READ clickHighlights WRITE setClickHighlights NOTIFY changed)
    Q_PROPERTY(bool cursorTrail READ cursorTrail WRITE setCursorTrail NOTIFY changed)
    Q_PROPERTY(bool mouseButtons READ mouseButtons WRITE setMouseButtons NOTIFY changed)
    Q_PROPERTY(Quality quality READ quality WRITE setQuality NOTIFY changed)
    Q_PROPERTY(int frameRate READ frameRate WRITE setFrameRate NOTIFY changed)
    Q_PROPERTY(int savedFrameRate READ savedFrameRate NOTIFY changed)
    Q_PROPERTY(QString advice READ advice NOTIFY changed)
    Q_PROPERTY(Format format READ format WRITE setFormat NOTIFY changed)
    Q_PROPERTY(KeyDisplay keys READ keys WRITE setKeys NOTIFY changed)
    Q_PROPERTY(KeyPlace keysPlace READ keysPlace WRITE setKeysPlace NOTIFY changed)
    Q_PROPERTY(bool canDraw READ canDraw NOTIFY changed)
    Q_PROPERTY(bool pill READ pill NOTIFY changed)

public:
    enum Stage { Ready, Counting, Starting, Recording, Paused, Saving, Done, Failed };
    Q_ENUM(Stage)
    enum Quality { SmallFile, Standard, HighQuality, UltraQuality };
    Q_ENUM(Quality)
    enum Format { Mp4, Gif };
    Q_ENUM(Format)
    enum KeyDisplay { KeysOff, KeysShortcuts, KeysAll };
    Q_ENUM(KeyDisplay)
    enum KeyPlace { KeysBottomRight, KeysBottomCenter, KeysBottomLeft, KeysTopLeft, KeysTopCenter, KeysTopRight };
    Q_ENUM(KeyPlace)

    // The choices kept from one recording to the next.
    struct Preferences {
        QString folder; // empty: the default folder
        bool systemAudio = false;
        bool microphone = false;
        int quality = Standard;
        bool cursor = true;
        bool countdown = true;
        bool clickHighlights = false;
        int format = Mp4;
        int keys = KeysOff;
        bool mouseButtons = false;
        int frameRate = 30;
        bool cursorTrail = false;
        int keysPlace = KeysBottomRight;
        bool operator==(const Preferences&) const = default;
    };

    // What the plug-in does for the recorder; each member may be empty.
    struct Callbacks {
        std::function<Preferences()> preferences;
        std::function<void(const Preferences&)> storePreferences;
        std::function<void()> starting;
        std::function<void()> ended;
        // A stream attaches it to the raw-input click window, null detaches;
        // false: the clicks cannot be caught.
        std::function<bool(std::shared_ptr<recording::ClickStream>)> attachClicks;
        std::function<std::vector<keycaps::Hotkey>()> hotkeys;
        std::function<void()> releaseMemory;
        std::function<void()> draw;
        // The finished recording opened, or shown in its folder, through the host.
        std::function<void(const QString& path)> openFile;
        std::function<void(const QString& path)> showInFolder;
    };

    struct OutputPlan {
        int frameRate = 30;
        int quality = 80; // the encoder's 0..100
        int scale = 1;
        int longest = 0; // the GIF's longest side; 0 for MP4
        QSize size;
    };

    // `monitor` in open() names the RandR monitor the region was picked on.
    Recorder(QQmlEngine* engine, Callbacks callbacks, QObject* parent = nullptr);
    ~Recorder() override;

    void open(const QRect& region, const QString& monitor, double devicePixelRatio);
    bool isActive() const;
    // The region being recorded, in desktop pixels.
    QRect region() const { return region_; }
    QQuickWindow* panel() const { return panel_; }
    // The program the recording thread starts; by default this program with
    // "--app-dir" and the host's folder.
    void setWorkerProgram(const recording::WorkerProgram& program) { workerProgram_ = program; }

    Stage stage() const { return stage_; }
    QString status() const;
    QString timeText() const;
    QString sizeText() const;
    QString error() const { return error_; }
    QString folder() const;
    QString fileName() const;
    QString dimensions() const;
    bool fullScreen() const { return fullScreen_; }
    void setFullScreen(bool on);
    bool systemAudio() const { return prefs_.systemAudio; }
    void setSystemAudio(bool on) { change(prefs_.systemAudio, on); }
    bool microphone() const { return prefs_.microphone; }
    void setMicrophone(bool on) { change(prefs_.microphone, on); }
    bool cursor() const { return prefs_.cursor; }
    void setCursor(bool on) { change(prefs_.cursor, on); }
    bool countdown() const { return prefs_.countdown; }
    void setCountdown(bool on) { change(prefs_.countdown, on); }
    bool clickHighlights() const { return prefs_.clickHighlights; }
    void setClickHighlights(bool on) { change(prefs_.clickHighlights, on); }
    bool cursorTrail() const { return prefs_.cursorTrail; }
    void setCursorTrail(bool on) { change(prefs_.cursorTrail, on); }
    bool mouseButtons() const { return prefs_.mouseButtons; }
    void setMouseButtons(bool on) { change(prefs_.mouseButtons, on); }
    Quality quality() const { return static_cast<Quality>(prefs_.quality); }
    void setQuality(Quality value);
    int frameRate() const { return prefs_.frameRate; }
    void setFrameRate(int value);
    int savedFrameRate() const { return plan().frameRate; }
    QString advice() const { return advice_; }
    Format format() const { return static_cast<Format>(prefs_.format); }
    void setFormat(Format value);
    KeyDisplay keys() const { return static_cast<KeyDisplay>(prefs_.keys); }
    void setKeys(KeyDisplay value);
    KeyPlace keysPlace() const { return static_cast<KeyPlace>(prefs_.keysPlace); }
    void setKeysPlace(KeyPlace value);
    bool canDraw() const { return static_cast<bool>(callbacks_.draw); }
    // While it records, the panel is a small pill at the screen's top edge:
    // beside the region and on every other screen it would cover part of
    // what is recorded.
    bool pill() const { return pill_; }

    OutputPlan plan() const;
    // The folder the recordings go to when the preference is empty.
    static QString defaultFolder();
    // The first free name in `folder` for a recording stamped `base`; for a
    // GIF an existing GIF of the same name also moves the name on.
    static QString freeFileName(const QString& folder, const QString& base, bool gif);
    // "mm:ss" of a time in milliseconds; minutes run on past an hour.
    static QString formatTime(qint64 milliseconds);

    Q_INVOKABLE void start();
    Q_INVOKABLE void skipCountdown();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void finish();
    Q_INVOKABLE void discard();
    Q_INVOKABLE void draw();
    Q_INVOKABLE void close();
    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void play();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void reveal();
    Q_INVOKABLE void again();

signals:
    void changed();

private slots:
    // Follows the size the panel's content asks for.
    void sizePanel();

private:
    struct Notes {
        int scale = 1;
        int rate = 0;
    };

    QQmlEngine* engine_;
    Callbacks callbacks_;
    QPointer<QQuickWindow> panel_;
    std::unique_ptr<recording::EdgeWindows> edges_;
    QRect region_;
    QRect pickedRegion_;
    bool fullScreen_ = false;
    QString monitor_;
    double devicePixelRatio_ = 1.0;
    Preferences prefs_;
    Stage stage_ = Ready;
    int countdownLeft_ = 0;
    QTimer timer_;
    recording::Progress progress_;
    QString error_;
    QString advice_;
    QString path_;
    std::unique_ptr<recording::Control> control_;
    std::thread thread_;
    bool clicksAttached_ = false;
    std::unique_ptr<keycaps::KeyHooks> keyHooks_;
    std::unique_ptr<platform::audio::OutputWake> outputWake_;
    bool gifStage_ = false;
    bool closeAfter_ = false;
    bool softwareFallback_ = false;
    bool pill_ = false;
    int refits_ = 0; // resizes asked again for the panel's current content
    QSize refitFor_; // the size those resizes asked for
    std::array<QSize, 4> fittedSizes_; // the last sizes the panel had as its content wanted
    std::optional<recording::WorkerProgram> workerProgram_;

    template <typename T> void change(T& field, T value)
    {
        if (stage_ != Ready || field == value)
            return;
        field = value;
        storePreferences();
    }
    void storePreferences();
    void countdownTick();
    void begin();
    void failBeforeStart(const QString& message);
    void runRecording(recording::Options options, bool gif, GifExport::Options gifOptions, recording::Control* control,
        recording::WorkerProgram program);
    void applyProgress(const recording::Progress& progress);
    void enterGifStage(qint64 elapsed);
    void applyResult(const recording::Result& result, Notes notes);
    void stopKeyHooks();
    void detachClicks();
    void showPanel();
    void placePanel();
    QSize wantedPanelSize() const;
    std::optional<QPoint> besidePosition(const QSize& size) const;
    std::optional<QPoint> offRegionPosition(const QSize& size) const;
    QSize inPixels(const QSize& size) const;
    int panelGap() const;
    QPoint toPanelUnits(const QPoint& pixels) const;
    std::vector<QRect> workAreas() const;
    void pillUnlessRoom();
    void activatePanel();
    void keepOutputAwake();
    void keepPanelOnScreen();
    void fitPanel();
    std::uint32_t panelWindowId() const;
    recording::WorkerProgram workerProgram() const;
};

} // namespace qx::capture
