#pragma once

// What the shell does for the pin manager (PinManager::Callbacks). Pins come
// back as the handles the manager gave out; every member may be empty.

#include "capture/contracts/menu_item.h"
#include "capture/contracts/pin_key_card_look.h"
#include "capture/contracts/redact_line.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qx::capture {

class PinWindow;

struct PinManagerCallbacks {
    std::function<void(const QImage&, bool screenshot)> copyImage;
    std::function<void(const QImage&)> copyAsFile;
    std::function<void(const QImage&, const QString& path)> save;
    std::function<void(PinWindow*, const QImage&, const QString& path)> saveToSource;
    std::function<void(const QImage&, double scale, const QRect& screenRect)> readText;
    std::function<void(const QImage&, double, const QRect&, const QString& translatedText)> readTranslated;
    std::function<void(const QImage&, double, const QRect&)> readAndCopy;
    std::function<void(const QImage&, double, const QRect&)> readTable;
    std::function<void(const QImage&, const QRect&)> formula;
    std::function<void(const QImage&, const QByteArray& project)> hang;
    std::function<bool()> canHang;
    std::function<void(PinWindow*)> translate;
    std::function<void(PinWindow*)> edit;
    std::function<void(PinWindow*)> remember;
    std::function<void()> activity;
    std::function<bool()> darkLook;
    std::function<QColor()> accentColor;
    std::function<QColor()> errorColor; // the fill of a pin's hint that tells of a failure
    std::function<QColor()> frameColor;
    std::function<double()> pillRadius;
    std::function<void(const QString&)> copyText;
    std::function<void(const QImage&, double scale, std::function<void(QList<RedactLine>)>,
        std::shared_ptr<const std::atomic<bool>> cancel)>
        readLines;
    std::function<bool()> canReadLines;
    // The owner is the pin's native window id; the answer is the chosen id, 0 when dismissed.
    std::function<int(std::uint32_t owner, const std::vector<qx::shell::MenuItem>&, QPoint)> menu;
    std::function<PinKeyCardLook()> keyCardLook;
    std::function<void()> groupsChanged;
    std::function<void(const QString& text)> notify;
    // Pins could not be kept in the folder: their files or the index were not
    // written (a Win32 error number); told once until something is kept again.
    std::function<void(const QString& folder, unsigned error)> keepFailed;
    // The kept pins' index did not read: their files were moved, untouched,
    // into this folder and no pin came back from it.
    std::function<void(const QString& folder)> keptSetAside;
    std::function<void(PinWindow*)> promptNewGroup;
};

} // namespace qx::capture
