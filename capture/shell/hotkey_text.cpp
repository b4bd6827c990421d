/*
 * Turns hotkey text such as "Ctrl+Shift+A" into modifier flags and one virtual key, and words the
 * message for a hotkey that cannot be used. parseHotkey handles the modifiers and leaves other
 * parts to keyOfPart; hotkeyProblemText repeats the parse to choose its message. No state is kept
 * between calls.
 */
#include "capture/shell/hotkey_text.h"

#include "capture/settings/hotkey_rule.h"
#include "qx/platform/hotkeys.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

namespace qx::captureplugin {

namespace {

// The virtual key of one key part; 0 when the part is no key.
int keyOfPart(const QString& part)
{
    if (part == u"space")
        return 0x20;
    if (part == u"tab")
        return 0x09;
    if (part == u"enter" || part == u"return")
        return 0x0D;
    if (part == u"`" || part == u"backquote")
        return 0xC0;
    if (part == u"printscreen" || part == u"print" || part == u"prtsc")
        return 0x2C;
    if (const HotkeyRule::Alias alias = HotkeyRule::keyAlias(part); alias.virtualKey != 0)
        return alias.virtualKey;
    // The 0x80 limit keeps out letters such as "é"; for ASCII letters and digits the upper-case
    // code is the virtual key, so "a" gives 0x41.
    if (part.size() == 1 && part[0].unicode() < 0x80 && part[0].isLetterOrNumber())
        return part[0].toUpper().unicode();
    if (part.size() >= 2 && part.size() <= 3 && part[0] == u'f') {
        bool ok = false;
        const int number = part.mid(1).toInt(&ok);
        // "f1" gives 0x70 and "f24" 0x87, while "f0" and "f25" are no keys. The digit test refuses
        // "f 5", which toInt alone would accept.
        if (ok && part[1].isDigit() && number >= 1 && number <= 24)
            return 0x6F + number;
    }
    return 0;
}

} // namespace

// Needs at least one key, so "Ctrl+Alt" fails, while "F5" alone passes. The outputs may be null
// and are written only on success; the modifiers include noRepeat.
bool parseHotkey(const QString& text, int* modifiers, int* virtualKey)
{
    int mods = platform::hotkey::noRepeat;
    int key = 0;
    for (const QString& piece : text.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        const QString part = piece.trimmed().toLower();
        if (part == u"ctrl" || part == u"control")
            mods |= platform::hotkey::control;
        else if (part == u"alt")
            mods |= platform::hotkey::alt;
        else if (part == u"shift")
            mods |= platform::hotkey::shift;
        else if (part == u"win" || part == u"meta")
            mods |= platform::hotkey::win;
        else if (const int vk = keyOfPart(part))
            key = vk;
        else
            return false;
    }
    if (!key)
        return false;
    if (modifiers)
        *modifiers = mods;
    if (virtualKey)
        *virtualKey = key;
    return true;
}

QString hotkeyProblemText(const QString& text)
{
    // Text that parses is reported as taken by another program or the system; this function does
    // not test that itself.
    if (parseHotkey(text, nullptr, nullptr))
        return QCoreApplication::translate("qx::captureplugin::CaptureApp", "“%1” 已被其他程序或系统占用，请换一个。")
            .arg(text);
    return QCoreApplication::translate("qx::captureplugin::CaptureApp", "无法识别“%1”，请重新设置。").arg(text);
}

} // namespace qx::captureplugin
