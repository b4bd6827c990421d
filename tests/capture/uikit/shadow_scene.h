#pragma once

#include <QtCore/QByteArray>
#include <QtGui/QImage>

// A scene of the kit's shadows on a light ground: menu glows as the looks set
// them (fluent's, brand's near one, a small box whose corners meet) and raised
// pills' drop shadows, each drawn by the kit's items (`effects` false) or by
// the graphical effects they stand in for (true).
QByteArray shadowScene(bool effects);

// The largest difference of one channel between two pictures of one size; 256 when the sizes differ.
int largestChannelDifference(const QImage& a, const QImage& b);
// How many pixels differ by more than `levels` in a channel; every pixel when the sizes differ.
int pixelsDifferingBeyond(const QImage& a, const QImage& b, int levels);

// Whether `drawn` is the scene `expected` shows: within two levels but for a
// few pixels on the boxes' round edges (at most 32 levels), where the drop
// shadow effect draws its source again from a texture a fraction of a pixel
// off and the software renderer smooths a round corner its own way.
bool looksAsExpected(const QImage& drawn, const QImage& expected);
