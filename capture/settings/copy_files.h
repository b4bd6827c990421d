#pragma once

#include <QStringList>

namespace qx::shell {

// Puts the files on the clipboard to be pasted as copies; an empty list does nothing.
void copyFiles(const QStringList& paths);

} // namespace qx::shell
