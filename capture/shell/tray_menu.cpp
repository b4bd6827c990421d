/*
 * Builds the tray menu as a JSON tree from a TrayState snapshot, keeping no state between calls.
 * trayMenuItems decides which sections appear and in what order, and the helpers above it fill the
 * capture, pin and group sections. Clickable entries carry an id, submenus only a title and
 * children. Text is translated while the tree is built, so a language change shows in the next
 * tree.
 */
#include "capture/shell/tray_menu.h"

#include <QtCore/QCoreApplication>

namespace qx::captureplugin {

namespace {

// Gives the free functions below a tr() whose context is the class name in the macro. Catalogue
// entries are looked up by that context, so changing it would lose their translations.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(qx::captureplugin::CaptureApp)
};

QJsonArray captureEntries(const TrayState& s)
{
    const CaptureOptions& o = s.options;
    // The configured hotkey wins; "PrtScn" is shown only when there is none and printScreen is on.
    // With neither, the title has no key.
    const QString captureKey = !o.hotkey.isEmpty() ? o.hotkey : o.printScreen ? QStringLiteral("PrtScn") : QString();
    QJsonArray top{menuItem(QStringLiteral("capture"), titleWithHotkey(Text::tr("开始截图"), captureKey))};
    QJsonArray other;
    if (s.features.pins)
        other.append(
            menuItem(QStringLiteral("capturePin"), titleWithHotkey(Text::tr("截图并贴图"), o.pinCaptureHotkey)));
    other.append(menuItem(QStringLiteral("captureCopy"), titleWithHotkey(Text::tr("截图并复制"), o.copyCaptureHotkey)));
    other.append(menuItem(QStringLiteral("captureWindow"), Text::tr("截当前窗口")));
    other.append(menuItem(QStringLiteral("captureScreen"), Text::tr("截当前屏幕")));
    if (s.features.longCapture)
        other.append(menuItem(QStringLiteral("long"), Text::tr("长截图")));
    other.append(menuSeparator());
    // At most one of the three is ticked; a delaySeconds of 0, or another value such as 7, ticks
    // none.
    other.append(menuItem(QStringLiteral("delay3"), Text::tr("3 秒后截图"), o.delaySeconds == 3));
    other.append(menuItem(QStringLiteral("delay5"), Text::tr("5 秒后截图"), o.delaySeconds == 5));
    other.append(menuItem(QStringLiteral("delay10"), Text::tr("10 秒后截图"), o.delaySeconds == 10));
    top.append(submenu(Text::tr("其他截图方式"), other));
    if (s.features.recording)
        top.append(menuItem(QStringLiteral("record"), Text::tr("录屏")));
    if (s.features.recognition)
        top.append(submenu(Text::tr("识别和翻译"),
            QJsonArray{menuItem(QStringLiteral("ocr"), titleWithHotkey(Text::tr("识别屏幕文字"), o.ocrHotkey)),
                menuItem(QStringLiteral("ocrTable"), titleWithHotkey(Text::tr("识别屏幕表格"), o.ocrTableHotkey)),
                menuItem(QStringLiteral("translate"), titleWithHotkey(Text::tr("截图翻译"), o.translateHotkey))}));
    return top;
}

QJsonObject pinSubmenu(const TrayState& s)
{
    const CaptureOptions& o = s.options;
    const FeatureState& f = s.state;
    // Entries that act on open pins stay in the menu but are greyed out when there are none, so
    // the menu keeps its shape.
    const bool anyPin = f.openPins > 0;
    QJsonArray pins;
    if (s.captureExists) {
        pins.append(menuItem(QStringLiteral("pinLast"), titleWithHotkey(Text::tr("贴到屏幕"), o.lastPinHotkey)));
        if (o.line && s.features.line)
            pins.append(menuItem(QStringLiteral("line"), Text::tr("截图晾衣绳")));
        pins.append(menuSeparator());
    }
    // The same id serves both directions; only the title flips. The pinsHidden flag counts only
    // together with pinManager, as do allTopmost and anyClickThrough below.
    pins.append(menuItem(QStringLiteral("hidePins"),
        titleWithHotkey(
            f.pinManager && f.pinsHidden ? Text::tr("显示全部贴图") : Text::tr("隐藏全部贴图"), o.pinsHotkey),
        false, anyPin));
    pins.append(menuItem(QStringLiteral("pinsTopmost"), Text::tr("全部置顶"), f.pinManager && f.allTopmost, anyPin));
    pins.append(menuItem(QStringLiteral("clickThrough"),
        titleWithHotkey(Text::tr("取消所有贴图的穿透（单个：按住 Ctrl 点它）"), o.pinsRestoreHotkey), false,
        f.pinManager && f.anyClickThrough));
    pins.append(menuItem(QStringLiteral("closePins"), Text::tr("关闭全部贴图"), false, anyPin));
    // Without groups trayMenuItems leaves out the group submenu, so the entry that creates the
    // first one is offered here.
    if (s.groups.groups().empty()) {
        pins.append(menuSeparator());
        pins.append(menuItem(QStringLiteral("pinGroupNew"), Text::tr("新建分组…")));
    }
    return submenu(Text::tr("贴图", "tray submenu"), pins);
}

QJsonObject groupSubmenu(const TrayState& s)
{
    const capture::PinGroups& groups = s.groups;
    const bool showAll = groups.showAll();
    // Adds up every value in pinsInGroup, including those under ids that entries() does not list,
    // so the total can exceed the sum of the counts shown.
    int all = 0;
    for (int count : s.pinsInGroup)
        all += count;
    QJsonArray children;
    for (const capture::PinGroups::Group& group : groups.entries()) {
        // A group missing from the map counts as 0 and shows its bare name; three pins in "Work"
        // give "Work（3）".
        const int count = s.pinsInGroup.value(group.id);
        const QString title = count >= 1 ? QStringLiteral("%1（%2）").arg(group.name).arg(count) : group.name;
        // The group's id follows the "pinGroup:" prefix, with "*" in its place for all groups.
        // While all are shown no single group is ticked, even if current() still names one.
        children.append(
            menuItem(QStringLiteral("pinGroup:") + group.id, title, !showAll && group.id == groups.current()));
    }
    children.append(menuSeparator());
    children.append(menuItem(QStringLiteral("pinGroup:*"), Text::tr("显示全部分组（%1）").arg(all), showAll));
    children.append(menuSeparator());
    // Renaming and deleting need one particular group, so both are disabled while all groups are
    // shown or the current id is empty.
    const bool customCurrent = !showAll && !groups.current().isEmpty();
    children.append(menuItem(QStringLiteral("pinGroupNew"), Text::tr("新建分组…")));
    children.append(menuItem(QStringLiteral("pinGroupRename"), Text::tr("重命名当前分组…"), false, customCurrent));
    children.append(menuItem(QStringLiteral("pinGroupDelete"), Text::tr("删除当前分组"), false, customCurrent));
    const QString shown = showAll ? capture::PinGroups::allName() : groups.name(groups.current());
    return submenu(titleWithHotkey(Text::tr("贴图分组（%1）").arg(shown), s.options.pinGroupHotkey), children);
}

} // namespace

