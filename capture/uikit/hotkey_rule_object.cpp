/*
 * Decides which shortcuts a preview window may use and gives their display text. hotkeyPreviewText
 * normalizes the shortcut and then turns it down rule by rule, so an empty result means not
 * allowed; the QML object's previewAllowed rests on that.
 */
#include "capture/uikit/hotkey_rule_object.h"

#include "capture/settings/hotkey_rule.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtGui/QKeySequence>

namespace qx {

QString hotkeyPreviewText(const QString& shortcut)
{
    const QString canonical = HotkeyRule::normalize(shortcut);
    if (canonical.isEmpty())
        return {};
    const QStringList parts = canonical.split(QLatin1Char('+'));
    // The tests below take the last part as the key and look for modifiers anywhere: "ctrl+b"
    // gives the key "b" with ctrl set.
    const QString& key = parts.last();
    const bool ctrl = parts.contains(QLatin1String("ctrl"));
    const bool alt = parts.contains(QLatin1String("alt"));
    const bool singleCharacter = key.size() == 1;
    static const QStringList barred = {QStringLiteral("tab"), QStringLiteral("enter"), QStringLiteral("printscreen"),
        QStringLiteral("home"), QStringLiteral("end"), QStringLiteral("pgup"), QStringLiteral("pgdown")};
    static const QStringList ctrlBarred = {QStringLiteral("ctrl+j"), QStringLiteral("ctrl+k"), QStringLiteral("ctrl+n"),
        QStringLiteral("ctrl+p"), QStringLiteral("ctrl+u")};
    if (parts.contains(QLatin1String("win")) || barred.contains(key))
        return {};
    // Space is accepted bare and skips HotkeyRule::allowed; with a modifier it is refused.
    if (key == QLatin1String("space") ? canonical != QLatin1String("space") : !HotkeyRule::allowed(canonical))
        return {};
    if (alt && key == QLatin1String("f4"))
        return {};
    // With win already ruled out, this catches shift with a single character, such as "shift+a"; a
    // bare "a" has one part and passes on.
    if (!ctrl && !alt && parts.size() >= 2 && singleCharacter)
        return {};
    if (canonical == QLatin1String("shift+f10"))
        return {};
    if (ctrl && !alt && singleCharacter && QStringLiteral("acdefrstvxyz").contains(key))
        return {};
    if (ctrlBarred.contains(canonical))
        return {};
    if ((ctrl || alt) && singleCharacter && key.at(0).isDigit())
        return {};
    const QKeySequence sequence = QKeySequence::fromString(canonical, QKeySequence::PortableText);
    // Text that does not parse to exactly one key combination counts as not allowed.
    return sequence.count() == 1 ? sequence.toString(QKeySequence::PortableText) : QString();
}

bool HotkeyRuleObject::allowed(const QString& shortcut) const
{
    return HotkeyRule::allowed(shortcut);
}

bool HotkeyRuleObject::previewAllowed(const QString& shortcut) const
{
    return !hotkeyPreviewText(shortcut).isEmpty();
}

} // namespace qx
