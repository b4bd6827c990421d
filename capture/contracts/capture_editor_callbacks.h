#pragma once

// What the shell does for the editor (CaptureEditor::Callbacks): entries of
// the clipboard history by id, the hand-offs of an edited picture, the
// recognition and redaction hooks, and the placement of the editor's window.
// Every member may be empty.

#include "capture/contracts/smart_hooks.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class QQuickWindow;
class QWindow;

namespace qx::capture {

// Where an open that could only fail once under way came from.
enum class EditorOpening { Entry, Lent, Pin };

struct CaptureEditorCallbacks {
    std::function<QByteArray(qint64)> entryProject;
    std::function<QImage(qint64)> entryPicture;
    std::function<bool(qint64)> hasEntry;
    std::function<void(const QImage&, const QByteArray&)> copy;
    std::function<void(qint64)> copyEntry;
    std::function<void(const QImage&, const QByteArray&)> remember;
    std::function<void(const QImage&, const QByteArray&)> hang;
    std::function<void(const QImage&, const QString&)> save;
    std::function<void(const QImage&, const QString&)> saveToSource;
    std::function<QString(QQuickWindow*)> askSavePath;
    std::function<QString(QQuickWindow*, const QString&)> askPdfPath;
    std::function<void(const QImage&, const QByteArray&, QPoint)> pin;
    std::function<void(const QImage&, const QByteArray&, QPoint, const QString&)> pinWithSource;
    std::function<void(const QImage&, double, const QRect&)> readText;
    std::function<void(const QImage&, double, const QRect&)> readTable;
    std::function<void(const QImage&, const QRect&)> formula;
    SmartHooks smartHooks;
    std::function<QString()> toolStyles;
    std::function<void(const QString&)> storeToolStyles;
    std::function<void()> closed;
    // An open that was under way found neither a package nor a picture
    // (the entry's id for an entry, else 0).
    std::function<void(EditorOpening, qint64)> openFailed;
    std::function<void(QQuickWindow*)> showWindow;
    std::function<void(QQuickWindow*, bool)> cloak;
    std::function<QRect(QQuickWindow*)> clientRect;
    std::function<void(QQuickWindow*, QPoint)> moveClientTo;
    std::function<void(QQuickWindow*, bool)> setPinLook;
    std::function<void(QWindow*)> prepareMenu;
};

} // namespace qx::capture
