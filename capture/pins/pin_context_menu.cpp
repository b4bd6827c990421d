// The popup menu of one pin: what it offers for the pin's state, and
// carrying out the chosen entry.

#include "capture/pins/pin_manager.h"

#include "capture/settings/popup_menu.h"
#include "capture/stores/picture_save_as.h"
#include "capture/stores/picture_write.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPointer>
#include <QWindow>

namespace qx::capture {

namespace {

using qx::shell::MenuItem;

// Values start at 1 because contextMenu takes 0 to mean that nothing was chosen. Ids here are
// matched by the switch in runMenuChoice, so a new entry needs a case there as well as a place in
// menuItems.
enum MenuId {
    Copy = 1,
    SaveScreenshots = 2,
    SaveSource = 3,
    SaveAs = 4,
    SavePdf = 5,
    Edit = 6,
    ReadText = 7,
    Topmost = 8,
    ClickThrough = 9,
    Close = 10,
    CloseAll = 11,
    TextPick = 12,
    RotateRight = 13,
    RotateLeft = 14,
    FlipHorizontal = 15,
    FlipVertical = 16,
    CollapseTile = 17,
    CollapseEdge = 18,
    Expand = 19,
    CloseOthers = 20,
    HideAll = 21,
    TopmostAll = 22,
    ToggleTranslated = 23,
    CopyTranslated = 24,
    Translate = 25,
    CopyImage = 26,
    CopyAllText = 27,
    CopyTable = 28,
    Formula = 29,
    CloseGroup = 30,
    NewGroup = 31,
    ShowAllGroups = 32,
    CopyAsFile = 33,
    Hang = 34,
    Frame = 35,
    // This and the next are bases to which a group's position is added: 1002 moves the pin to the
    // third group, 2002 switches to it. Plain ids must stay below 1000, and positions too, or the
    // ranges would run into each other.
    MoveToGroup = 1000,
    SelectGroup = 2000,
};

// One UTF-16 unit is enough, as the code points used here all lie in the private use area of the
// basic plane.
QString glyph(char16_t codePoint)
{
    return QString(QChar(codePoint));
}

MenuItem menuItem(int id, const QString& text, const QString& icon, bool checked = false, bool enabled = true)
{
    MenuItem item;
    item.id = id;
    item.text = text;
    item.icon = icon;
    item.checked = checked;
    item.enabled = enabled;
    return item;
}

// A default-constructed item serves as the divider, so MenuItem's defaults matter here.
MenuItem separator()
{
    return MenuItem();
}

// The parent gets id 0, the value that stands for no choice; only its children lead to an action.
MenuItem submenu(const QString& text, const QString& icon, std::vector<MenuItem> children)
{
    MenuItem item = menuItem(0, text, icon);
    item.children = std::move(children);
    return item;
}

// handle() is tested first because winId() would create a native window for one that has none yet.
// With no match the result is null, and the menu or dialog gets no parent window.
QWindow* windowOf(std::uint32_t nativeId)
{
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle() && window->winId() == nativeId)
            return window;
    return nullptr;
}

} // namespace

