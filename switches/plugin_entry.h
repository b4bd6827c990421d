#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QtMessageHandler>

class QTranslator;

namespace qx::switchplugin {

// Runs the plug-in once on the given descriptors: requires "initialize" as
// the first line (else 2, with nothing written), serves until "shutdown" or
// the end of input and returns the event loop's code.
int serve(int inputFd, int outputFd, int errorFd);

// Every message, debug included, as its bare text and an LF on the log target.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

// Installs the catalogue for params "locale" ("zh" when empty; Chinese
// needs none, Russian is "ru", everything else "en").
void installTranslator(QTranslator& translator, const QJsonObject& params);

} // namespace qx::switchplugin
