#include "quick_fixture.h"

#include "capture/uikit/quillet_module.h"
#include "capture/uikit/system_theme.h"

#include <QtCore/QItemSelectionModel>
#include <QtCore/QTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/qqml.h>

#include <gtest/gtest.h>

namespace {

// The colours and parts are bindings to Theme, so a change of style repaints the same loaded
// window and one picture per style can be saved without loading it again.
constexpr char sampleWindow[] = R"(
import QtQuick
import Quillet

// The window's colour under the body the style draws, as a window of the kit has them.
Item {
    Rectangle { anchors.fill: parent; z: -2000; color: Theme.background }
    Column {
        x: 16; y: 16; spacing: 10
        Text { text: "Quillet " + Theme.style; color: Theme.text; font.pixelSize: Theme.fontTitle }
        Row {
            spacing: 8
            Repeater {
                model: ["ph:copy", "ph:push-pin", "ph-fill:push-pin", "\ue8bb", "copyPath", "ph:gear"]
                Glyph { glyph: modelData; size: 20; color: Theme.text }
            }
        }
        Row {
            spacing: 8
            Hook { width: 96; height: 32; part: Theme.keySurface; flat: false }
            Hook { width: 96; height: 32; part: Theme.keySurface; highlighted: true }
            Hook { width: 40; height: 20; part: Theme.toggle; checked: true }
            Hook { width: 40; height: 20; part: Theme.toggle }
            Hook { width: 20; height: 20; part: Theme.toggle; kind: "check"; checked: true }
        }
        Hook { width: 300; height: 32; part: Theme.inputField; focused: true }
        Hook { width: 300; height: 60; part: Theme.cardPart }
        Hook { width: 200; height: 80; part: Theme.menuFrame }
    }
    WindowEdge { fill: Theme.background }
}
)";

// Stand-ins (plain Qt classes) for types other parts provide, added out of the module's order.
using LaterType = QTimer;
using EarlierType = QItemSelectionModel;

// The comma expression runs both calls from left to right during static initialisation. Recorder
// goes in first although CaptureOcr comes before it in the module, so the order test fails if
// types are simply registered as they were added.
const bool standInsAdded = (qx::uikit::addQuilletType(qx::uikit::QuilletType::Recorder,
                                [] {
                                    qmlRegisterUncreatableType<LaterType>(
                                        "Quillet", 1, 0, "Recorder", QStringLiteral("Made by the screen capture"));
                                }),
    qx::uikit::addQuilletType(qx::uikit::QuilletType::CaptureOcr,
        [] {
            qmlRegisterUncreatableType<EarlierType>(
                "Quillet", 1, 0, "CaptureOcr", QStringLiteral("Provided by the application"));
        }),
    true);

} // namespace

TEST(QuilletModule, TypesAreRegisteredInTheModulesOrder)
{
    QQmlEngine engine;
    qx::uikit::prepareEngine(engine);
    // The ids are looked up only after a text that imports the module has been made into an
    // object.
    std::unique_ptr<QObject> made(createQml(engine, "import QtQuick\nimport Quillet\nQtObject {}\n"));
    ASSERT_TRUE(made);
    const char* order[] = {"HotkeyRule", "PhosphorGlyph", "StyleHook", "SystemTheme", "WindowFrame", "CaptureOcr",
        "Recorder", "CaptureSettings"};
    int previous = -1;
    for (const char* name : order) {
        SCOPED_TRACE(name);
        const int id = qmlTypeId("Quillet", 1, 0, name);
        EXPECT_GT(id, previous);
        previous = id;
    }
    QString errors;
    EXPECT_FALSE(createQml(engine, "import Quillet\nCaptureSettings {}\n", &errors));
    // The reason is searched for within the message, since Qt puts the text's address and position
    // around it.
    EXPECT_NE(errors.indexOf(QStringLiteral("Made by the plugin")), -1) << errors.toStdString();
}

TEST(QuilletModule, ImportsAndEveryKitTypeWorks)
{
    QQmlEngine engine;
    qx::uikit::prepareEngine(engine);
    QString errors;
    std::unique_ptr<QObject> made(createQml(engine, R"(
import QtQuick
import Quillet
Item {
    property bool allowed: HotkeyRule.allowed("ctrl+shift+a")
    property bool previewAllowed: HotkeyRule.previewAllowed("ctrl+b")
    property string iconFont: SystemTheme.iconFont
    property color text: Theme.text
    PhosphorGlyph { objectName: "glyph"; iconName: "x" }
    StyleHook { objectName: "hook" }
    UiScale { id: scale; size: "dense" }
    property int denseRow: scale.rowHeight
}
)",
        &errors));
    // Bindings are evaluated while the object is made, so the results can be read from its
    // properties straight away.
    ASSERT_TRUE(made) << errors.toStdString();
    EXPECT_TRUE(made->property("allowed").toBool());
    EXPECT_TRUE(made->property("previewAllowed").toBool());
    // The singleton seen from QML and the static function in C++ must give the same family.
    EXPECT_EQ(made->property("iconFont").toString(), qx::SystemTheme::iconFamily());
    EXPECT_EQ(made->property("text").value<QColor>(), QColor(QStringLiteral("#1B1B1B")));
    // An id such as scale cannot be reached from C++, so the root copies the row height into a
    // property of its own.
    EXPECT_EQ(made->property("denseRow").toInt(), 32);
    EXPECT_TRUE(made->findChild<QObject*>(QStringLiteral("glyph")));
    EXPECT_TRUE(made->findChild<QObject*>(QStringLiteral("hook")));
}

