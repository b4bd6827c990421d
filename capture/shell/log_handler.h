#pragma once

#include <QtCore/QtMessageHandler>

namespace qx::captureplugin {

// The Qt message handler of the plug-in and worker runs: every message but
// debug ones, formatted by Qt (QT_MESSAGE_PATTERN applies), one write to
// standard error each.
void writeLogMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);

} // namespace qx::captureplugin
