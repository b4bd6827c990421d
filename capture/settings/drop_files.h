#pragma once

#include <QByteArray>
#include <QStringList>

// The Windows file-drop block (DROPFILES followed by the paths), the form in
// which file lists cross the clipboard between Windows programs.
namespace qx::shell {

// The block for the paths as wide text: a 20-byte header, each path in
// native form followed by a NUL, one more NUL after the last. Empty for no paths.
QByteArray dropFilesBlock(const QStringList& paths);

// The paths a block names, checked against its own data: the list must start
// inside the block, each name is 1 to 32767 characters and ends with a NUL
// inside the block; reading stops at the empty name or at the first name
// that breaks these rules.
QStringList filesOfDropBlock(const QByteArray& block);

// "Preferred DropEffect": DROPEFFECT_COPY as one 32-bit value.
QByteArray copyDropEffect();

} // namespace qx::shell
