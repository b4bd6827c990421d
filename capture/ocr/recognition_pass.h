#pragma once

#include "capture/contracts/redact_line.h"
#include "capture/ocr/detection.h"

#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QString>

namespace qx::capture::ocr {

struct Engine;

// One line the pass could read.
struct Line {
    QPolygonF corners; // top-left, top-right, bottom-right, bottom-left, in the given picture's pixels
    QString text; // trimmed, never empty
    float score = 0.0f; // 0.5 or more
    QList<CharPosition> positions; // only when asked for and the line was read upright
};

// Reads all text of a picture and appends one Line per line read. False with
// `error` set (and `out` unchanged) when the engine fails. A ruled table's
// rules are kept out of the line pictures; when `picture` is an enlargement,
// they are looked for in `ownSize`, the picture it enlarges.
bool readPicture(Engine& engine, const QImage& picture, QList<Line>& out, bool wantPositions, QString* error,
    const QImage& ownSize = QImage());

// `scale` lowered so that the picture scaled by it has at most the working
// pixel cap (40 megapixels).
double withinWorkingPixels(QSize size, double scale);
// The picture enlarged by `factor` (lowered to stay within the pixel cap,
// never below 1) as onWhite gives it; unchanged when there is nothing to enlarge.
QImage enlargedWithinCap(const QImage& picture, double& factor);
// The rows of a detection band over a strip that wide: fewer for wider
// strips, a whole number of the detector's 32-row steps.
int detectionBandRows(int stripWidth);
// How many times the detector runs over a picture of that size (strips by bands).
double detectorPasses(QSize detection);
// The pixels those runs take in, padding included.
double detectorPixels(QSize detection);
// The scale of the picture the detector sees: at most 2000 pixels wide, at
// least 30 pixels on its shorter side unless that takes more detector passes
// or pixels than a picture of the pixel cap needs, and always within the cap.
double detectionScale(QSize working);

// Joins the parts of lines that a strip border cut in two.
QList<Box> joinStripBoxes(const QList<StripBox>& boxes);

// The box cut out of the working picture as an upright line picture; null
// without area. Tall boxes come back turned by 90°.
QImage straightenLine(const QImage& working, const Box& box);

} // namespace qx::capture::ocr
