#pragma once

#include "capture/longcapture/scroll_stitcher.h"

#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

// The scroll dump of one run: every stitched frame as "frame_NNNN.png" and a
// step log "steps.txt" in a folder of its own (0700), for looking into a
// stitch afterwards. A file that cannot be written is logged once per run and
// the capture goes on.
namespace qx::capture::scroll {

class ScrollDump {
public:
    // The folder for a run started at `startLocal` ("yyyyMMdd-HHmmss") under
    // `root`; empty when `root` is empty.
    static QString runFolder(const QString& root, const QDateTime& startLocal);

    // Creates the folder (with parents) and writes the header of "steps.txt".
    // False (and the dump stays off) when that fails.
    bool open(const QString& folder, QSize region, int margin, double scale);
    bool isOpen() const { return !folder_.isEmpty(); }

    // One stitched frame and its step line; `expected` is the expected shift
    // given to the stitcher, 0 when none; `hidden` the frame's places no
    // content showed in, listed at the line's end.
    void frame(
        const QImage& picture, const ScrollStitcher::Step& step, int expected, const std::vector<QRect>& hidden = {});
    // Saves a window picture ("panel.png", "preview.png") over the previous one.
    void windowPicture(const QString& name, const QImage& picture);
    // The same into `folder` (made when missing) without an open dump; false when not written.
    static bool saveWindowPicture(const QString& folder, const QString& name, const QImage& picture);

    int counter() const { return counter_; }

private:
    void failed(const QString& path);

    QString folder_;
    int counter_ = 0;
    bool failureLogged_ = false;
};

} // namespace qx::capture::scroll
