#pragma once

// What the screenshot controller holds and does, shared by the files that
// carry it out: the overlays, starting a capture and finishing one.

#include "capture/screen/capture.h"

#include "capture/annotation/annotation_package.h"
#include "capture/annotation/annotation_styles.h"
#include "capture/annotation/compositor.h"
#include "capture/longcapture/long_capture.h"
#include "capture/screen/capture_diagnostics.h"
#include "capture/screen/capture_save.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_surface_bridge.h"
#include "capture/screen/countdown_window.h"
#include "capture/screen/element_reader.h"
#include "capture/screen/frame_pages.h"
#include "capture/screen/grabber.h"
#include "capture/screen/history_browsing.h"
#include "capture/screen/hover_sources.h"
#include "capture/screen/uia_questions.h"
#include "capture/screen/window_list.h"
#include "capture/settings/event_log.h"
#include "capture/settings/native_pickers.h"
#include "capture/stores/capture_history.h"
#include "capture/util/capture_util.h"
#include "capture/util/rounded_corners.h"
#include "qx/platform/clipboard.h"
#include "qx/platform/cursor_image.h"
#include "qx/platform/input_grab.h"
#include "qx/platform/overlay_window.h"
#include "qx/platform/screen.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"
#include "qx/platform/window_stacking.h"

#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <memory>

namespace qx::capture {

struct Capture::Impl {
    struct FrameEpoch {
        std::atomic<int> current{0};
        std::atomic<int> synced{0}; // read when the render loop syncs the scene
    };

    struct Overlay {
        QPointer<QScreen> screen;
        CaptureScreen* model = nullptr;
        QPointer<QQuickWindow> window;
        QRect nativeRect; // desktop pixels
        QRect workArea;
        bool cloaked = false; // not revealed yet (or closing)
        bool shaped = false; // the empty X shape hides it meanwhile
        bool veiled = false; // or, under a compositor, no opacity while it draws
        bool graphicsHeld = false;
        int closingFrames = 0;
        int warmFrames = 0;
        // Notes where its frames are painted.
        QPointer<FramePages> framePages;
        // Bumped when the overlay is shown for a capture or closed; a frame
        // synced before the bump drew the earlier state and reveals nothing.
        std::shared_ptr<FrameEpoch> epoch = std::make_shared<FrameEpoch>();
    };

    // A region picked for a recording, started once the overlays are hidden.
    struct PendingRegion {
        QRect region; // desktop pixels
        QString monitor;
        double dpr = 1.0;
        bool pending = false;
    };

    struct LastShot {
        QImage picture;
        QPoint position;
        QByteArray project;
        std::uint32_t clipboardSequence = 0;
        QString id;
    };

    // Annotations left behind by a cancelled capture, for restoreDraft.
    struct Draft {
        annot::Package package;
        QPoint position; // desktop pixels
    };

    Capture* q = nullptr;
    QQmlEngine* engine = nullptr;
    Callbacks callbacks;
    Recorder::Callbacks recorderCallbacks;
    CaptureSession session;
    std::unique_ptr<Grabber> grabber;
    std::unique_ptr<LongCapture> longCapture; // goes before the grabber it streams from
    std::vector<Overlay> overlays;
    std::vector<Grabber::Shot> shots;
    WindowList windows;
    std::unique_ptr<ElementReader> elements;
    bool elementsWaiting = false; // the hover asked for elements before the overlay was up
    std::unique_ptr<UiaProbe> uiaProbe; // made on the first question of a capture
    UiaQuestions uia;
    State state = Idle;
    int purpose = Plain;
    int nowTarget = 0;
    std::optional<CaptureSession::Action> nowAction;
    bool includeCursor = false;
    bool hdrFile = false;
    bool controlsUia = true;
    int delaySeconds = 5;
    bool magnifier = true;
    bool keepLast = true;
    LastShot lastShot;
    PendingRegion pendingRecording;
    PendingRegion pendingLong;
    bool delayPending = false;
    std::optional<Draft> draft;
    QTimer draftTimer;
    std::unique_ptr<CountdownWindow> countdown;
    QTimer countdownTimer;
    QElapsedTimer countdownClock;
    int countdownSeconds = 0;
    bool startedByCountdown = false;
    QTimer warmTimer;
    // The hidden overlays' backing stores given back, and the work that maps
    // them in again at the next capture's start.
    std::vector<platform::MemoryRange> framePagesGiven;
    std::future<void> framePagesBack;
    bool warmWanted = false;
    QElapsedTimer warmClock;
    QPointer<QQmlComponent> overlayType;
    QPointer<Recorder> recorder;
    CaptureHistory history;
    HistoryBrowsing browsing;
    std::jthread saveThread;

    QSet<QScreen*> watchedScreens;
    QTimer hiddenTimer;
    QTimer remakeTimer;
    QTimer trimTimer;
    QTimer releaseTimer;
    bool everStarted = false; // a capture started since the controller was made
    int releaseDelayMs = -1; // set by setReleaseDelay; -1 keeps the built-in delays
    QTimer keyboardTimer;
    int keyboardTries = 0;
    bool keyboardHeld = false;

    QElapsedTimer hotkeyClock;
    QElapsedTimer sessionClock;
    qint64 faultsAtStart = 0;
    qint64 grabMs = -1;
    qint64 begunMs = -1;
    qint64 shownMs = -1;
    qint64 overlayUpMs = -1;
    qint64 faultsToUp = -1;
    bool overlaysMade = false;
    bool graphicsMade = false;
    int hdrShots = 0;
    bool overlayUp = false;
    QString grabLog;
    CaptureWatch watch; // what the shown capture notes about itself
    // The smart scan: the latest request, whether its answer is due, and
    // the time to the capture's first answer (-1 before one came).
    int scanGeneration = 0;
    bool scanPending = false;
    qint64 prescanMs = -1;
    qint64 listedMs = -1;
    int listedWindows = 0;

