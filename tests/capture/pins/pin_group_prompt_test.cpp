// The group-name prompt as a person uses it: typed into with XTest, Enter
// submits, an error shows until the name is edited, Esc cancels.

#include "capture/uikit/quillet_module.h"
#include "capture/uikit/window_frame.h"
#include "qx/platform/synthetic_input.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace pf = qx::platform;

namespace {

constexpr int waitMs = 5000;
constexpr std::uint32_t keyReturn = 0xff0d;
constexpr std::uint32_t keyEscape = 0xff1b;

// Sends each character's code as its keysym, which holds for Latin-1 text such as "Work" but not
// for characters in general. A failed ASSERT leaves only this helper, and the test itself goes on.
void type(const QString& text)
{
    for (const QChar c : text)
        ASSERT_EQ(pf::tapKeysym(c.unicode()), pf::error::success);
}

} // namespace

TEST(PinGroupPrompt, TypedNamesSubmitErrorsClearOnEditAndEscCancels)
{
    QQmlEngine engine;
    qx::uikit::prepareEngine(engine);
    // Declared before the prompt's object, so it is destroyed after the window that was given a
    // pointer to it.
    qx::WindowFrame frame(true);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Quillet/PinGroupPrompt.qml")));
    std::unique_ptr<QObject> made(
        component.createWithInitialProperties(QVariantMap{{QStringLiteral("frame"), QVariant::fromValue(&frame)}}));
    ASSERT_TRUE(made) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    ASSERT_TRUE(window);
    frame.attach(window);
    EXPECT_EQ(window->title(), "新建贴图分组");
    EXPECT_EQ(window->width(), 360);

    // The signals are declared in QML and have no C++ member pointer, so the spies need the string
    // form.
    QSignalSpy submitted(made.get(), SIGNAL(submitted(QString)));
    QSignalSpy cancelled(made.get(), SIGNAL(cancelled()));
    QMetaObject::invokeMethod(made.get(), "openWith", Q_ARG(QVariant, QStringLiteral("重命名分组")),
        Q_ARG(QVariant, QString()), Q_ARG(QVariant, QStringLiteral("  ")), Q_ARG(QVariant, QStringLiteral("保存")));
    // Synthetic keys go to whatever has the focus, so the window must be active, and its field
    // focused, before anything is typed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(window->title(), "重命名分组");
    auto* input = window->findChild<QQuickItem*>("pinGroupNameInput");
    auto* confirm = window->findChild<QQuickItem*>("pinGroupConfirmButton");
    auto* error = window->findChild<QQuickItem*>("pinGroupErrorText");
    ASSERT_TRUE(input && confirm && error);
    EXPECT_EQ(confirm->property("text").toString(), "保存");
    // A name of blanks only cannot be confirmed.
    EXPECT_FALSE(confirm->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->property("inputFocused").toBool(); }, waitMs));

    // The initial text is selected, so typing replaces it.
    type(QStringLiteral("Work"));
    // Keys arrive through the event loop, so the text is awaited rather than read at once. If the
    // blanks were not replaced, the field would keep them in front of "Work" and this would time
    // out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->property("text").toString() == "Work"; }, waitMs));
    EXPECT_TRUE(confirm->isEnabled());
    ASSERT_EQ(pf::tapKeysym(keyReturn), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return submitted.count() == 1; }, waitMs));
    EXPECT_EQ(submitted.at(0).at(0).toString(), "Work");
    // Submitting leaves the prompt open, so the receiver of the name can still refuse it through
    // errorText.
    EXPECT_TRUE(window->isVisible());

    made->setProperty("errorText", QStringLiteral("已有同名分组"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, waitMs));
    type(QStringLiteral("s"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !error->isVisible(); }, waitMs));
    // The edit empties the property itself, not just the visible message.
    EXPECT_EQ(made->property("errorText").toString(), QString());

    ASSERT_EQ(pf::tapKeysym(keyEscape), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.count() == 1 && !window->isVisible(); }, waitMs));
    EXPECT_EQ(submitted.count(), 1);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The application object has to exist before a test creates its window; gtest takes its own
    // flags out of argv first.
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
