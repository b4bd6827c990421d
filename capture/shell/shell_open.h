#pragma once

#include <QtCore/QString>

#include <functional>

namespace qx::captureplugin {
class Protocol;
}

// Opening files and folders through the host.
namespace qx::shell {

// Remembers the host link (guarded); null forgets it.
void setProtocol(captureplugin::Protocol* protocol);

// Asks the host to open a file or folder; `done` gets whether it opened.
// Without a host link `done` runs with false before this returns.
void open(const QString& path, std::function<void(bool opened)> done = {});

// Asks the host to show a file in its folder; nothing without a host link.
void showInFolder(const QString& path);

} // namespace qx::shell
