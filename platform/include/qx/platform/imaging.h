#pragma once

#include "qx/platform/errors.h"

#include <QImage>
#include <QString>

// Picture encoders: the containers the imaging component writes, through Qt's
// image writers (TIFF through the image formats plug-in).
namespace qx::platform {

enum class ImageContainer { Png, Jpeg, Bmp, Tiff };

// Whether this system has an encoder for the container.
bool canWriteImage(ImageContainer container);

// Encodes the picture as it is, with its pixel format, and writes it to
// `path`, truncating a file that is there (new files get mode 0600; a symlink,
// a FIFO or a device at the path is refused at once, as accessDenied). `quality` is the encoder's 0..100 quality, -1 its
// default. Errors: the file's Win32 number (accessDenied, diskFull, ...),
// notSupported without an encoder, genFailure when encoding fails.
ErrorCode writeImageFile(const QImage& picture, const QString& path, ImageContainer container, int quality = -1);

} // namespace qx::platform
