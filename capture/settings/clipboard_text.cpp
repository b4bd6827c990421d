/*
 * Turns the raw bytes of a Windows clipboard block into a QString, preferring the UTF-16 text and
 * decoding the 8-bit text only when the first yields nothing.
 */
#include "capture/settings/clipboard_text.h"

#include <QtEndian>

namespace qx::clipboardtext {

QString fromUtf16(const QByteArray& bytes)
{
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    qsizetype length = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = qFromLittleEndian<char16_t>(bytes.constData() + 2 * i);
        if (unit == 0)
            break;
        text[length++] = QChar(unit);
    }
    // The string was sized for the whole block, so whatever follows the NUL is still uninitialized
    // and must go before replace reads the text.
    text.truncate(length);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QString fromAnsi(const QByteArray& bytes)
{
    QByteArray text = bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    text.replace('\r', QByteArray());
    return QString::fromLocal8Bit(text);
}

QString readText(const QByteArray& unicode, const QByteArray& ansi)
{
    const QString text = fromUtf16(unicode);
    return text.isEmpty() ? fromAnsi(ansi) : text;
}

} // namespace qx::clipboardtext