QJsonObject menuItem(const QString& id, const QString& title, bool checked, bool enabled)
{
    QJsonObject item{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
    // Only values that differ from the defaults are written, so an entry without these keys is
    // unticked and enabled.
    if (checked)
        item.insert(QStringLiteral("checked"), true);
    if (!enabled)
        item.insert(QStringLiteral("enabled"), false);
    return item;
}

QJsonObject menuSeparator()
{
    return QJsonObject{{QStringLiteral("separator"), true}};
}

QJsonObject submenu(const QString& title, const QJsonArray& children)
{
    return QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("children"), children}};
}

QString titleWithHotkey(const QString& text, const QString& hotkey)
{
    return hotkey.isEmpty() ? text : text + QLatin1Char('\t') + hotkey;
}

QJsonArray trayMenuItems(const TrayState& s)
{
    QJsonArray tree;
    if (s.captureExists)
        for (const QJsonValue& entry : captureEntries(s))
            tree.append(entry);
    if (s.features.pins) {
        tree.append(pinSubmenu(s));
        if (!s.groups.groups().empty())
            tree.append(groupSubmenu(s));
    }
    if (s.captureExists && s.features.presenter)
        tree.append(menuItem(QStringLiteral("present"),
            titleWithHotkey(
                s.state.presenterOpen ? Text::tr("结束演示") : Text::tr("演示 / 白板"), s.options.presentHotkey)));
    // Needs the pins feature as well as a draft, unlike the presenter entry above.
    if (s.captureExists && s.features.pins && s.state.draft)
        tree.append(menuItem(QStringLiteral("restoreDraft"), Text::tr("找回刚放弃的标注")));
    tree.append(menuSeparator());
    tree.append(menuItem(QStringLiteral("settings"), Text::tr("截图设置…")));
    return tree;
}

} // namespace qx::captureplugin
