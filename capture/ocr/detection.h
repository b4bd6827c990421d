#pragma once

#include "capture/ocr/ort_runtime.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// Text detection: the detection model's probability map turned into one
// quadrilateral per text line.
namespace qx::capture::ocr {

struct Engine;
class ContentMap;

// Corners top-left, top-right, bottom-right, bottom-left.
using Box = std::array<QPointF, 4>;

struct Bounds {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The axis-aligned bounds of a box.
Bounds boundsOf(const Box& box);
// Whether a box is read turned by 90°: at least one and a half times as tall
// (its sides) as it is wide.
bool tallBox(const Box& box);

struct StripBox {
    int strip = 0;
    Box box;
};

// The smallest rectangle around a set of points, along two unit vectors.
struct AxisRect {
    QPointF u, v;
    double minU = 0, maxU = 0, minV = 0, maxV = 0;
    Box corners() const;
};

// The detector takes pictures in whole steps of this many pixels.
constexpr int detectorStep = 32;

// What the detection model is given for a picture: the picture scaled to
// the nearest whole steps of 32 pixels, in a tensor of that size.
struct DetectorInput {
    std::vector<float> tensor; // 3 × height × width
    int width = 0;
    int height = 0;
};
DetectorInput detectorInput(const QImage& picture);

// The detection model's probability map over an input, held in its output.
struct DetectionMap {
    OrtPtr<OrtValue> output;
    int width = 0;
    int height = 0;
};
// Runs the detection model; throws on runtime errors and an output that does not fit.
DetectionMap runDetector(Engine& engine, DetectorInput& input);
// The boxes of a map, in the pixels of a picture `width` × `height`.
QList<Box> boxesOf(const DetectionMap& map, int width, int height);

QList<Box> detect(Engine& engine, const QImage& picture);
QList<Box> boxesFromProbabilities(const float* map, int mapWidth, int mapHeight, int width, int height);
float boxScore(const float* map, int mapWidth, int mapHeight, const Box& points);
std::optional<AxisRect> minAreaRect(std::vector<QPointF> points);

// What the recognition pass hands to banded detection for one column strip.
struct BandContext {
    QList<StripBox>* boxes = nullptr;
    // The strip: the rectangle `part` of `picture`, which is the detection
    // picture itself or a padded copy of the strip.
    QImage picture;
    QRect part;
    int stripIndex = 0;
    // Where the strip's first row and column lie in the detection picture,
    // and the rows added above it.
    QPoint origin;
    int pad = 0;
    double scale = 1.0; // detection picture against working picture
    int workingWidth = 0;
    int workingHeight = 0;
    Engine* engine = nullptr;
    // Where the detection picture holds anything; a band over nothing but
    // background is not detected, the others over the rows about what they
    // hold (bandCrop). None: every band is, whole.
    const ContentMap* content = nullptr;
    // Called after each band with the place of the first box it added; boxes
    // of bands done may still go when a later band cuts a line.
    std::function<void(qsizetype first)> bandDone;
};

// Detects over overlapping bands of the strip, each over the rows where the
// content map shows something (bandCrop); false (with the list as it was)
// when a band cut runs through a line. While the detector runs over a band,
// the boxes of the band before are taken (and handed to bandDone) and the
// next band's input is made on a thread beside it: the caller's thread runs
// the detector and nothing else.
bool detectInBands(const BandContext& context, int bandRows);
// The boxes about the row `boundary` where two overlapping bands' rows meet,
// as the band above and the band below found them: each line once. Boxes of
// the two that overlap (across, and down by half the lower one) are one line,
// taken whole from the band on whose side of the boundary its centre lies; a
// line one band alone found is kept.
QList<Box> settleBandBoundary(const QList<Box>& above, const QList<Box>& below, double boundary);

// The rows of a band of `band` size that are detected when `content` (in the
// band's pixels) is what it holds: the content's rows with a margin about
// them, in whole detector steps and not flat (at least 32 rows and an eighth
// of the width), across the whole band; the whole band where that reaches
// past it. Only rows are left out: the model weighs its channels by means over
// the whole picture, and bands narrowed as well moved the lines it found on a
// terminal and a desktop.
QRect bandCrop(QSize band, const QRect& content);

} // namespace qx::capture::ocr
