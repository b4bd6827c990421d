#pragma once

#include "capture/contracts/redact_line.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

// Turning what the user hands over into a picture with a place on the
// screen. Re-entrant and meant for worker threads; none touches a window.
namespace qx::captureplugin {

struct CursorPlace {
    QPoint point; // the cursor in desktop pixels
    QRect workArea; // the work area of the monitor nearest the cursor, in desktop pixels
    int dpi = 96; // that monitor's effective DPI
    bool valid = false; // the other fields are meaningless when false
};

struct PlacedPicture {
    QImage picture;
    QPoint topLeft;
    QPoint hotPoint; // the point the picture was centred on
};

struct ClipboardPicture {
    enum Kind { Picture = 0, OwnCopy = 1, Text = 2, Nothing = 3, Busy = 4, Unreadable = 5, TextTooLarge = 6 };
    Kind kind = Nothing;
    QImage picture; // for Picture
    QString text; // for Text
    QString sourceFile; // the file a picture was loaded from
    bool scaled = false; // the picture from a file was decoded at a reduced size
    std::uint32_t sequence = 0; // the clipboard's sequence number; 0 for Busy
};

struct TextPictureLook {
    QColor background; // invalid colours take the defaults
    QColor text;
    QColor subtext;
    bool dark = false;
    QString family; // empty: the application's font
};

struct TextPicture {
    QImage picture;
    QList<capture::RedactLine> lines; // one per drawn line, boxes in picture pixels
};

// The clipboard format that names the origin of the plug-in's own copies.
inline constexpr char imageOriginFormat[] = "Quillet.ImageOrigin";

CursorPlace cursorPlace();
// The place moved `steps` steps of 32 DPI-scaled pixels towards the sides with more room.
CursorPlace cascadePlace(CursorPlace place, int steps);
PlacedPicture centeredPicture(QImage picture, const CursorPlace& place);
// Sleeps in 5 ms steps while busy() holds, at most `milliseconds`; true when it slept.
bool waitWhile(const std::function<bool()>& busy, int milliseconds);

// Reads the clipboard: the plug-in's own last copy (by sequence number or
// origin record; an empty origin turns the test off), else a picture, a
// picture file, or text. Must not run on a thread the GUI thread waits for.
ClipboardPicture readClipboardPicture(const QString& ownOrigin, std::uint32_t ownSequence);

// Picture files are read as files named from outside (readOutsideFile): a
// FIFO, a device, a symlink or a file above 256 MiB is unreadable.
// The stored size of a picture file; invalid when unreadable.
QSize pictureFileSize(const QString& path);
// The longer side a picture of that size is decoded at for a new pin: 0
// (full size) up to 60,000,000 pixels.
int initialPinBound(QSize size);
// A picture file for a new pin: above 60,000,000 pixels decoded at a reduced size.
QImage initialPinSize(const QString& path, bool* scaled);
// A picture file at full size, EXIF orientation applied.
QImage readPictureFile(const QString& path);

// Text drawn as a picture of at most 2000 characters and 50 lines, with the
// boxes of its lines for selection and redaction.
TextPicture textPicture(const QString& text, int dpi, const TextPictureLook& look);

} // namespace qx::captureplugin
