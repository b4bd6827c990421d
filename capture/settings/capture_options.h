#pragma once

#include "capture/settings/capture_keys.h"

#include "capture/settings/ini_writer.h"

#include <QSettings>
#include <QString>
#include <QStringList>

namespace qx::captureplugin {

// The capture plug-in's settings record, one member for each key of
// "capture.ini". Every value is checked on load: what does not fit becomes
// the default.
struct CaptureOptions {
    QString hotkey;
    bool printScreen = false;
    int guardedKeys = 0; // 0 capture at once, 1 press again, 2 do not respond
    QString printScreenBefore;
    bool copyOnSelect = false;
    bool gridLines = false;
    bool keepTool = false;
    QString windowAction = QStringLiteral("copy");
    QString screenAction = QStringLiteral("copy");
    QString lastTool;
    bool magnifier = true;
    bool keyHints = true;
    bool ocrBubble = true;
    int ocrBubbleSeconds = 2;
    bool ocrMergeLines = false;
    bool ocrPicture = true;
    bool line = true;
    bool lineAuto = false;
    bool lineEdge = true;
    QString lineKey = QStringLiteral("none");
    bool linePeek = true;
    bool lineZoom = true;
    int lineCount = 12;
    QString lineStyle = QStringLiteral("glass");
    QString lineDoubleClick = QStringLiteral("edit");
    bool pinOnCopy = false;
    QString mouseDoubleLeft = QStringLiteral("copy");
    QString mouseRight = QStringLiteral("back");
    QString mouseMiddle = QStringLiteral("none");
    QString mouseBack = QStringLiteral("none");
    QString mouseForward = QStringLiteral("none");
    QString toolbarHidden;
    QString toolbarOrder;
    QString annotateStyles;
    bool smartPrescan = true;
    bool smartIpMac = false;
    bool smartAllText = false;
    QString smartWords;
    bool includeCursor = false;
    bool hdrFile = false;
    bool controlsUia = true;
    bool windowsOnly = false;
    int delaySeconds = 5;
    int historyCount = 10;
    QString colorFormat = QStringLiteral("hex");
    QString formulaFormat = QStringLiteral("latex");
    QString sizePresets = QStringLiteral("1920x1080,1280x720,800x600,16:9,4:3,1:1");
    QString pinsHotkey;
    QString pinsRestoreHotkey;
    QString lastPinHotkey;
    QString presentHotkey;
    QString ocrHotkey;
    QString ocrTableHotkey;
    QString translateHotkey;
    QString pinCaptureHotkey;
    QString copyCaptureHotkey;
    QString pinGroupHotkey;
    QString pinGroups;
    QString activePinGroup;
    QString saveFolder;
    QString recordingFolder;
    bool recordingSystemAudio = false;
    bool recordingMicrophone = false;
    int recordingQuality = 1;
    int recordingFrameRate = 30;
    bool recordingCursor = true;
    bool recordingCountdown = true;
    bool recordingClicks = false;
    int recordingFormat = 0;
    QString recordingKeys = QStringLiteral("off");
    bool recordingMouseButtons = false;
    QString recordingKeysPlace = QStringLiteral("bottom-right");
    bool recordingCursorTrail = false;
    QString pinDoubleClick = QStringLiteral("reset");
    bool pinAutoOcr = true;
    bool pinFrame = true;
    bool pinKeep = true;
    int pinHistoryCount = 20;
    QString pinHistoryOrder = QStringLiteral("closed");
    capture::CaptureKeys::Keys keys = capture::CaptureKeys::defaults();

    // Never fails: a missing or unreadable file gives the defaults. Keys read
    // with a default and found absent are queued to be written back with it.
    static CaptureOptions load(const QString& path);
    // Queues the write of a copy of the record; returns at once. `done` runs
    // on the writer thread with the outcome.
    void save(const QString& path, ini::DoneFunction done = {}) const;
    // Writes every key into `settings`.
    void write(QSettings& settings) const;
};

// Readers of load: an absent key gives the default, which readString,
// readBool and readInt also store.
QString readString(QSettings& settings, const QString& key, const QString& defaultValue);
bool readBool(QSettings& settings, const QString& key, bool defaultValue);
int readInt(QSettings& settings, const QString& key, int defaultValue);
QString readList(QSettings& settings, const QString& key, const QString& defaultValue);
QString readMouseAction(QSettings& settings, const QString& key, const QString& defaultValue, bool allowBack);

// "save", "pin" and "none" stay; anything else is "copy".
QString normalizeAction(const QString& text);
// The twelve mouse-button actions.
const QStringList& actionNames();
// Words split at , ; line breaks and their full-width forms, trimmed, cut to
// 64 code units, without repeats ignoring case.
QStringList splitSmartWords(const QString& text);

} // namespace qx::captureplugin
