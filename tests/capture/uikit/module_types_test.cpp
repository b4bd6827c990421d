// The module as the capture library registers it: every part's types, in the module's order.
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>

#include <gtest/gtest.h>

#include <memory>

// The library's module function; taking its address keeps the library loaded, as the host loads it.
void qml_register_types_Quillet();

// Creating one object from a text that imports the module brings its registrations into effect.
// The order is then read from the type ids, which Qt hands out in rising order as types are
// registered.
TEST(CaptureLibraryModule, EveryTypeThatExistsIsRegisteredInTheModulesOrder)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quillet\nLaserTrail {}\n", QUrl(QStringLiteral("qrc:/tests/Order.qml")));
    std::unique_ptr<QObject> trail(component.create());
    ASSERT_TRUE(trail) << component.errorString().toStdString();
    EXPECT_TRUE(trail->inherits("qx::capture::LaserTrailItem"));

    const char* order[] = {"HotkeyRule", "PhosphorGlyph", "StyleHook", "SystemTheme", "WindowFrame", "AnnotationCanvas",
        "AnnotationModel", "CaptureOcr", "FormulaView", "LaserTrail", "LongCapture", "PictureView", "Presenter",
        "PresenterScreen", "PresenterState", "CaptureSettings"};
    // qmlTypeId answers -1 for a name it does not know, so a missing type fails the comparison
    // wherever it stands in the list, even in first place.
    int previous = -1;
    for (const char* name : order) {
        SCOPED_TRACE(name);
        const int id = qmlTypeId("Quillet", 1, 0, name);
        EXPECT_GT(id, previous);
        previous = id;
    }

    const struct {
        const char* qml;
        const char* reason;
    } refused[] = {{"LongCapture {}", "Capture makes it"}, {"CaptureOcr {}", "Provided by the application"},
        {"PresenterState {}", ""}, {"CaptureSettings {}", "Made by the plugin"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.qml);
        // A fresh component for each text keeps the errors of one refusal out of the next one's
        // check.
        QQmlComponent made(&engine);
        made.setData(QByteArray("import Quillet\n") + r.qml, QUrl(QStringLiteral("qrc:/tests/Refused.qml")));
        std::unique_ptr<QObject> object(made.create());
        EXPECT_FALSE(object);
        EXPECT_TRUE(made.errorString().contains(QLatin1String(r.reason))) << made.errorString().toStdString();
    }
}

int main(int argc, char** argv)
{
    // Google Test takes its own flags out of argv first, so the application sees just the rest.
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    // A volatile pointer has to be read at run time, so the compiler cannot settle the test below
    // beforehand and drop the reference to the library.
    void (*volatile moduleFunction)() = &qml_register_types_Quillet;
    return moduleFunction ? RUN_ALL_TESTS() : 1;
}
