#pragma once

// What the shell does for the screen capture (Capture::Callbacks), and the
// finished capture it is handed. Every member may be empty; an empty one is
// skipped.

#include "capture/contracts/capture_actions.h"
#include "capture/contracts/pin_target.h"
#include "capture/contracts/redact_line.h"
#include "capture/contracts/smart_hooks.h"
#include "capture/contracts/surface_open.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWindow;

namespace qx::capture {

// The recognised lines a capture carries on; nullopt when none were read.
using CaptureLines = std::optional<QList<RedactLine>>;

// One finished capture as the shell keeps it.
struct CapturedShot {
    QImage picture; // cut out, annotations merged, corners rounded
    QByteArray project; // annotation package; empty without annotations
    QPoint position; // top-left on the desktop, physical pixels
    QString historyName; // empty when no history entry was written
    QString id; // UUID without braces
    std::uint32_t clipboardSequence = 0;
    PinHandle* pin = nullptr; // not owned
};

struct CaptureCallbacks {
    std::function<void(
        const QImage& picture, const QByteArray& project, const QString& shotId, const CaptureLines& lines)>
        copyShot;
    std::function<void(const QImage& picture, const QByteArray& project, const CaptureLines& lines)> keepShot;
    std::function<void(const QImage& picture, const QByteArray& project, const CaptureLines& lines)> hangShot;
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
    std::function<void(const QImage& picture, double dpr, const QRect& area, CaptureActions::Action then)> readTextThen;
    std::function<void(const QImage& picture, const QRect& area)> readFormula;
    std::function<void(const QImage& picture, double dpr, const QRect& area)> quickText;
    std::function<void()> captureStarting;
    std::function<void()> preparingOverlays;
    std::function<void()> overlayShown;
    std::function<void(const QString&)> notice;
    // The host's surface windows over a full-screen program, and giving them up.
    SurfaceOpenFunction openSurface;
    std::function<void()> closeSurface;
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

} // namespace qx::capture
