#pragma once

#include "capture/formula/node.h"

#include <QStringView>

// Helpers and tables that the MathML and Typst writers share.
namespace qx::capture::latex {

struct MatrixStyle {
    QStringView name;
    QStringView left;
    QStringView right;
    QStringView typstDelim; // the delim argument of Typst's mat
};

// Child i of a command, or a shared empty List.
const Node& argumentAt(const Node& command, std::size_t i);
// The character a delimiter token stands for, or empty ("." and unknown commands).
QString delimiterText(const QString& delimiter);
// The number ("3.14", "12") that starts at item `index` of a list's items; `index` moves to its last item.
QString mergeNumber(const std::vector<Node>& items, std::size_t& index);
// A non-empty list of nothing but "\\prime" symbols.
bool isPrimeList(const Node& list);
// The letters and digits of a list of plain one-word symbols joined, else empty.
QString plainName(const Node& list);
bool isCasesEnvironment(QStringView name);
bool isAlignEnvironment(QStringView name);
const MatrixStyle* matrixStyle(QStringView name);
// The arrow drawn by an extensible arrow command, empty for any other name.
QStringView extensibleArrow(QStringView command);

bool isAllDigits(QStringView text);
// The text without its lone surrogates (halves of no pair), which no output can encode.
QString withoutLoneSurrogates(QStringView text);

} // namespace qx::capture::latex
