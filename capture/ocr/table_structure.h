#pragma once

#include "capture/ocr/table.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QStringList>

// The table-structure model: the whole picture at 488 × 488 in, structure
// tokens with a box for every cell out.
namespace qx::capture::ocr {

struct Engine;

// The grid the model sees, with its sureness; the empty grid without a table
// model, for a null picture, or when the token sequence never ends. Throws
// on an output that does not fit the model's words.
Grid readTableStructure(Engine& engine, const QImage& picture);

// The grid of one run's tokens and their cell boxes (in token order), without `sure`.
Grid tokensToGrid(const QStringList& tokens, const QList<QRectF>& boxes);

// The number between the first and the last double quote of a span token;
// 1 without two quotes, 0 when it is no number.
int spanNumber(const QString& token);

} // namespace qx::capture::ocr
