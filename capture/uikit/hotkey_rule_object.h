#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

namespace qx {

// The display text of a shortcut that may be a key of a preview window
// (such as "Ctrl+B"), else empty. Built on the rules of HotkeyRule.
QString hotkeyPreviewText(const QString& shortcut);

// The QML singleton HotkeyRule: the shortcut rules for the recorder.
class HotkeyRuleObject : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE bool allowed(const QString& shortcut) const;
    Q_INVOKABLE bool previewAllowed(const QString& shortcut) const;
};

} // namespace qx