    // What stood in front at the hotkey (capture_front.cpp).
    QTimer shellTimer;
    QElapsedTimer shellClock;
    QElapsedTimer escClock;
    int escCount = 0;
    int shellScreen = -1; // index of the overlay under the pointer at the hotkey
    qint64 shellWaitMs = -1;
    std::unique_ptr<CaptureSurfaceBridge> bridge;
    bool surfaceInUse = false;
    platform::WindowId fullScreenApp = 0;
    QString fullScreenProgram;
    QElapsedTimer fullScreenClock;
    qint64 fullScreenMs = -1;

    // ---- the overlays (capture_overlays.cpp) ----
    QRect nativeRectOf(QScreen* screen, const std::vector<platform::screen::Monitor>& monitors, QRect* workArea) const;
    // Warm overlays are shown cloaked and small for two frames, then hidden,
    // so that the first capture finds their graphics made.
    void makeOverlays(bool warm = false);
    // The overlay's component, ready or failed: a load under way on the
    // engine's loader thread is finished here.
    QQmlComponent* overlayComponent();
    // Starts that load for a warm-up; true once the component is no longer loading.
    bool overlayComponentLoaded();
    // Puts the empty X shape on the window or takes it off (when it is on);
    // with `input` false its input shape is left as it is.
    void shape(Overlay& o, bool hidden, bool input = true);
    void veil(Overlay& o, bool on);
    void warmupDone();
    void giveFramePagesBack(Overlay& o);
    Overlay* overlayOf(QQuickWindow* window);
    Overlay* overlayForScreen(int index);
    void refit(QQuickWindow* window);
    void destroyOverlays();
    QQuickWindow* overlayAtCursor() const;
    void showOverlays();
    void startKeyboardGrab();
    void tryKeyboard();
    void releaseKeyboard();
    void frameDrawn(QQuickWindow* window, int epoch);
    void closeOverlays();
    void afterOverlaysHidden();
    void trimGraphics();
    void releaseGraphics();
    void remakeOverlays();

    // ---- what is in front at the hotkey (capture_front.cpp) ----
    // Shows the overlays, first closing another client's pop-up that holds
    // the input, or over the host's surface for a full-screen program.
    void showInFront();
    void giveUpSurface();
    void waitForShellWindow();
    void findStartMenu();
    bool startSurface();
    void onSurfaceReady();
    void onSurfaceFailed(const QString& reason, ulong error);
    void onSurfaceClosed(capsurface::CloseReason reason);
    void reportFullScreenApp(QJsonObject details) const;
    // The overlay is up: marks, the report line, the foreground check.
    void overlayIsUp();

    // ---- starting a capture (capture_start.cpp) ----
    // False (and logged) for a quick purpose whose action has nothing to go to.
    bool purposeAvailable(int why) const;
    bool recorderActive() const;
    void startDelayed(int seconds);
    void countdownTick();
    void cancelDelayed();
    void dropDraft();
    void prewarm();
    static QString quickHint(int purpose);
    Grabber& grabberMade();
    LongCapture& longCaptureMade();
    bool longActive() const;
    void startLong(const PendingRegion& picked);
    void deliverLong(const QImage& picture, int output, QPoint topLeft);
    void drawCursor();
    void start(int why);
    std::vector<QRect> elementsAt(const QRect& global, const QPoint& point);
    static qint64 pageFaults();
    static int quickModeFor(int purpose);

    // ---- watching the shown capture (capture_diagnostics_watch.cpp) ----
    bool isOwnWindow(platform::WindowId window) const;
    bool pointerOverOwnWindow(QPoint* at) const;
    void armStallWatch();
    void watchStall();
    // First step of every presented overlay frame.
    void noteGestureFrame();
    void dropGestureFrames();
    // Sets the pointer where it is when it is over one of our windows.
    void nudgePointer();
    void prepareOverlayState();
    // The shell's smart hooks with the scan timed for the "capture" event.
    SmartHooks timedSmartHooks(SmartHooks hooks);
    void reportCapture(CaptureSession::Action outcome, const QRect& selection);

    // ---- the accessibility tree (capture_uia.cpp) ----
    void askUia(int index, QPoint point);
    void onUiaAnswer(const UiaProbe::Answer& answer);
    void dropUia();

    // ---- finishing a capture (capture_finish.cpp) ----
    // The actions whose callbacks are empty.
    QList<CaptureSession::Action> unavailableActions() const;
    void keepLastShot(const QImage& picture, const QPoint& position, const QByteArray& project);
    void saveShot(const QImage& picture, const QString& path, std::shared_ptr<const HdrPixels> hdr);
    void keepDraft();
    PinHandle* pinShot(const QImage& picture, const QPoint& position, const QByteArray& project, const Lines& lines);
    void deliverCodes(const QImage& picture, const QRect& area);
    void onFinished(CaptureSession::Action action, int screen, const QRect& rect);

    // ---- previous shots in the overlay (capture_history_view.cpp) ----
    void connectBrowsing();
    QList<QRect> screenRects() const;
    void listHistoryShots();
    void prefetchHistoryShot(int index);
    void clearHistoryView();
    void restoreLive();
    void onHistoryStep(int step);
    void showHistoryShot(const HistoryShot& shot);
};

} // namespace qx::capture