// Builds the menu afresh from the pin's state at each opening and changes nothing. Entries whose
// callback is not set are mostly left out, while those that only lack text recognition are shown
// disabled. Copying and saving come first, then a section that depends on whether the pin is
// collapsed, then groups, closing and actions on all pins.
std::vector<MenuItem> PinManager::menuItems(const PinWindow* pin) const
{
    // Appends the shortcut after a tab, as in Copy, tab, Ctrl+C. An action with no key, or an
    // unknown one, keeps its bare title.
    const auto keyText = [this](const QString& title, KeyAction action) {
        const QKeyCombination key = keys_[std::size_t(action)];
        if (CaptureKeys::isNone(key) || key.key() == Qt::Key_unknown)
            return title;
        return title + u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
    };
    const bool recognition = callbacks_.canReadLines && callbacks_.canReadLines();
    const QString readTitle = recognition ? tr("识别文字") : tr("识别文字（安装增强识别…）");
    const bool collapsed = pin->form() != 0;
    const bool ownText = !pin->text().isEmpty();
    // A selection counts only while the pin is expanded.
    const bool selected = !collapsed && pin->hasSelection();
    // Follows the order the Copy case uses: selected text, then the pin's own text, then the
    // picture.
    const QString copyTitle = selected ? tr("复制选中文字") : ownText ? tr("复制文字") : tr("复制");

    std::vector<MenuItem> items;
    items.push_back(menuItem(Copy, keyText(copyTitle, KeyAction::PinCopy), glyph(0xE8C8)));
    // Copy takes just the selection here, so the whole text gets its own entry. For pins without
    // own text the same id is added further down; the conditions exclude each other, so it is
    // never listed twice.
    if (selected && ownText)
        items.push_back(menuItem(CopyAllText, keyText(tr("复制全部文字"), KeyAction::PinOcrCopy), glyph(0xE8C8)));
    // Copy yields text in these cases, which would leave no way to copy the picture itself.
    if (selected || ownText)
        items.push_back(menuItem(CopyImage, tr("复制图片"), glyph(0xE8C8)));
    if (callbacks_.copyAsFile)
        items.push_back(menuItem(CopyAsFile, tr("复制为文件"), QStringLiteral("ph:file-image")));
    if (callbacks_.hang && callbacks_.canHang && callbacks_.canHang())
        items.push_back(
            menuItem(Hang, keyText(tr("挂到晾衣绳"), KeyAction::PinHang), QStringLiteral("ph:coat-hanger")));
    // The save shortcut is shown on one entry only: the source file if the pin has one, otherwise
    // the screenshots folder.
    if (pin->source().isEmpty()) {
        items.push_back(menuItem(SaveScreenshots, keyText(tr("保存到“屏幕截图”"), KeyAction::PinSave), glyph(0xE74E)));
    } else {
        items.push_back(menuItem(SaveSource,
            keyText(tr("保存到原文件（%1）").arg(elidedFileName(pin->source(), 28)), KeyAction::PinSave),
            glyph(0xE74E)));
        items.push_back(menuItem(SaveScreenshots, tr("保存到“屏幕截图”"), glyph(0xE74E)));
    }
    items.push_back(menuItem(SaveAs, tr("另存为…"), glyph(0xE74E)));
    items.push_back(menuItem(SavePdf, tr("保存为 PDF…"), QStringLiteral("ph:file-pdf")));
    items.push_back(separator());

    // A collapsed pin gets only expanding and staying on top in this section; editing, recognition
    // and rotation need the full form.
    if (collapsed) {
        items.push_back(menuItem(Expand, tr("展开"), glyph(0xE740)));
        items.push_back(separator());
        items.push_back(menuItem(Topmost, tr("置顶"), glyph(0xE718), pin->isTopmost()));
    } else {
        const bool translated = pin->hasTranslation();
        if (translated) {
            // Tab is written out because this key does not come from keys_.
            items.push_back(menuItem(ToggleTranslated,
                (pin->translationShown() ? tr("显示原文") : tr("显示译文")) + QStringLiteral("\tTab"), glyph(0xE8C1)));
            items.push_back(menuItem(CopyTranslated, tr("复制译文"), glyph(0xE8C8)));
            items.push_back(separator());
        }
        items.push_back(menuItem(Edit, keyText(tr("编辑"), KeyAction::PinEdit), glyph(0xE70F)));
        // The title offers original and translation together only when there is translated text, a
        // callback to read it and working recognition. Otherwise readTitle is used, which mentions
        // installing recognition if it is absent; the entry stays enabled either way.
        const bool both = translated && !pin->translatedText().isEmpty() && callbacks_.readTranslated && recognition;
        items.push_back(
            menuItem(ReadText, keyText(both ? tr("原文和译文") : readTitle, KeyAction::PinOcr), glyph(0xE8A5)));
        if (!ownText) {
            items.push_back(menuItem(CopyAllText, keyText(tr("复制全部文字"), KeyAction::PinOcrCopy), glyph(0xE8C8)));
            if (callbacks_.readTable)
                items.push_back(menuItem(CopyTable, tr("复制为表格"), QStringLiteral("ph:table"), false, recognition));
        }
        if (callbacks_.formula)
            items.push_back(
                menuItem(Formula, keyText(tr("识别公式"), KeyAction::PinFormula), QStringLiteral("ph:function")));
        if (callbacks_.translate && !translated)
            items.push_back(menuItem(Translate, tr("翻译"), glyph(0xE8C1), false, recognition));
        // In scan state 2 the lines are already there, so picking text works without recognition;
        // in other states both recognition and readLines are needed.
        const bool linesReady = pin->scanState() == 2;
        items.push_back(menuItem(TextPick, keyText(tr("选择文字"), KeyAction::PinTextPick), glyph(0xE8D2),
            pin->isPickMode(), linesReady || (recognition && callbacks_.readLines)));
        items.push_back(separator());
        items.push_back(submenu(tr("旋转与翻转"), glyph(0xE777),
            {menuItem(RotateRight, keyText(tr("向右转 90°"), KeyAction::PinRotateRight), glyph(0xE72C)),
                menuItem(RotateLeft, keyText(tr("向左转 90°"), KeyAction::PinRotateLeft), glyph(0xE777)),
                menuItem(FlipHorizontal, keyText(tr("左右翻转"), KeyAction::PinFlipHorizontal), glyph(0xE8DE)),
                menuItem(FlipVertical, keyText(tr("上下翻转"), KeyAction::PinFlipVertical), glyph(0xE8CB))}));
        items.push_back(submenu(tr("收起"), glyph(0xE73F),
            {menuItem(CollapseTile, keyText(tr("收成小块"), KeyAction::PinCollapse), glyph(0xE73F)),
                menuItem(CollapseEdge, keyText(tr("收到屏幕顶边"), KeyAction::PinCollapseEdge), glyph(0xE74A))}));
        items.push_back(separator());
        items.push_back(menuItem(Topmost, tr("置顶"), glyph(0xE718), pin->isTopmost()));
        items.push_back(
            menuItem(ClickThrough, tr("鼠标穿透（按住 Ctrl 可操作）"), glyph(0xE7C9), pin->isClickThrough()));
        items.push_back(menuItem(Frame, tr("边框和阴影"), QStringLiteral("ph:square"), pin->isFramed()));
    }

    items.push_back(separator());
    const QList<PinGroups::Group> groups = groups_.entries();
    std::vector<MenuItem> groupItems;
    // The pin's group goes through normalise() before it is compared with the listed ids to place
    // the tick.
    const QString pinGroup = groups_.normalise(pin->group());
    for (int i = 0; i < groups.size(); ++i)
        groupItems.push_back(menuItem(MoveToGroup + i, groups[i].name, glyph(0xE8B7), groups[i].id == pinGroup));
    groupItems.push_back(separator());
    groupItems.push_back(menuItem(NewGroup, tr("新建分组并移入…"), glyph(0xE710)));
    // With a single group there is nothing to switch between, so the switching entries are left
    // out.
    const bool customGroups = groups.size() > 1;
    if (customGroups) {
        groupItems.push_back(separator());
        std::vector<MenuItem> switchItems;
        for (int i = 0; i < groups.size(); ++i) {
            const int count = countInGroup(groups[i].id);
            // An empty group shows its name without a count.
            const QString name = count == 0 ? groups[i].name : tr("%1（%2）").arg(groups[i].name).arg(count);
            switchItems.push_back(menuItem(
                SelectGroup + i, name, glyph(0xE8B7), !groups_.showAll() && groups_.current() == groups[i].id));
        }
        groupItems.push_back(submenu(tr("切换当前分组"), glyph(0xE8AB), std::move(switchItems)));
        groupItems.push_back(separator());
        groupItems.push_back(
            menuItem(ShowAllGroups, tr("显示全部分组（%1）").arg(pins_.size()), glyph(0xE8A9), groups_.showAll()));
    }
    items.push_back(submenu(tr("分组"), glyph(0xE8B7), std::move(groupItems)));
    items.push_back(menuItem(Close, keyText(tr("关闭"), KeyAction::PinClose), glyph(0xE8BB)));
    items.push_back(menuItem(CloseOthers, tr("关闭其他"), glyph(0xE8BB)));
    std::vector<MenuItem> allItems;
    allItems.push_back(menuItem(HideAll, allHidden_ ? tr("显示全部贴图") : tr("隐藏全部贴图"), glyph(0xE890)));
    allItems.push_back(menuItem(TopmostAll, tr("全部置顶"), glyph(0xE718), allTopmost()));
    // Closing the current group is offered only if there are several and one is being shown by
    // itself; otherwise it would mean much the same as closing everything.
    if (customGroups && !groups_.showAll())
        allItems.push_back(
            menuItem(CloseGroup, tr("关闭当前分组（%1）").arg(groups_.name(groups_.current())), glyph(0xE8BB)));
    allItems.push_back(menuItem(CloseAll, tr("关闭全部贴图"), glyph(0xE8BB)));
    items.push_back(submenu(tr("全部贴图"), glyph(0xE8A9), std::move(allItems)));
    return items;
}

