#pragma once

// The screenshot controller of the capture plug-in: decides when a capture
// may start, grabs every monitor, shows one overlay per monitor and hands
// the finished picture on through its callbacks.

#include "capture/contracts/capture_callbacks.h"
#include "capture/recording/recorder.h"
#include "capture/screen/capture_session.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class QQmlEngine;
class QWindow;

namespace qx::capture {

class LongCapture;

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

    using CapturedShot = qx::capture::CapturedShot;
    using Lines = CaptureLines;
    using Callbacks = CaptureCallbacks;

    // `recorder` is copied into the recorder made for the first recording
    // region; with all its members empty, a capture cannot end in a recording.
    Capture(QQmlEngine* engine, Callbacks callbacks, Recorder::Callbacks recorder = {}, QObject* parent = nullptr);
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
