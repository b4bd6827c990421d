/*
 * Drops debug messages and sends the others to standard error in one unbuffered write, with the
 * line feed already appended and the result ignored.
 */
#include "capture/shell/log_handler.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <unistd.h>

namespace qx::captureplugin {

void writeLogMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg)
        return;
    QByteArray line = qFormatLogMessage(type, context, text).toUtf8();
    line.append('\n');
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), line.size());
}

} // namespace qx::captureplugin
