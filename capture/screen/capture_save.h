#pragma once

// Saving a finished capture: the background save that writes a picture (and
// its HDR companion) and reports back on the caller's thread.

#include "capture/screen/hdr_pixels.h"
#include "capture/stores/picture_save_as.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace qx::capture {

// Starts one save on `worker` (after its previous save ended) and returns.
// With an empty path the picture goes into `folder` (or the default folder)
// under a free default name. `done` (path used, error; empty on success) is
// queued to `context`'s thread and runs only while `context` exists.
void saveImage(std::jthread& worker, QObject* context, const QImage& picture, const QString& path,
    std::function<void(const QString&, const QString&)> done, const QString& folder,
    std::shared_ptr<const HdrPixels> hdr);

} // namespace qx::capture
