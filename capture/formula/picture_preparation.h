#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

// The formula model's picture: flattened onto white, dark ink on a light
// ground, cut to the ink with a margin and stretched to the encoder's input.
namespace qx::capture::formula {

inline constexpr int encoderSide = 384;

// The weights of one resampling pass along one axis (fixed point, 1.0 = 2^22).
struct CubicWeights {
    int taps = 0; // slots per target position
    std::vector<int> first; // first source sample of each target position
    std::vector<int> count; // source samples used by each target position
    std::vector<int> weights; // target length x taps; row i holds target i's weights
};

// A 384 x 384 RGB888 picture for the encoder; null when `picture` is null or
// holds no ink.
QImage preparePicture(const QImage& picture);

// The white or black border around the ink: 0.3 x the ink's height, rounded
// to the nearest with ties to even, at least 4.
int inkMargin(int inkHeight);

// The median of a grey plane's border values (top and bottom rows, then left
// and right columns, so the corners count twice).
double borderMedian(const std::uint8_t* grey, int width, int height);

// An RGB888 picture resampled to width x height with a separable cubic filter.
QImage resize(const QImage& picture, int width, int height);

CubicWeights cubicWeights(int sourceLength, int targetLength);

} // namespace qx::capture::formula