// Opens the menu for a pin and carries out the choice. The menu call lasts until the user decides,
// and the pin can be closed meanwhile, so contains() is asked before the call and again before pin
// is used afterwards.
void PinManager::contextMenu(PinWindow* pin, QPoint at)
{
    if (!contains(pin))
        return;
    const std::vector<MenuItem> items = menuItems(pin);
    // Marks whose menu is open. It is cleared below only if it still names this pin, so a menu
    // opened for another pin in the meantime keeps its mark.
    menuPin_ = pin;
    const int chosen = callbacks_.menu ? callbacks_.menu(pin->nativeId(), items, at)
                                       : qx::shell::popupMenu(windowOf(pin->nativeId()), items, at);
    if (menuPin_ == pin)
        menuPin_ = nullptr;
    if (!contains(pin))
        return;
    // Focus goes back to the pin even when the menu was dismissed without a choice.
    pin->takeFocus();
    if (chosen != 0)
        runMenuChoice(pin, chosen);
}

// Asks for a path and saves the pin's picture there. The dialog can outlast both the pin and this
// manager, so each is checked before use.
void PinManager::saveAsDialog(PinWindow* pin, bool pdf)
{
    const QString source = pin->source();
    const QPointer<PinManager> self(this);
    const QString path = askPictureSavePath(windowOf(pin->nativeId()), pdf ? tr("保存为 PDF") : tr("另存为"),
        saveTypeFor(pdf, source), source.isEmpty() ? QString() : QFileInfo(source).completeBaseName());
    // self must be tested first: if the manager is gone, reading callbacks_ or calling contains()
    // would touch freed memory. An empty path means the dialog gave no file.
    if (!self || path.isEmpty() || !callbacks_.save || !contains(pin))
        return;
    // The picture is fetched only now, so a change made while the dialog was open is saved too.
    callbacks_.save(pin->picture(), path);
}

