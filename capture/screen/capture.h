#pragma once

// The screenshot controller of the capture plug-in: decides when a capture
// may start, grabs every monitor, shows one overlay per monitor and hands
// the finished picture on through its callbacks.

#include "capture/contracts/pin_target.h"
#include "capture/contracts/redact_line.h"
#include "capture/contracts/smart_hooks.h"
#include "capture/recording/recorder.h"
#include "capture/screen/capture_session.h"
#include "capture/screen/capture_surface_bridge.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QQmlEngine;
class QWindow;

namespace qx::capture {

class LongCapture;
class PinWindow;

class Capture : public QObject {
    Q_OBJECT

public:
    // Why a capture was started.
    enum QuickPurpose : int {
        Plain = 0,
        Text = 1,
        Table = 2,
        Translate = 3,
        PinShot = 4,
        CopyShot = 5,
        RecordArea = 6,
        LongShot = 7,
    };

    enum State : int {
        Idle = 0,
        Preparing = 1,
        Shown = 2,
        InDialog = 3,
        Closing = 4,
    };

    // One finished capture as the shell keeps it.
    struct CapturedShot {
        QImage picture; // cut out, annotations merged, corners rounded
        QByteArray project; // annotation package; empty without annotations
        QPoint position; // top-left on the desktop, physical pixels
        QString historyName; // empty when no history entry was written
        QString id; // UUID without braces
        std::uint32_t clipboardSequence = 0;
        PinWindow* pin = nullptr; // not owned
    };

    using Lines = std::optional<QList<RedactLine>>;

    // Every way the controller reaches outside the screen capture. Any
    // member may be empty; an empty one is skipped.
    struct Callbacks {
        std::function<void(const QImage& picture, const QByteArray& project, const QString& shotId, const Lines& lines)>
            copyShot;
        std::function<void(const QImage& picture, const QByteArray& project, const Lines& lines)> keepShot;
        std::function<void(const QImage& picture, const QByteArray& project, const Lines& lines)> hangShot;
        std::function<void(CapturedShot)> shotTaken;
        std::function<QString()> toolStyles;
        std::function<void(const QString&)> saveToolStyles;
        std::function<QString()> lastTool;
        std::function<void(const QString&)> saveLastTool;
        std::function<void(const QString&)> colorCopied;
        std::function<QString()> saveFolder;
        std::function<void(const QString& path, const QString& error)> saveResult;
        std::function<void()> captureEnded;
        std::function<void(const QImage& picture, double dpr, const QRect& area)> readText;
        std::function<void(const QImage& picture, double dpr, const QRect& area, CaptureSession::Action then)>
            readTextThen;
        std::function<void(const QImage& picture, const QRect& area)> readFormula;
        std::function<void(const QImage& picture, double dpr, const QRect& area)> quickText;
        std::function<void()> captureStarting;
        std::function<void()> preparingOverlays;
        std::function<void()> overlayShown;
        std::function<void(const QString&)> notice;
        // The host's surface windows over a full-screen program, and giving them up.
        CaptureSurfaceBridge::OpenFunction openSurface;
        std::function<void()> closeSurface;
        // Copied into the recorder made for the first recording region.
        Recorder::Callbacks recorder;
        SmartHooks smart;
        std::function<PinTarget*()> pins;
        std::function<void(const QImage&)> editPicture;
        std::function<void(const QString&)> copyText;
        // Just before a pending long capture starts, the overlays hidden.
        std::function<void()> longStarting;
        std::function<void(const QList<QString>& texts, const QRect& area)> showCodes;
        std::function<void(const QString&)> saveColorFormat;
        std::function<void(bool)> saveWindowsOnly;
        std::function<void(bool)> saveKeyHintsKept;
        std::function<void(const QString&)> saveSizePresets;
        std::function<QColor()> countdownColor;
        std::function<double()> countdownRadius;
        std::function<void(QWindow*, const QString&)> nameWindow;
        std::function<void()> historyWritten;
        std::function<void()> trimMemory;
    };

    Capture(QQmlEngine* engine, Callbacks callbacks, QObject* parent = nullptr);
    ~Capture() override;
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // The capture hotkey.
    void toggle();
    void captureCopy();
    void capturePin();
    // 1 translation, 2 table, any other text.
    void recognize(int kind);
    void record();
    void longScreenshot();
    // The host's request: target 1 the foreground window, 2 the screen under
    // the pointer; action "copy", "save" or "pin" finishes at once.
    void captureNow(int target, const QString& action);
    void startDelayed(int seconds);
    // False when idle (the caller pins on its own), else true.
    bool pinKey();
    void pinLastShot();
    void restoreDraft();
    // A cancelled capture left its annotations behind for restoreDraft.
    bool hasDraft() const;
    void prewarmIn(int ms);
    void setKeepLastInMemory(bool keep);
    // {start, byte count} of every held pixel buffer: the shots, then the last shot.
    std::vector<std::pair<const void*, std::size_t>> pixelRanges() const;
    void startQuick(QuickPurpose kind);

    // Settings the shell writes whenever its options change.
    void setIncludeCursor(bool on);
    void setHdrFile(bool on);
    void setControlsUia(bool on);
    void setDelaySeconds(int seconds);
    void setMagnifier(bool on);
    void setHistoryFolder(const QString& folder);
    void setHistoryLimit(int limit);
    // The in-capture key table; QKeyCombination() leaves a row unbound.
    void setAnnotationKeys(const CaptureKeys::Keys& keys);
    // How long hidden overlays keep their graphics after a capture (built in: 120 s).
    void setReleaseDelay(int ms);

    CaptureSession& session();
    State state() const;
    // A session, a countdown, a long capture or the recorder is up.
    bool isBusy() const;
    // Made on the first long capture; null before.
    LongCapture* longCapture() const;

    // The save dialog of a capture; empty when cancelled.
    static QString askSavePath(QWindow* owner, bool pdf, const QString& suggestedName);
    // The word the "capture" event gives an outcome.
    static QString outcomeName(int action);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace qx::capture
