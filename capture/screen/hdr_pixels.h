#pragma once

// HDR screens: the FP16 pixel block a shot can carry, its tone mapping to an
// 8-bit picture, merging edits back, and the sRGB and half-float conversions.
// Pure functions, safe on any thread.

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

namespace qx::capture {

// Linear scRGB half floats (1.0 is 80 nits), R, G, B, A a pixel, rows packed.
struct HdrPixels {
    int width = 0;
    int height = 0;
    double sdrWhite = 80; // nits
    std::vector<std::uint16_t> pixels;

    bool isEmpty() const { return pixels.empty(); }
    // The block of `r`, empty unless `r` lies wholly inside this block.
    HdrPixels cropped(const QRect& r) const;
    // Every pixel that differs between `before` and `after` takes the edited
    // colour at SDR white brightness; the others keep their HDR values.
    void mergeEdits(const QImage& before, const QImage& after);
};

struct HdrStatus {
    bool hdr = false;
    double sdrWhite = 80; // nits
};

float halfToFloat(std::uint16_t half);
// IEEE 754 binary16, round to nearest even; too large gives infinity.
std::uint16_t floatToHalf(float value);
int linearToSrgb8(float value);
float srgbToLinear(std::uint8_t value);

// An RGB32 picture of FP16 RGBA rows, highlights above 0.8 of SDR white
// compressed so that the frame's peak becomes white. Null for bad input.
QImage toneMapHdr(const std::uint16_t* rgbaHalf, int width, int height, int rowPitchBytes, double sdrWhite);
HdrPixels copyHdrPixels(const void* rgbaHalf, int width, int height, int rowPitchBytes, double sdrWhite);

} // namespace qx::capture
