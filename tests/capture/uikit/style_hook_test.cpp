/*
 * Loads a small QML scene of hooks and checks how StyleHook makes an item from its part component
 * and keeps that item's properties in step with its own state. The tests set state on the hook and
 * read it back from the made item, so both directions of a mistake show. They also cover values in
 * the extra map, the pixel ratio taken from the window, parts made late or made anew, and the
 * answer given when no part could be made.
 */
#include "quick_fixture.h"

#include "capture/uikit/style_hook.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using qx::StyleHook;

namespace {

// The part declares only some of the state a hook has: there is no "checked" here, for example.
// "lazy" sits in a hidden section, and "broken" names a QtObject, which is not a visual item and
// so cannot become a part.
constexpr char hooks[] = R"(
import QtQuick
import Quillet
Item {
    Component {
        id: twoStates
        Item { property bool hovered; property bool pressed; property bool active: true
               property bool checkbox; property bool inMenu; property bool bar; property bool keyed
               property bool inField; property real dpr; property string note: "" }
    }
    Component { id: broken; QtObject {} }
    Hook { objectName: "hook"; part: twoStates; width: 30; height: 20 }
    Item {
        objectName: "section"
        visible: false
        Hook { objectName: "lazy"; lazy: true; part: twoStates }
    }
    Hook { objectName: "broken"; part: broken }
}
)";

} // namespace

TEST(StyleHook, ForwardsOnlyWhatThePartDeclares)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(hooks));
    auto* hook = qobject_cast<StyleHook*>(fixture.find("hook"));
    ASSERT_TRUE(hook && hook->item());
    QQuickItem* part = hook->item();
    EXPECT_EQ(part->size(), QSizeF(30, 20));
    hook->setHovered(true);
    EXPECT_TRUE(part->property("hovered").toBool());
    // The part has no "checked" property, so the change can only be seen through the hook's own
    // signal.
    QSignalSpy checked(hook, &StyleHook::checkedChanged);
    hook->setChecked(true);
    EXPECT_EQ(checked.count(), 1);
    hook->setKind(QStringLiteral("check"));
    EXPECT_TRUE(part->property("checkbox").toBool());
    hook->setRole(QStringLiteral("menu"));
    EXPECT_TRUE(hook->inMenu());
    EXPECT_TRUE(part->property("inMenu").toBool());
    EXPECT_FALSE(part->property("bar").toBool());
    // One role can set several flags: "menu" leaves bar false, while "scope" turns on inField,
    // keyed and bar together.
    hook->setRole(QStringLiteral("scope"));
    EXPECT_TRUE(part->property("inField").toBool());
    EXPECT_TRUE(part->property("keyed").toBool());
    EXPECT_TRUE(part->property("bar").toBool());
    hook->setWidth(50);
    EXPECT_EQ(part->width(), 50);
}

TEST(StyleHook, ExtraOverridesStateUntilItsEntryGoes)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(hooks));
    auto* hook = qobject_cast<StyleHook*>(fixture.find("hook"));
    QQuickItem* part = hook->item();
    hook->setExtra(QVariantMap{{QStringLiteral("active"), false}, {QStringLiteral("note"), QStringLiteral("hi")}});
    EXPECT_FALSE(part->property("active").toBool());
    EXPECT_EQ(part->property("note").toString(), QStringLiteral("hi"));
    // The hook's own active goes false and back to true, yet the part must stay at the false given
    // by the extra map.
    hook->setActive(false);
    hook->setActive(true);
    EXPECT_FALSE(part->property("active").toBool());
    // The new map lacks "active", so the part returns to the hook's own value, which is true.
    hook->setExtra(QVariantMap{{QStringLiteral("note"), QStringLiteral("hi")}});
    EXPECT_TRUE(part->property("active").toBool());
}

TEST(StyleHook, DprFollowsTheWindowUnlessGiven)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(hooks));
    auto* hook = qobject_cast<StyleHook*>(fixture.find("hook"));
    const qreal windowRatio = fixture.view().effectiveDevicePixelRatio();
    EXPECT_EQ(hook->item()->property("dpr").toReal(), windowRatio);
    hook->setDpr(2.5);
    EXPECT_EQ(hook->item()->property("dpr").toReal(), 2.5);
    // Zero means not given: the ratio of the window applies again, in the hook and in the part.
    hook->setDpr(0);
    EXPECT_EQ(hook->dpr(), windowRatio);
    EXPECT_EQ(hook->item()->property("dpr").toReal(), windowRatio);
}

TEST(StyleHook, LazyPartsWaitUntilShownAndNewPartsKeepTheState)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(hooks));
    auto* lazy = qobject_cast<StyleHook*>(fixture.find("lazy"));
    ASSERT_TRUE(lazy);
    EXPECT_FALSE(lazy->item());
    // Set before any part exists, so the state has to be kept by the hook and handed over when the
    // part is made.
    lazy->setPressed(true);
    fixture.find("section")->setVisible(true);
    ASSERT_TRUE(lazy->item());
    EXPECT_TRUE(lazy->item()->property("pressed").toBool());
    QQuickItem* first = lazy->item();
    // Hiding does not throw the part away; the same pointer shows that it was not remade.
    fixture.find("section")->setVisible(false);
    EXPECT_EQ(lazy->item(), first);

    // A new component (a style change) makes a new part from the same state.
    auto* hook = qobject_cast<StyleHook*>(fixture.find("hook"));
    hook->setHovered(true);
    QQmlComponent* component = hook->part();
    hook->setPart(nullptr);
    EXPECT_FALSE(hook->item());
    hook->setPart(component);
    ASSERT_TRUE(hook->item());
    EXPECT_TRUE(hook->item()->property("hovered").toBool());
}

TEST(StyleHook, APartThatCannotBeMadeLeavesTheFallbacks)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(hooks));
    auto* broken = qobject_cast<StyleHook*>(fixture.find("broken"));
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->item());
    // The second argument is the fallback: with no part to ask, out() hands back the 7 unchanged.
    QVariant answer;
    QMetaObject::invokeMethod(
        broken, "out", Q_RETURN_ARG(QVariant, answer), Q_ARG(QVariant, QStringLiteral("x")), Q_ARG(QVariant, 7));
    EXPECT_EQ(answer.toInt(), 7);
}
