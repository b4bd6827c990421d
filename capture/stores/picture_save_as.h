#pragma once

#include <QString>

class QWindow;

// The save dialog for a picture, shared by the capture, the editor, the pins
// and the clothesline: the picture types and PDF to choose from, one of them
// preselected, and a proposed name in the screenshot folder. GUI thread; the
// dialog runs a nested event loop.
namespace qx::capture {

enum class SaveType { Png = 0, Pdf = 1, Jpeg = 2, Bmp = 3, Tiff = 4 };

// The Pictures folder's "Screenshots", made when missing; empty without one.
QString defaultSaveFolder();

// PDF when asked for, otherwise the type a source file's suffix names, PNG for any other.
SaveType saveTypeFor(bool pdf, const QString& source);

// The chosen path, empty when cancelled. An empty base name proposes the dated default name.
QString askPictureSavePath(QWindow* owner, const QString& title, SaveType type, const QString& baseName);

} // namespace qx::capture
