#pragma once

#include <QtCore/QString>

namespace qx::captureplugin {

// A hotkey text such as "Ctrl+Alt+A" as RegisterHotKey's modifier flags
// (always with the no-repeat flag) and virtual key; false for a text that
// names no key or a part that is no key or modifier.
bool parseHotkey(const QString& text, int* modifiers, int* virtualKey);

// The problem shown for a hotkey that could not be had: taken by another
// program when the text parses, else not recognised.
QString hotkeyProblemText(const QString& text);

} // namespace qx::captureplugin
