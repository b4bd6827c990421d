#pragma once

#include "capture/ocr/page_separators.h"
#include "capture/ocr/recognition_pass.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// Reading order: the page's blocks one after another (see text_blocks.h), in
// each block the lines grouped into visual rows, rows top to bottom, the
// lines of a row left to right.
namespace qx::capture::ocr {

struct TextBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    QString text;
    int tag = -1; // the line's place in the input for lineToText
};

struct Row {
    double top = 0, bottom = 0;
    QList<const TextBox*> boxes;
};

struct RowText {
    QString text;
    QList<std::pair<int, int>> spans; // (start in text, tag of the line that begins there)
};

// The axis-aligned bounds of a line with its text.
TextBox textBoxOf(const Line& line, int tag = -1);

QList<Row> groupRows(const QList<TextBox>& boxes);
QList<Row> groupRowsOf(QList<const TextBox*> boxes);
// One text a row; `separators` are the picture's edges in the lines' pixels.
QStringList lineTexts(const QList<Line>& lines, const Separators& separators = {});
QList<RowText> lineToText(const QList<Line>& lines, const Separators& separators = {});

// Whether texts meeting at the two characters, with this gap between boxes of
// these heights, are joined without a space (two close wide characters).
bool joinsWithoutSpace(QChar last, QChar first, double gap, double height1, double height2);

} // namespace qx::capture::ocr