TEST(QuilletModule, UncreatableTypesFailWithTheirReason)
{
    QQmlEngine engine;
    qx::uikit::prepareEngine(engine);
    QString errors;
    // WindowFrame is known to the module, so the refusal must carry its registered reason and not
    // a complaint about an unknown type.
    std::unique_ptr<QObject> made(createQml(engine, "import Quillet\nWindowFrame {}\n", &errors));
    EXPECT_FALSE(made);
    EXPECT_NE(errors.indexOf(QStringLiteral("Provided by the application")), -1) << errors.toStdString();
}

TEST(QuilletModule, EachEngineHasItsOwnSystemTheme)
{
    QQmlEngine first;
    qx::uikit::prepareEngine(first);
    // Reading SystemTheme into a property makes the engine create its singleton and hands the
    // pointer out to C++. The object is declared after its engine and so is destroyed before it.
    std::unique_ptr<QObject> a(
        createQml(first, "import QtQuick\nimport Quillet\nQtObject { property var t: SystemTheme }\n"));
    ASSERT_TRUE(a);
    QQmlEngine second;
    qx::uikit::prepareEngine(second);
    std::unique_ptr<QObject> b(
        createQml(second, "import QtQuick\nimport Quillet\nQtObject { property var t: SystemTheme }\n"));
    ASSERT_TRUE(b);
    auto* themeA = a->property("t").value<QObject*>();
    auto* themeB = b->property("t").value<QObject*>();
    EXPECT_NE(themeA, themeB);
    // With two themes alive, instance() gives the one made last, so the order in which the two
    // texts are made matters here.
    EXPECT_EQ(qx::SystemTheme::instance(), themeB);
}

TEST(QuilletModule, EachStyleMakesItsLookOnceWithFluentAsFallback)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(sampleWindow));
    // Made in the fixture's own engine, so the Theme it hands out is the one the sample window is
    // drawn with.
    std::unique_ptr<QObject> reader(
        createQml(fixture.engine(), "import QtQuick\nimport Quillet\nQtObject { property var t: Theme }\n"));
    ASSERT_TRUE(reader);
    QObject* theme = reader->property("t").value<QObject*>();
    ASSERT_TRUE(theme);
    // Read afresh at each call, because the property follows the style in force.
    const auto lookOf = [theme] { return theme->property("look").value<QObject*>(); };
    QObject* fluent = lookOf();
    ASSERT_TRUE(fluent);
    EXPECT_EQ(fluent->property("name").toString(), QStringLiteral("fluent"));
    fixture.saveReview(QStringLiteral("sample-fluent"));

    // The pointers are kept so that a later visit to a style can be compared with the first.
    QHash<QString, QObject*> made;
    for (const QString& style : {QStringLiteral("liquid"), QStringLiteral("brand"), QStringLiteral("tactile")}) {
        qx::SystemTheme::setUiStyle(style);
        ASSERT_TRUE(fixture.waitForFrame());
        QObject* look = lookOf();
        ASSERT_TRUE(look);
        made.insert(style, look);
        fixture.saveReview(QStringLiteral("sample-") + style);
    }
    // By now just the last style is current, so reading the names also shows that the earlier
    // Looks outlived their turn.
    for (auto it = made.cbegin(); it != made.cend(); ++it)
        EXPECT_EQ(it.value()->property("name").toString(), it.key());
    // Optional tokens: tactile's caret, and the reader's fallback under fluent.
    qx::SystemTheme::setUiStyle(QStringLiteral("tactile"));
    QVariant caret;
    // A function written in QML takes and returns QVariant, hence the wrapped arguments. The
    // second argument is the answer for a Look that lacks the token.
    QMetaObject::invokeMethod(theme, "tok", Q_RETURN_ARG(QVariant, caret), Q_ARG(QVariant, QStringLiteral("caret")),
        Q_ARG(QVariant, QStringLiteral("transparent")));
    EXPECT_EQ(caret.value<QColor>(), QColor(QStringLiteral("#F2600F")));
    qx::SystemTheme::setUiStyle(QStringLiteral("fluent"));
    QMetaObject::invokeMethod(theme, "tok", Q_RETURN_ARG(QVariant, caret), Q_ARG(QVariant, QStringLiteral("caret")),
        Q_ARG(QVariant, QStringLiteral("transparent")));
    // Compared as text: the fallback comes back as the string that was passed in, not turned into
    // a colour.
    EXPECT_EQ(caret.toString(), QStringLiteral("transparent"));
    // Back and forth: the Looks are kept, not made again.
    qx::SystemTheme::setUiStyle(QStringLiteral("fluent"));
    // The same pointer, not just the same name: a Look made again would differ.
    EXPECT_EQ(lookOf(), fluent);
    qx::SystemTheme::setUiStyle(QStringLiteral("liquid"));
    EXPECT_EQ(lookOf(), made.value(QStringLiteral("liquid")));
    // A token liquid leaves out reads fluent's; typeIcon comes from the current Look only.
    EXPECT_EQ(theme->property("pieHover").value<QColor>(), fluent->property("pieHover").value<QColor>());
    qx::SystemTheme::setUiStyle(QStringLiteral("fluent"));
    EXPECT_FALSE(theme->property("typeIcon").value<QObject*>());
    // A style whose Look cannot be made falls back to fluent's and is not kept.
    QVariant fallback;
    // lookFor is asked directly, so the style in force stays fluent while the unknown name is
    // tried.
    QMetaObject::invokeMethod(
        theme, "lookFor", Q_RETURN_ARG(QVariant, fallback), Q_ARG(QVariant, QStringLiteral("no-such-style")));
    EXPECT_EQ(fallback.value<QObject*>(), fluent);
}
