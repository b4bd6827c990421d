#pragma once

#include "capture/ocr/reading_order.h"

#include <QList>
#include <QStringList>

namespace qx::capture::ocr {

// The table of text laid out in columns without rules: rows are the visual
// rows, columns the bands of the width that text occupies in rows of more
// than one box. Empty when there is no such layout.
QList<QStringList> columnLayout(const QList<TextBox>& boxes);

} // namespace qx::capture::ocr