// Carries out one menu id on a pin. Callbacks and conditions are tested again here, so an id whose
// requirement no longer holds does nothing.
void PinManager::runMenuChoice(PinWindow* pin, int id)
{
    if (!contains(pin))
        return;
    // Read again rather than kept from the menu, as groups can change while it is open; the bounds
    // checks below drop a position that has gone.
    const QList<PinGroups::Group> groups = groups_.entries();
    // The higher base has to be tested first, since 2001 is also above MoveToGroup. Choosing 2001
    // selects the group at position 1.
    if (id >= SelectGroup) {
        if (id - SelectGroup < groups.size())
            selectGroup(groups[id - SelectGroup].id);
        return;
    }
    if (id >= MoveToGroup) {
        if (id - MoveToGroup < groups.size())
            moveToGroup(pin, groups[id - MoveToGroup].id);
        return;
    }
    switch (id) {
    case Copy:
        // Text wins over the picture: a selection first, then the pin's own text if it can be
        // copied; the picture is the fallback.
        if (pin->hasSelection())
            pin->copySelectedText();
        else if (!pin->text().isEmpty() && callbacks_.copyText)
            callbacks_.copyText(pin->text());
        else if (callbacks_.copyImage)
            callbacks_.copyImage(pin->picture(), pin->screenshot());
        break;
    case SaveScreenshots:
        // No path is given, so where the picture goes is left to the callback.
        if (callbacks_.save)
            callbacks_.save(pin->picture(), QString());
        break;
    case SaveSource:
        if (pin->source().isEmpty())
            break;
        // The dedicated callback is preferred and also receives the pin; without it the picture is
        // saved by path like any other.
        if (callbacks_.saveToSource)
            callbacks_.saveToSource(pin, pin->picture(), pin->source());
        else if (callbacks_.save)
            callbacks_.save(pin->picture(), pin->source());
        break;
    case SaveAs:
    case SavePdf:
        saveAsDialog(pin, id == SavePdf);
        break;
    case Edit:
        dismissCard(pin);
        if (callbacks_.edit)
            callbacks_.edit(pin);
        break;
    case ReadText:
        readPinText(pin);
        break;
    case Topmost:
        pin->setTopmost(!pin->isTopmost());
        break;
    case ClickThrough:
        pin->setClickThrough(!pin->isClickThrough());
        // Called after the flag has changed, so that it works from the new state.
        updateWatcher();
        break;
    case Close:
        // Nothing after the switch uses pin, which may be gone once it is closed. Keep it that way
        // when adding code.
        pin->close();
        break;
    case CloseAll:
        closeAll();
        break;
    case TextPick:
        if (pin->isPickMode())
            pin->exitTextPick();
        else
            pin->enterTextPick();
        break;
    case RotateRight:
    case RotateLeft:
        pin->rotate(id == RotateRight);
        break;
    case FlipHorizontal:
    case FlipVertical:
        pin->flip(id == FlipHorizontal);
        break;
    case CollapseTile:
    case CollapseEdge:
        // The argument tells the two collapsed forms apart: 1 for the tile, 2 for the top edge.
        pin->collapse(id == CollapseTile ? 1 : 2);
        break;
    case Expand:
        pin->expand();
        break;
    case CloseOthers:
        closeOthers(pin);
        break;
    case HideAll:
        setHidden(!allHidden_);
        break;
    case TopmostAll:
        // Unless allTopmost() already holds, this turns staying on top on for the whole set;
        // choosing it again turns it off.
        setTopmostAll(!allTopmost());
        break;
    case ToggleTranslated:
        pin->toggleTranslated();
        break;
    case CopyTranslated:
        if (callbacks_.copyText)
            callbacks_.copyText(pin->translatedText());
        break;
    case Translate:
        if (callbacks_.translate)
            callbacks_.translate(pin);
        break;
    case CopyImage:
        if (callbacks_.copyImage)
            callbacks_.copyImage(pin->picture(), pin->screenshot());
        break;
    case CopyAllText:
        copyAllText(pin);
        break;
    case CopyTable:
        if (callbacks_.readTable)
            callbacks_.readTable(pin->flatPicture(), scaleOf(pin), pin->pictureRect());
        break;
    case Formula:
        if (callbacks_.formula)
            callbacks_.formula(pin->flatPicture(), pin->pictureRect());
        break;
    case CloseGroup:
        closeCurrentGroup();
        break;
    case NewGroup:
        if (callbacks_.promptNewGroup)
            callbacks_.promptNewGroup(pin);
        break;
    case ShowAllGroups:
        showAllGroups();
        break;
    case CopyAsFile:
        if (callbacks_.copyAsFile)
            callbacks_.copyAsFile(pin->picture());
        break;
    case Hang:
        hangPin(pin);
        break;
    case Frame:
        pin->setFramed(!pin->isFramed());
        break;
    // Ids without a case, such as one added to the enum only, are ignored.
    default:
        break;
    }
}

} // namespace qx::capture
