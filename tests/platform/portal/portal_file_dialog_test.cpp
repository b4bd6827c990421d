// The file pickers where the desktop's portal runs: its file chooser (a mock
// on a session bus of the test's own) asked with the title, folder, name and
// types, the person's answer taken; Qt's widget dialog where it cannot serve.
#include "qx/platform/shell.h"

#include "tests/platform/desktop/mock_portal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>

using namespace qx::platform;
using qx::testhost::Clock;
using namespace std::chrono_literals;
namespace json = qx::plugin::json;

namespace {

qx::testhost::MockPortal* portal = nullptr;

std::string uriOf(const QString& path)
{
    return QUrl::fromLocalFile(path).toString().toStdString();
}

class PortalFileDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(portal && portal->running()) << "no dbus-daemon or python3-dbusmock";
        ASSERT_TRUE(portal->setFileChooser(3));
        ASSERT_TRUE(folder.isValid());
        owner.resize(200, 100);
        owner.show();
    }

    // Runs the request; each new call the portal gets goes to `answer`, and a
    // widget dialog that shows instead is cancelled (widgetShown tells it).
    QString pick(const FileDialogRequest& request, const std::function<void(const json::Value&)>& answer = {})
    {
        std::size_t seen = portal->fileCalls().size();
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                widgetShown = true;
                dialog->reject();
            }
            const std::vector<json::Value> calls = portal->fileCalls();
            if (calls.size() > seen) {
                seen = calls.size();
                if (answer)
                    answer(calls.back());
            }
        });
        poll.start();
        return runFileDialog(request);
    }

    FileDialogRequest saveRequest() const
    {
        FileDialogRequest request;
        request.mode = FileDialogRequest::SaveFile;
        request.owner = const_cast<QWindow*>(&owner);
        request.title = QStringLiteral("保存截图");
        request.startFolder = folder.path();
        request.fileName = QStringLiteral("截图 1.png");
        request.filters = {{QStringLiteral("PNG 图片"), {QStringLiteral("*.png")}},
            {QStringLiteral("JPEG 图片"), {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}}};
        request.filterIndex = 1;
        request.defaultSuffix = QStringLiteral("jpg");
        return request;
    }

    QTemporaryDir folder;
    QWindow owner;
    bool widgetShown = false;
};

} // namespace

TEST_F(PortalFileDialog, ASaveAsksTheDesktopsDialogWithTheTitleFolderNameAndTypes)
{
    json::Value asked;
    const QString chosen = pick(saveRequest(), [&](const json::Value& call) {
        asked = call;
        EXPECT_TRUE(portal->respond(0, {uriOf(folder.filePath(QStringLiteral("收据.png")))}, "PNG 图片"));
    });
    EXPECT_EQ(chosen, folder.filePath(QStringLiteral("收据.png")));
    EXPECT_FALSE(widgetShown);
    EXPECT_EQ(asked.get("method").asString(), "SaveFile");
    EXPECT_EQ(asked.get("title").asString(), "保存截图");
    EXPECT_EQ(asked.get("parent").asString(), "x11:" + QString::number(owner.winId(), 16).toStdString());
    EXPECT_TRUE(asked.get("modal").asBool());
    EXPECT_EQ(asked.get("current_folder").asString(), folder.path().toStdString());
    EXPECT_EQ(asked.get("current_name").asString(), "截图 1.png");
    EXPECT_EQ(
        json::dump(asked.get("filters")), R"([["PNG 图片",[[0,"*.png"]]],["JPEG 图片",[[0,"*.jpg"],[0,"*.jpeg"]]]])");
    EXPECT_EQ(json::dump(asked.get("current_filter")), R"(["JPEG 图片",[[0,"*.jpg"],[0,"*.jpeg"]]])");
}

