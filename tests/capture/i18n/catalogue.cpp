/*
 * Reads the messages of a Qt translation source file with a streaming XML reader and extracts the
 * placeholders of a text. readCatalogue() walks from the TS root through the contexts and hands
 * each message element to readMessage(), both moving the same reader forward. Elements they do not
 * use are skipped whole, so extra data in a file does no harm. Failures are reported through the
 * error string, and messages read before an XML error are still returned.
 */
#include "catalogue.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>

namespace qx::testi18n {

namespace {

// Expects the reader on the start of a message element and leaves it on that element's end, which
// lets the caller's loop carry on with the next sibling.
Message readMessage(QXmlStreamReader& xml, const QString& context)
{
    Message message;
    message.context = context;
    message.numerus = xml.attributes().value(QLatin1String("numerus")) == u"yes";
    while (xml.readNextStartElement()) {
        if (xml.name() == u"source") {
            message.source = xml.readElementText();
        } else if (xml.name() == u"comment") {
            message.comment = xml.readElementText();
        } else if (xml.name() == u"translation") {
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            // A numerus message nests one element per plural form inside the translation, so these
            // are read one by one; otherwise the translation is plain text and gives a single
            // entry.
            if (message.numerus) {
                while (xml.readNextStartElement())
                    message.translations.append(xml.readElementText());
            } else {
                message.translations.append(xml.readElementText());
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return message;
}

} // namespace

QString Message::name() const
{
    QString text = context + QStringLiteral(" / \"") + source + QLatin1Char('"');
    if (!comment.isEmpty())
        text += QStringLiteral(" (") + comment + QLatin1Char(')');
    return text;
}

// error must not be null. It is written on failure alone, so the caller passes an empty string and
// tests that it stayed empty.
std::vector<Message> readCatalogue(const QString& path, QString* error)
{
    std::vector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    if (xml.readNextStartElement() && xml.name() == u"TS") {
        while (xml.readNextStartElement()) {
            if (xml.name() != u"context") {
                xml.skipCurrentElement();
                continue;
            }
            // Messages take the context name read so far, so the name element has to come before
            // them.
            QString context;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"name")
                    context = xml.readElementText();
                else if (xml.name() == u"message")
                    messages.push_back(readMessage(xml, context));
                else
                    xml.skipCurrentElement();
            }
        }
    }
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    else if (messages.empty())
        *error = path + QStringLiteral(": no messages");
    return messages;
}

QStringList placeholders(const QString& text)
{
    // One or two digits are taken: %12 is one marker, and %123 yields %12. Repeated markers are
    // kept, and sorting as text puts %10 before %2.
    static const QRegularExpression marker(QStringLiteral("%(?:\\d{1,2}|n)"));
    QStringList found;
    for (const QRegularExpressionMatch& match : marker.globalMatch(text))
        found.append(match.captured());
    found.sort();
    return found;
}

} // namespace qx::testi18n
