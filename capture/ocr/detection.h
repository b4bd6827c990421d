#pragma once

#include <QImage>
#include <QList>
#include <QPointF>

#include <array>
#include <optional>
#include <vector>

// Text detection: the detection model's probability map turned into one
// quadrilateral per text line.
namespace qx::capture::ocr {

struct Engine;

// Corners top-left, top-right, bottom-right, bottom-left.
using Box = std::array<QPointF, 4>;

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

QList<Box> detect(Engine& engine, const QImage& picture);
QList<Box> boxesFromProbabilities(const float* map, int mapWidth, int mapHeight, int width, int height);
float boxScore(const float* map, int mapWidth, int mapHeight, const Box& points);
std::optional<AxisRect> minAreaRect(std::vector<QPointF> points);

// What the recognition pass hands to banded detection for one column strip.
struct BandContext {
    QList<StripBox>* boxes = nullptr;
    // The strip: columns [column, column + width) of `picture`, all its rows;
    // the detection picture itself, or a padded copy of the strip.
    QImage picture;
    int column = 0;
    int width = 0;
    int stripIndex = 0;
    int left = 0; // the strip's left edge in the detection picture
    int pad = 0; // rows added above the strip
    double scale = 1.0; // detection picture against working picture
    int workingWidth = 0;
    int workingHeight = 0;
    Engine* engine = nullptr;
};

// Detects over overlapping bands of the strip; false (with the list as it
// was) when a band cut runs through a line.
bool detectInBands(const BandContext& context, int bandRows);

} // namespace qx::capture::ocr
