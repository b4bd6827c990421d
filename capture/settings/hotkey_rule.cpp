/*
 * Reduces the many spellings of a shortcut to one canonical text and judges from that text whether
 * it may be a global hotkey. allowed() works on the result of normalize(), which in turn asks
 * keyAlias() before its own key pattern, so the three agree on what counts as a key.
 */
#include "capture/settings/hotkey_rule.h"

#include <QRegularExpression>
#include <QStringList>

namespace qx {

HotkeyRule::Alias HotkeyRule::keyAlias(QStringView word)
{
    if (word == u"home")
        return {u"home", 36};
    if (word == u"end")
        return {u"end", 35};
    if (word == u"pgup" || word == u"pageup")
        return {u"pgup", 33};
    if (word == u"pgdown" || word == u"pgdn" || word == u"pagedown")
        return {u"pgdown", 34};
    return {};
}

QString HotkeyRule::normalize(const QString& text)
{
    static const QRegularExpression keyPattern(
        QStringLiteral("^([a-z0-9]|f([1-9]|1\\d|2[0-4])|space|tab|enter|printscreen|`)$"));
    bool win = false;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    QString key;
    // Empty pieces are skipped, so "ctrl++a" gives "ctrl+a", but a piece of blanks alone makes the
    // whole text invalid, as does a second key. Repeated modifiers simply merge.
    for (QStringView piece : QStringView(text).split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        const QString word = piece.trimmed().toString().toLower();
        if (word == u"ctrl" || word == u"control")
            ctrl = true;
        else if (word == u"alt")
            alt = true;
        else if (word == u"shift")
            shift = true;
        else if (word == u"win" || word == u"meta")
            win = true;
        else if (!key.isEmpty() || word.isEmpty())
            return {};
        else if (word == u"return")
            key = QStringLiteral("enter");
        else if (word == u"print" || word == u"prtsc")
            key = QStringLiteral("printscreen");
        else if (word == u"backquote")
            key = QStringLiteral("`");
        else
            key = word;
    }
    // Aliases go first because keyPattern does not know these keys: "Ctrl + PageUp" becomes
    // "ctrl+pgup". A text of modifiers alone leaves the key empty, which matches neither.
    if (const Alias alias = keyAlias(key); alias.virtualKey != 0)
        key = alias.canonical.toString();
    else if (!keyPattern.match(key).hasMatch())
        return {};
    QStringList parts;
    if (win)
        parts << QStringLiteral("win");
    if (ctrl)
        parts << QStringLiteral("ctrl");
    if (alt)
        parts << QStringLiteral("alt");
    if (shift)
        parts << QStringLiteral("shift");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

bool HotkeyRule::allowed(const QString& shortcut)
{
    static const QRegularExpression functionKey(QStringLiteral("^f([1-9]|1\\d|2[0-4])$"));
    const QString canonical = normalize(shortcut);
    if (canonical.isEmpty())
        return false;
    const QStringList parts = canonical.split(QLatin1Char('+'));
    // A function key passes without a modifier.
    if (functionKey.match(parts.last()).hasMatch())
        return true;
    for (const QString& part : parts) {
        if (part == u"ctrl" || part == u"alt" || part == u"win")
            return true;
    }
    // Shift alone is enough for a one-character key or space: "shift+a" passes, "shift+home" and a
    // bare "a" do not.
    return parts.size() == 2 && parts[0] == u"shift" && (parts[1].size() == 1 || parts[1] == u"space");
}

} // namespace qx
