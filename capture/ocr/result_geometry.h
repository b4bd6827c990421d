#pragma once

#include "capture/contracts/redact_line.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

// Where the words of a full read stand on the picture, kept linked to the
// text through the user's edits. Coordinates are the read picture's pixels.
namespace qx::capture::ocr {

// A line of a full read with where its first character stands in the full text.
struct PlacedLine {
    int offset = 0;
    RedactLine line;
};

// One placed line of the recognised text.
struct PlacedWord {
    QRectF box; // bounding box of the line's corners
    int start = 0; // [start, end) in the recognised text
    int end = 0;
    int row = 0; // line breaks in the recognised text before start
    bool whole = false; // no character places: only the box is known
    QList<double> edges; // (end - start) + 1 caret places as fractions of the width, ending with 1
};

// Consecutive words of one text line.
struct PlacedRow {
    double top = 0;
    double bottom = 0;
    int firstWord = 0;
    int wordCount = 0;
};

class Result {
public:
    static Result build(const QString& text, const QList<PlacedLine>& placed);

    // Keeps the places of the characters an edit leaves alone.
    void edited(const QString& text);
    QList<QRectF> selectionBoxes(int from, int to) const;
    // The text position nearest the point; -1 without words.
    int positionAt(QPointF point) const;
    bool wordsAt(QPointF point, double padding) const;

    bool isEmpty() const { return words.isEmpty(); }

    QList<PlacedWord> words;
    QList<PlacedRow> rows;
    QString text;
    QList<int> sourceIndex; // per unit of text: its index in the recognised text, -1 when typed

private:
    QRectF charBox(const PlacedWord& word, int index) const;
    int wordContaining(int index) const;
};

// The caret places before each UTF-16 unit of a line of `length` units,
// from its character positions; one character per code point.
QList<double> charEdges(const QString& text, const QList<CharPosition>& positions);

} // namespace qx::capture::ocr
