#pragma once

#include "capture/contracts/redact_line.h"

#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

// Reading straightened line pictures with the reading model, and the picture
// helpers detection and the table model share.
namespace qx::capture::ocr {

struct Engine;

struct LineReading {
    QString text;
    float score = 0.0f; // mean probability of the line's characters; 0 without any
};

// A piece of a wide line picture: its columns and whether a word gap lies before it.
struct LineCut {
    int x = 0;
    int width = 0;
    bool spaceBefore = false;
};

// Reads every line picture: exactly one reading (and, when asked, one
// position list) per picture, in their order. Throws on runtime errors and on
// a model output that does not fit.
void readLines(Engine& engine, const QList<QImage>& pictures, QList<LineReading>& readings,
    QList<QList<CharPosition>>* positions = nullptr);

// Cuts a line picture wider than `widest` at low-ink columns, preferring blank gaps.
std::vector<LineCut> splitWideLine(const QImage& picture, int widest);

// The picture as 24-bit RGB of exactly width × height (smooth scaling, aspect ignored).
QImage fitPicture(const QImage& picture, int width, int height);
// The picture as 24-bit RGB; any other format is drawn over white first, so
// transparent parts read as white.
QImage onWhite(const QImage& picture);
// Writes a 24-bit RGB picture into the three planes of a tensor slot (blue,
// green, red; byte / 127.5 − 1); columns right of the picture are untouched.
void fillLineTensor(const QImage& picture, float* slot, int rowLength);

// The place of the first largest of `count` values, as std::max_element finds it.
int64_t firstLargest(const float* values, int64_t count);

// Characters between which no space is put (CJK ranges, full-width forms, surrogates).
bool isWideChar(char16_t c);

} // namespace qx::capture::ocr
