#include "capture/annotation/json_spans.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qx::capture::annot {

namespace {

// Qt's parser refuses containers nested deeper than this, counted from the
// outermost one.
constexpr int nestingLimit = 1024;

class Scanner {
public:
    explicit Scanner(const QByteArray& text)
        : data(text.constData())
        , size(text.size())
    {
    }

    qsizetype skipSpace(qsizetype at) const
    {
        while (at < size && (data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == '\r'))
            ++at;
        return at;
    }

    // The end of the value that starts at `at`, with the deepest nesting of
    // containers inside it (1 for an array or object holding none); -1 when
    // the value is cut short. The text inside is checked when it is parsed.
    qsizetype skipValue(qsizetype at, int& depth) const
    {
        depth = 0;
        if (at >= size)
            return -1;
        const char first = data[at];
        if (first == '"')
            return skipString(at);
        if (first != '{' && first != '[') {
            const qsizetype from = at;
            while (at < size && isScalarChar(data[at]))
                ++at;
            return at > from ? at : -1;
        }
        int open = 0;
        while (at < size) {
            const char c = data[at];
            if (c == '"') {
                at = skipString(at);
                if (at < 0)
                    return -1;
                continue;
            }
            if (c == '{' || c == '[') {
                depth = std::max(depth, ++open);
            } else if (c == '}' || c == ']') {
                if (--open == 0)
                    return at + 1;
            }
            ++at;
        }
        return -1;
    }

    const char* data;
    qsizetype size;

private:
    static bool isScalarChar(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-'
            || c == '.';
    }

    qsizetype skipString(qsizetype at) const
    {
        for (++at; at < size; ++at) {
            if (data[at] == '\\')
                ++at;
            else if (data[at] == '"')
                return at + 1;
        }
        return -1;
    }
};

// The elements or members of the container at `begin`, which lies `depth`
// containers deep: each entry a key span (empty for an array) and a value
// span; the end of the container, or -1 when its structure is unsound.
qsizetype readContainer(
    const Scanner& s, qsizetype begin, int depth, bool object, QList<std::pair<JsonSpan, JsonSpan>>& entries)
{
    const char close = object ? '}' : ']';
    qsizetype at = s.skipSpace(begin + 1);
    if (at < s.size && s.data[at] == close)
        return at + 1;
    while (at < s.size) {
        JsonSpan key;
        if (object) {
            if (s.data[at] != '"')
                return -1;
            int unused = 0;
            key = {at, s.skipValue(at, unused)};
            if (key.end < 0)
                return -1;
            at = s.skipSpace(key.end);
            if (at >= s.size || s.data[at] != ':')
                return -1;
            at = s.skipSpace(at + 1);
        }
        int nested = 0;
        const JsonSpan value{at, s.skipValue(at, nested)};
        if (value.end < 0 || depth + nested > nestingLimit)
            return -1;
        entries.append({key, value});
        at = s.skipSpace(value.end);
        if (at < s.size && s.data[at] == close)
            return at + 1;
        if (at >= s.size || s.data[at] != ',')
            return -1;
        at = s.skipSpace(at + 1);
    }
    return -1;
}

} // namespace

std::optional<QList<std::pair<JsonSpan, JsonSpan>>> objectMembers(const QByteArray& text)
{
    const Scanner s(text);
    qsizetype at = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    at = s.skipSpace(at);
    if (at >= s.size || s.data[at] != '{')
        return std::nullopt;
    QList<std::pair<JsonSpan, JsonSpan>> members;
    const qsizetype end = readContainer(s, at, 1, true, members);
    if (end < 0 || s.skipSpace(end) != s.size)
        return std::nullopt;
    return members;
}

std::optional<QList<JsonSpan>> arrayElements(const QByteArray& text, JsonSpan span)
{
    const Scanner s(text);
    if (span.begin >= span.end || s.data[span.begin] != '[')
        return std::nullopt;
    // The document's arrays worth reading this way lie in its top-level object.
    QList<std::pair<JsonSpan, JsonSpan>> entries;
    if (readContainer(s, span.begin, 2, false, entries) != span.end)
        return std::nullopt;
    QList<JsonSpan> elements;
    elements.reserve(entries.size());
    for (const auto& entry : entries)
        elements.append(entry.second);
    return elements;
}

std::optional<QJsonValue> parseSpan(const QByteArray& text, JsonSpan span)
{
    const QByteArray part = QByteArray::fromRawData(text.constData() + span.begin, span.end - span.begin);
    QJsonParseError error;
    if (part.startsWith('{')) {
        const QJsonDocument document = QJsonDocument::fromJson(part, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return QJsonValue(document.object());
    }
    const QJsonDocument document = QJsonDocument::fromJson("[" + part + "]", &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

} // namespace qx::capture::annot
