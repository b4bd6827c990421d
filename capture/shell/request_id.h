#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <optional>

// Request ids of the plug-in protocol, echoed exactly as they came. A number
// that a QJsonValue cannot carry unchanged (an integer beyond 64 bits, "1.0",
// "1e3") travels from reading to answering as a stand-in object holding the
// number's own text; writing a message puts that text back in place.
namespace qx::jsonrpc {

namespace detail {

inline const QString rawIdKey = QStringLiteral("\u0001raw id");

inline qsizetype skipSpace(const QByteArray& text, qsizetype at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    return at;
}

// The position after the string that starts at `at` (a quote).
inline qsizetype skipString(const QByteArray& text, qsizetype at)
{
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\')
            ++at;
    }
    return at + 1;
}

// The position after the value that starts at `at`.
inline qsizetype skipValue(const QByteArray& text, qsizetype at)
{
    if (at < text.size() && text[at] == '"')
        return skipString(text, at);
    int depth = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            at = skipString(text, at) - 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return at;
            if (--depth == 0)
                return at + 1;
        } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            return at;
        }
    }
    return at;
}

inline bool isIdKey(const QByteArray& quoted)
{
    if (!quoted.contains('\\'))
        return quoted == "\"id\"";
    const QJsonDocument decoded = QJsonDocument::fromJson("[" + quoted + "]");
    return decoded.array().at(0).toString() == QLatin1String("id");
}

// A JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
inline bool isNumberText(const QByteArray& text)
{
    qsizetype at = 0;
    const auto digits = [&] {
        const qsizetype start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at > start;
    };
    if (at < text.size() && text[at] == '-')
        ++at;
    if (at < text.size() && text[at] == '0')
        ++at;
    else if (!digits())
        return false;
    if (at < text.size() && text[at] == '.' && (++at, !digits()))
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (!digits())
            return false;
    }
    return at == text.size();
}

inline QByteArray compact(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace detail

// The text of the top-level "id" member of `line`, a JSON object that
// parses; the last one when it appears twice, as the parser keeps it.
inline std::optional<QByteArray> idText(const QByteArray& line)
{
    using namespace detail;
    std::optional<QByteArray> found;
    qsizetype at = skipSpace(line, 0);
    if (at >= line.size() || line[at] != '{')
        return found;
    at = skipSpace(line, at + 1);
    while (at < line.size() && line[at] == '"') {
        const qsizetype keyEnd = skipString(line, at);
        const bool isId = isIdKey(line.mid(at, keyEnd - at));
        at = skipSpace(line, keyEnd);
        if (at >= line.size() || line[at] != ':')
            return found;
        const qsizetype valueStart = skipSpace(line, at + 1);
        const qsizetype valueEnd = skipValue(line, valueStart);
        if (isId)
            found = line.mid(valueStart, valueEnd - valueStart);
        at = skipSpace(line, valueEnd);
        if (at >= line.size() || line[at] != ',')
            break;
        at = skipSpace(line, at + 1);
    }
    return found;
}

// The id of `message`, parsed from `line`, in the form that answers it
// exactly: the value itself, or the stand-in of a number it changed.
inline QJsonValue exactId(const QJsonObject& message, const QByteArray& line)
{
    const QJsonValue id = message.value(QLatin1String("id"));
    if (!id.isDouble())
        return id;
    const std::optional<QByteArray> text = idText(line);
    if (!text || !detail::isNumberText(*text) || detail::compact(id) == *text)
        return id;
    return QJsonObject{{detail::rawIdKey, QString::fromLatin1(*text)}};
}

// `message` with its id replaced by exactId.
inline QJsonObject withExactId(QJsonObject message, const QByteArray& line)
{
    if (message.contains(QLatin1String("id")))
        message.insert(QLatin1String("id"), exactId(message, line));
    return message;
}

// One compact line of `message` (without the LF), a stand-in id written as
// the number it stands for.
inline QByteArray serialize(QJsonObject message)
{
    const QJsonValue id = message.value(QLatin1String("id"));
    const QByteArray raw = id.toObject().value(detail::rawIdKey).toString().toLatin1();
    if (!id.isObject() || id.toObject().size() != 1 || !detail::isNumberText(raw))
        return QJsonDocument(message).toJson(QJsonDocument::Compact);
    message.remove(QLatin1String("id"));
    const QByteArray rest = QJsonDocument(message).toJson(QJsonDocument::Compact);
    return "{\"id\":" + raw + (message.isEmpty() ? QByteArray() : QByteArray(",")) + rest.mid(1);
}

} // namespace qx::jsonrpc
