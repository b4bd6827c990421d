#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The text recognition check ("--preview-ocr"): the recognition window, the
// result bubble and the key-again hint, driven and shot; the exit code.
int runOcr(const QStringList& arguments);

} // namespace qx::captureplugin::preview
