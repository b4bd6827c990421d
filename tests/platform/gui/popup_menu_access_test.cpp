// What screen readers are told of a popup menu: each open level a popup menu
// whose children are its rows, named without "&", with their states, the
// highlighted row focused, and a press action that runs the row.
#include "qx/platform/menu.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace qx::platform;

namespace {

// Ids are what trackPopupMenu returns for a chosen row, so tests give each row its own nonzero id
// and keep 0 for no choice.
PopupEntry row(int id, const char* text, bool checked = false, bool enabled = true)
{
    PopupEntry entry;
    entry.id = id;
    entry.text = QString::fromUtf8(text);
    entry.checked = checked;
    entry.enabled = enabled;
    return entry;
}

PopupEntry separator(bool spacer = false)
{
    PopupEntry entry;
    entry.separator = true;
    entry.spacer = spacer;
    return entry;
}

class PopupMenuAccess : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "popup_menu_access_test";
        static char* argv[] = {name, nullptr};
        if (!qGuiApp)
            new QGuiApplication(argc, argv);
    }

    // Opens the rows and runs `whileOpen` with the deepest level's interface once it shows; the chosen id.
    static int withMenu(
        const std::vector<PopupEntry>& rows, const std::function<void(QAccessibleInterface*)>& whileOpen)
    {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWindow* shown = deepest();
            if (!shown)
                return;
            poll.stop();
            whileOpen(QAccessible::queryAccessibleInterface(shown));
        });
        poll.start();
        return trackPopupMenu(rows, QPoint(200, 200), nullptr);
    }
    // The newest shown popup window.
    static QWindow* deepest()
    {
        QWindow* found = nullptr;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->type() == Qt::Popup && window->isExposed())
                found = window;
        return found;
    }
    // Handles events until `done` holds; false after 10 s.
    static bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    static void press(int key)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QGuiApplication::sendEvent(deepest(), &down);
    }
};

} // namespace

TEST_F(PopupMenuAccess, ALevelIsAPopupMenuOfItsRowsWithTheirNamesAndStates)
{
    const std::vector<PopupEntry> rows = {separator(true), row(1, "&Open\tCtrl+O", true), separator(),
        row(2, "Save && &Close", false, false), row(3, "&Quit"), separator(true)};
    const int chosen = withMenu(rows, [](QAccessibleInterface* menu) {
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
        ASSERT_EQ(menu->childCount(), 4); // the spacers are left out
        struct Expected {
            QAccessible::Role role;
            const char* name;
            const char* shortcut;
            bool checked, disabled;
        } expected[] = {{QAccessible::MenuItem, "Open", "Ctrl+O", true, false},
            {QAccessible::Separator, "", "", false, true}, {QAccessible::MenuItem, "Save & Close", "", false, true},
            {QAccessible::MenuItem, "Quit", "", false, false}};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            QAccessibleInterface* item = menu->child(i);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->parent(), menu);
            EXPECT_EQ(menu->indexOfChild(item), i);
            EXPECT_EQ(item->role(), expected[i].role);
            EXPECT_EQ(item->text(QAccessible::Name), QString::fromUtf8(expected[i].name));
            EXPECT_EQ(item->text(QAccessible::Accelerator), QString::fromUtf8(expected[i].shortcut));
            EXPECT_EQ(bool(item->state().checked), expected[i].checked);
            EXPECT_EQ(bool(item->state().checkable), expected[i].checked);
            EXPECT_EQ(bool(item->state().disabled), expected[i].disabled);
            EXPECT_FALSE(item->state().focused);
            EXPECT_TRUE(menu->rect().contains(item->rect())) << i;
        }
        EXPECT_EQ(menu->focusChild(), nullptr);

        // The keys move the focus over the rows that take it.
        press(Qt::Key_Down);
        EXPECT_EQ(menu->focusChild(), menu->child(0));
        EXPECT_TRUE(menu->child(0)->state().focused);
        press(Qt::Key_Down);
        EXPECT_EQ(menu->focusChild(), menu->child(3));
        EXPECT_FALSE(menu->child(0)->state().focused);

        // A reader's press runs the row it names.
        QAccessibleActionInterface* actions = menu->child(3)->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_TRUE(menu->child(2)->actionInterface()->actionNames().isEmpty());
        actions->doAction(QAccessibleActionInterface::pressAction());
    });
    EXPECT_EQ(chosen, 3);
}

TEST_F(PopupMenuAccess, ASubmenuIsAPopupMenuOfItsOwnAndAClosedLevelHasNoRows)
{
    PopupEntry more = row(2, "&More");
    more.children = {row(21, "&First"), row(22, "&Second", true)};
    QAccessibleInterface* outer = nullptr;
    const int chosen = withMenu({row(1, "&Open"), more}, [&](QAccessibleInterface* menu) {
        outer = menu;
        EXPECT_TRUE(menu->child(1)->state().hasPopup);
        menu->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_TRUE(waitFor([&] { return deepest() != menu->window(); }));
        QWindow* submenu = deepest();
        QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(submenu);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->role(), QAccessible::PopupMenu);
        ASSERT_EQ(inner->childCount(), 2);
        EXPECT_EQ(inner->child(1)->text(QAccessible::Name), QStringLiteral("Second"));
        EXPECT_TRUE(inner->child(1)->state().checked);
        // Opened by a press, the submenu's first row has the focus.
        EXPECT_EQ(inner->focusChild(), inner->child(0));
        press(Qt::Key_Escape);
        EXPECT_EQ(inner->childCount(), 0);
        EXPECT_EQ(menu->childCount(), 2);
        press(Qt::Key_Escape);
    });
    EXPECT_EQ(chosen, 0);
}
