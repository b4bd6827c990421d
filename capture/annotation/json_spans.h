#pragma once

// The parts of a JSON text found by their bytes, without building the values
// they hold, so that a large document is read one small part at a time. The
// structure between the parts is checked here; each part's own text is
// checked by Qt's parser when it is read (parseSpan).

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace qx::capture::annot {

// The bytes [begin, end) of one JSON value in its text.
struct JsonSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The members of the one object the text holds (its keys as they are
// written, quotes included, with the spans of their values), in text order;
// none when the text is not one object of sound structure.
std::optional<QList<std::pair<JsonSpan, JsonSpan>>> objectMembers(const QByteArray& text);
// The spans of the elements of the array at `span`, in order; none when it
// is not an array.
std::optional<QList<JsonSpan>> arrayElements(const QByteArray& text, JsonSpan span);
// The value at `span` as Qt's parser reads it; none when its text is not
// valid JSON.
std::optional<QJsonValue> parseSpan(const QByteArray& text, JsonSpan span);

} // namespace qx::capture::annot