TEST_F(PortalFileDialog, ANameWithoutASuffixTakesTheChosenTypesAndOneThatExistsIsAskedAgain)
{
    // The type chosen in the dialog gives the suffix; without one, the request's.
    const struct {
        const char* filter;
        const char* path;
    } cases[] = {{"PNG 图片", "plain.png"}, {"JPEG 图片", "plain.jpg"}, {"", "plain.jpg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        const QString chosen = pick(saveRequest(), [&](const json::Value&) {
            EXPECT_TRUE(portal->respond(0, {uriOf(folder.filePath(QStringLiteral("plain")))}, c.filter));
        });
        EXPECT_EQ(chosen, folder.filePath(QString::fromUtf8(c.path)));
    }

    // "kept" completed to a file that is there: the dialog comes back with that
    // name in that folder, so that it asks before replacing it.
    QFile kept(folder.filePath(QStringLiteral("kept.png")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    std::vector<json::Value> asked;
    const QString chosen = pick(saveRequest(), [&](const json::Value& call) {
        asked.push_back(call);
        const QString answer = asked.size() == 1 ? QStringLiteral("kept") : QStringLiteral("kept.png");
        EXPECT_TRUE(portal->respond(0, {uriOf(folder.filePath(answer))}, "PNG 图片"));
    });
    EXPECT_EQ(chosen, folder.filePath(QStringLiteral("kept.png")));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].get("current_name").asString(), "kept.png");
    EXPECT_EQ(asked[1].get("current_folder").asString(), folder.path().toStdString());
}

TEST_F(PortalFileDialog, AFolderIsAskedAsADirectoryAndOlderChoosersLeaveItToTheWidgetDialog)
{
    FileDialogRequest request;
    request.owner = &owner;
    request.title = QStringLiteral("选择录屏保存文件夹");
    request.startFolder = folder.path();
    json::Value asked;
    const QString chosen = pick(request, [&](const json::Value& call) {
        asked = call;
        EXPECT_TRUE(portal->respond(0, {uriOf(folder.path())}));
    });
    EXPECT_EQ(chosen, folder.path());
    EXPECT_EQ(asked.get("method").asString(), "OpenFile");
    EXPECT_TRUE(asked.get("directory").asBool());
    EXPECT_EQ(asked.get("title").asString(), "选择录屏保存文件夹");
    EXPECT_EQ(asked.get("current_folder").asString(), folder.path().toStdString());
    EXPECT_FALSE(widgetShown);

    // Before version 3 a chooser cannot pick folders.
    ASSERT_TRUE(portal->setFileChooser(2));
    const std::size_t before = portal->fileCalls().size();
    EXPECT_EQ(pick(request), QString());
    EXPECT_TRUE(widgetShown);
    EXPECT_EQ(portal->fileCalls().size(), before);
}

TEST_F(PortalFileDialog, WhatIsNotAChoiceGivesNothingAndADialogThatCannotShowFallsBack)
{
    const struct {
        const char* what;
        std::uint32_t response;
        std::vector<std::string> uris;
        bool widget;
    } cases[] = {
        {"cancelled", 1, {}, false},
        {"another program's document", 0, {"https://example.org/shot.png"}, false},
        {"no answer it could give", 2, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        widgetShown = false;
        EXPECT_EQ(pick(saveRequest(), [&](const json::Value&) { EXPECT_TRUE(portal->respond(c.response, c.uris)); }),
            QString());
        EXPECT_EQ(widgetShown, c.widget);
    }
    // No file chooser on the bus: the widget dialog, and the portal is not asked.
    ASSERT_TRUE(portal->setFileChooser(0));
    const std::size_t before = portal->fileCalls().size();
    widgetShown = false;
    EXPECT_EQ(pick(saveRequest()), QString());
    EXPECT_TRUE(widgetShown);
    EXPECT_EQ(portal->fileCalls().size(), before);
}

TEST_F(PortalFileDialog, TheApplicationBeginningToQuitClosesTheDialogWithNothingChosen)
{
    const QString chosen = pick(saveRequest(), [&](const json::Value&) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    });
    EXPECT_EQ(chosen, QString());
    // The request is closed, and with it the desktop's dialog.
    const auto deadline = Clock::now() + 10s;
    while (!portal->fileCalls().back().get("closed").asBool() && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms); // polls the mock
    EXPECT_TRUE(portal->fileCalls().back().get("closed").asBool());
    EXPECT_FALSE(widgetShown);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The session bus is the portal's from the start, as on a desktop.
    qx::testhost::MockPortal mock;
    portal = &mock;
    if (mock.running())
        ::setenv("DBUS_SESSION_BUS_ADDRESS", mock.address().c_str(), 1);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
