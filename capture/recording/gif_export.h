#pragma once

#include "capture/recording/worker_protocol.h"

#include <QRgb>
#include <QSize>
#include <QString>

#include <functional>

namespace qx::capture {

// Turns a finished MP4 recording into a looping GIF: frames at the GIF's
// rate and size, each written as the rectangle that changed.
class GifExport {
public:
    struct Options {
        QString path;
        std::int32_t fps = 30;
        std::int32_t longest = 0;
        QString scratch;
        std::int32_t sourceScale = 1;
    };

    // Converts `input` into options.path; only Control::discard is read.
    static recording::Result write(const QString& input, const Options& options, recording::Control& control,
        const std::function<void(const recording::Progress&)>& progress);

    // The size a picture gets in a GIF whose longer side is limited by `longest`.
    static QSize frameSize(QSize size, std::int32_t longest);

    // Whether two pixels differ for the GIF (alpha ignored).
    static bool differs(QRgb a, QRgb b);
};

} // namespace qx::capture
