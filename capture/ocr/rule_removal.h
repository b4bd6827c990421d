#pragma once

#include "capture/ocr/detection.h"
#include "capture/ocr/table.h"

#include <QImage>
#include <QList>

// Keeping a ruled table's rules out of the line pictures the reading model is
// given.
namespace qx::capture::ocr {

// How far either side of a rule's middle its pixels may lie, from the median
// line height.
double ruleReach(double lineHeight);

// The boxes with every upright box cut where a vertical rule of the grid runs
// through it.
QList<Box> cutAtRules(const QList<Box>& boxes, const Grid& grid);

// The picture with the rules painted over in their cells' background colour:
// within `reach` of each cell edge, the pixel lines that run along the whole
// edge in another colour.
QImage withoutRules(const QImage& picture, const Grid& grid, double reach);

} // namespace qx::capture::ocr
