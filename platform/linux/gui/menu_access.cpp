/*
 * Shows popup menus to screen readers through Qt's accessibility layer, although their rows are
 * plain entries without a QObject each. announcePopupLevel enters the window in a map and installs
 * a factory; when Qt asks for that window's interface, the factory builds a menu node, which makes
 * row nodes on demand. Nodes copy no row data: they look the level up by window at each query, so
 * after forgetPopupLevel the rows turn invalid and the menu has no children. The map holds raw
 * pointers, so forgetPopupLevel must run before the level is destroyed.
 */
#include "platform/linux/gui/menu_access.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <map>

namespace qx::platform {

namespace {

// Keyed by QObject so that the factory and object() can look up without a cast. There is no lock:
// use it from the GUI thread.
std::map<const QObject*, PopupLevelAccess*>& shownLevels()
{
    static std::map<const QObject*, PopupLevelAccess*> levels;
    return levels;
}

PopupLevelAccess* levelOf(const QObject* window)
{
    const auto found = shownLevels().find(window);
    return found == shownLevels().end() ? nullptr : found->second;
}

// A row of a level: a menu item (or a separator) without an object of its own.
class RowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(QWindow* window, int row)
        : window_(window)
        , row_(row)
    {
    }

    bool isValid() const override { return entry() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return window_ ? QAccessible::queryAccessibleInterface(window_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text kind) const override
    {
        const PopupEntry* row = entry();
        if (!row)
            return {};
        // "Open\tCtrl+O" has the name "Open" and the accelerator "Ctrl+O"; without a tab the
        // accelerator is empty.
        if (kind == QAccessible::Name)
            return withoutMnemonics(row->text.section(QLatin1Char('\t'), 0, 0));
        if (kind == QAccessible::Accelerator)
            return row->text.section(QLatin1Char('\t'), 1);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        PopupLevelAccess* level = levelOf(window_);
        return level ? level->rowGeometry(row_) : QRect();
    }
    QAccessible::Role role() const override
    {
        const PopupEntry* row = entry();
        return row && row->separator ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const PopupEntry* row = entry();
        if (!row) {
            state.invalid = true;
            return state;
        }
        const bool selectable = row->enabled && !row->separator;
        state.disabled = !selectable;
        state.focusable = selectable;
        // levelOf needs no null check here: entry() found a row, so the level is in the map.
        state.focused = selectable && levelOf(window_)->highlighted() == row_;
        state.checkable = row->checked;
        state.checked = row->checked;
        state.hasPopup = !row->children.empty();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        const PopupEntry* row = entry();
        return row && row->enabled && !row->separator ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& name) override
    {
        // A non-empty actionNames() also proves that the level is still there, which makes the
        // unchecked levelOf below valid.
        if (name == pressAction() && !actionNames().isEmpty())
            levelOf(window_)->press(row_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Points into the level's own vector, so use it within one query and don't keep it. Only the
    // upper bound is checked; negative rows are turned away before a RowAccessible is made.
    const PopupEntry* entry() const
    {
        PopupLevelAccess* level = levelOf(window_);
        return level && row_ < int(level->rows().size()) ? &level->rows()[std::size_t(row_)] : nullptr;
    }

    // Turns null when the window goes, and levelOf then finds nothing.
    QPointer<QWindow> window_;
    // An index into rows(), spacers counted, so it can differ from the child index.
    int row_;
};

// A level's window: a popup menu whose children are the rows readers announce.
class LevelAccessible final : public QAccessibleObject {
public:
    explicit LevelAccessible(QWindow* window)
        : QAccessibleObject(window)
    {
    }
    ~LevelAccessible() override
    {
        // Registered interfaces belong to Qt's registry, so they are deleted through their ids,
        // not with delete.
        for (const auto& [row, id] : rowIds_)
            QAccessible::deleteAccessibleInterface(id);
    }

    QWindow* window() const override { return qobject_cast<QWindow*>(object()); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    int childCount() const override { return int(announcedRows().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<int> rows = announcedRows();
        return index >= 0 && index < int(rows.size()) ? rowInterface(rows[std::size_t(index)]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<int> rows = announcedRows();
        // Comparing pointers works because rowInterface gives the same object for a row each time.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rowInterface(rows[i]) == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        PopupLevelAccess* level = levelOf(object());
        // highlighted() is already a row number, so it skips the child index translation that
        // child() does.
        return level && level->highlighted() >= 0 ? rowInterface(level->highlighted()) : nullptr;
    }
    QString text(QAccessible::Text) const override { return {}; }
    QRect rect() const override
    {
        const QWindow* shown = window();
        return shown ? shown->geometry() : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::PopupMenu; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QWindow* shown = window();
        state.invisible = !shown || !shown->isVisible();
        state.active = !state.invisible;
        return state;
    }

    // The row's interface, made at its first use and owned by Qt's registry until this one goes.
    QAccessibleInterface* rowInterface(int row) const
    {
        const auto known = rowIds_.find(row);
        if (known != rowIds_.end())
            return QAccessible::accessibleInterface(known->second);
        auto* made = new RowAccessible(window(), row);
        rowIds_.emplace(row, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    // Maps child indexes to row numbers: for item, spacer, item it gives {0, 2}, so child 1 is row
    // 2.
    std::vector<int> announcedRows() const
    {
        std::vector<int> rows;
        if (PopupLevelAccess* level = levelOf(object()))
            for (std::size_t i = 0; i < level->rows().size(); ++i)
                if (!level->rows()[i].spacer)
                    rows.push_back(int(i));
        return rows;
    }

    // Mutable because const queries such as child() make rows on demand.
    mutable std::map<int, QAccessible::Id> rowIds_;
};

QAccessibleInterface* levelFactory(const QString&, QObject* object)
{
    // Null lets Qt go on to its other factories for objects that are no level. The cast holds
    // because only QWindows are entered in the map.
    return levelOf(object) ? new LevelAccessible(static_cast<QWindow*>(object)) : nullptr;
}

void tell(QWindow& window, QAccessible::Event event)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent told(&window, event);
    QAccessible::updateAccessibility(&told);
}

} // namespace

void announcePopupLevel(QWindow& window, PopupLevelAccess& level)
{
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(&levelFactory);
        return true;
    }();
    shownLevels()[&window] = &level;
    // The start is told on the change to visible, so a window already shown when announced would
    // miss it.
    QObject::connect(&window, &QWindow::visibleChanged, &window, [window = &window](bool visible) {
        if (visible)
            tell(*window, QAccessible::PopupMenuStart);
    });
}

void forgetPopupLevel(QWindow& window)
{
    // A repeated call ends here, so readers don't hear the end twice.
    if (!levelOf(&window))
        return;
    // Told before the erase, while a reader that queries the window in response can still find its
    // rows.
    tell(window, QAccessible::PopupMenuEnd);
    shownLevels().erase(&window);
}

void announceHighlight(QWindow& window, int row)
{
    // Without a reader there is nobody to tell, and no interface is made.
    if (!QAccessible::isActive() || row < 0)
        return;
    // Qt keeps the first interface made for an object; if that was made before the level was
    // announced, the cast gives null and nothing is told.
    auto* level = dynamic_cast<LevelAccessible*>(QAccessible::queryAccessibleInterface(&window));
    if (!level)
        return;
    QAccessibleEvent focus(level->rowInterface(row), QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

} // namespace qx::platform
