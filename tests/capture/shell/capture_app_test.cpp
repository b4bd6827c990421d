// The controller in this process, its protocol on pipes: what one pass of
// the event loop does with many settings changes.
#include "capture/shell/app_icon.h"
#include "tests/capture/shell/capture_app_fixture.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>

#include <gtest/gtest.h>

using namespace qx::captureplugin;
using qx::captureplugin::testing::CaptureAppTest;
using qx::captureplugin::testing::waitUntil;

// Both expectations compare the full list of register_hotkeys calls, so a repeated or partial
// registration fails just as a missing one does.
TEST_F(CaptureAppTest, ABurstOfSettingsChangesAppliesOnce)
{
    // Set before start(), so the single registration that start() leads to already carries this
    // key.
    app_->settings().setCaptureHotkey(QStringLiteral("Ctrl+Alt+A"));
    app_->start(QJsonObject(), true);
    EXPECT_EQ(toolCalls(written(), QStringLiteral("register_hotkeys")), QStringList({R"({"keys":["Ctrl+Alt+A"]})"}));

    // The event loop does not run between these three setters; it runs only inside written().
    // Applying after each setter would also give a call with Ctrl+Alt+B alone. The delay is no
    // key, so it adds nothing to the list.
    app_->settings().setCaptureDelay(3);
    app_->settings().setCaptureHotkey(QStringLiteral("Ctrl+Alt+B"));
    app_->settings().setCaptureCopyCaptureHotkey(QStringLiteral("Ctrl+Alt+C"));
    EXPECT_EQ(toolCalls(written(), QStringLiteral("register_hotkeys")),
        QStringList({R"({"keys":["Ctrl+Alt+B","Ctrl+Alt+C"]})"}));
    // The written() above took every message and toolCalls() looked at one kind of them. A second
    // application that came late would show up here.
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(CaptureAppTest, NothingIsAppliedBeforeStartAndRecordingAKeyReleasesEveryKey)
{
    app_->settings().setCaptureHotkey(QStringLiteral("Ctrl+Alt+A"));
    // Called directly, so the silence comes from apply() itself and not from a settings change
    // still waiting for the event loop.
    app_->apply();
    EXPECT_TRUE(written().isEmpty());
    // No capture yet: the pins' submenu without its capture items, the separator and the settings.
    const QJsonArray tray = app_->trayMenuItems();
    ASSERT_EQ(tray.size(), 3);
    EXPECT_EQ(tray[0][QLatin1String("children")][0][QLatin1String("id")], QStringLiteral("hidePins"));

    app_->start(QJsonObject(), true);
    // Drops the messages of the start, its registration of Ctrl+Alt+A among them, so the next
    // comparison sees only what recording causes.
    written();
    // Each request carries the whole set of keys, so an empty list leaves none registered. The
    // setting keeps its value meanwhile, which is why ending the recording brings Ctrl+Alt+A back
    // without setting it again.
    app_->settings().setRecordingHotkey(true);
    EXPECT_EQ(toolCalls(written(), QStringLiteral("register_hotkeys")), QStringList({R"({"keys":[]})"}));
    app_->settings().setRecordingHotkey(false);
    EXPECT_EQ(toolCalls(written(), QStringLiteral("register_hotkeys")), QStringList({R"({"keys":["Ctrl+Alt+A"]})"}));
}

namespace {

// Unequal sides and three different colour values make swapped axes or channels visible in a
// comparison. The colour is opaque, so converting from the premultiplied format loses nothing.
QImage testPicture()
{
    QImage picture(16, 12, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 30, 90));
    return picture;
}

} // namespace

TEST_F(CaptureAppTest, CopiesGoToTheHostAsNumberedFilesInTheOutFolder)
{
    app_->start(QJsonObject(), true);
    written();
    // Names are the process id and a running number: process 4242 writes out/4242-1.qimg first.
    // The controller runs in this process, so getpid() here gives the same id.
    const QString base = data_.filePath(QStringLiteral("out/%1-").arg(::getpid()));
    // The project bytes go into a second file with the picture's number. The word list is present
    // but empty, which sends "words" as an empty string; std::nullopt further down leaves the
    // member out.
    app_->copyImage(testPicture(), QByteArray("project bytes"), true, true, QStringLiteral("shot-id"),
        QList<qx::capture::RedactLine>());
    const QJsonObject first = nextToolCall();
    // QJsonObject keeps its keys sorted, so comparing the compact text is stable. Both paths go
    // into one arg() call, so a percent sign in the first is not taken for a placeholder.
    EXPECT_EQ(QJsonDocument(first[QLatin1String("params")].toObject()).toJson(QJsonDocument::Compact),
        QStringLiteral(R"({"arguments":{"copy":true,"file":"%1","origin":"shot-id","project":"%2","screenshot":true,)"
                       R"("words":""},"name":"clipboard_add_image"})")
            .arg(base + QStringLiteral("1.qimg"), base + QStringLiteral("1.qxproj"))
            .toUtf8());
    answer(first, {{QStringLiteral("result"), QJsonObject()}});

    // Empty project bytes, an empty origin and no word list each leave their member out, while the
    // two flags are sent even when false. The number counts copies, not files: the first copy
    // wrote two files, yet this one gets 2.
    app_->copyImage(testPicture(), QByteArray(), false, false, QString(), std::nullopt);
    const QJsonObject second = nextToolCall();
    EXPECT_EQ(QJsonDocument(second[QLatin1String("params")].toObject()).toJson(QJsonDocument::Compact),
        QStringLiteral(R"({"arguments":{"copy":false,"file":"%1","screenshot":false},"name":"clipboard_add_image"})")
            .arg(base + QStringLiteral("2.qimg"))
            .toUtf8());
    answer(second, {{QStringLiteral("result"), QJsonObject()}});
    // Runs the event loop so that the second reply is handled before the files are checked;
    // otherwise they might be there only because nothing had reacted yet.
    written();
    // Files handed over are the host's: they stay.
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("1.qimg")));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("1.qxproj")));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("2.qimg")));
}

TEST_F(CaptureAppTest, AFailedHandOffDeletesItsFilesAndCopiesHereWhenACopyWasAsked)
{
    app_->start(QJsonObject(), true);
    written();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The round without a copy comes first: it checks that the clipboard still holds "before",
    // which the other round replaces with the picture.
    for (const bool copy : {false, true}) {
        app_->copyImage(testPicture(), QByteArray("p"), copy, true, QStringLiteral("id"), std::nullopt);
        const QJsonObject call = nextToolCall();
        const QJsonObject arguments = call[QLatin1String("params")][QLatin1String("arguments")].toObject();
        const QString picture = arguments[QLatin1String("file")].toString();
        // Without this check, a file that was never written would pass the wait for its deletion
        // below.
        ASSERT_TRUE(QFile::exists(picture));
        answer(call,
            {{QStringLiteral("error"),
                QJsonObject{{QStringLiteral("code"), 1}, {QStringLiteral("message"), QStringLiteral("no")}}}});
        ASSERT_TRUE(waitUntil([&] { return !QFile::exists(picture); })) << copy;
        // Checked without a wait of its own, so the project file has to be gone by the pass that
        // removed the picture.
        EXPECT_FALSE(QFile::exists(arguments[QLatin1String("project")].toString()));
        if (!copy) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        }
    }
    // The picture may reach the clipboard later than the files disappear, so it gets its own wait.
    ASSERT_TRUE(waitUntil([] { return !QGuiApplication::clipboard()->image().isNull(); }));
    // QImage's comparison also covers the format, so both sides are brought to the same one first.
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32),
        testPicture().convertToFormat(QImage::Format_ARGB32));
}

// The controller is not started here: save notices go out regardless of start().
TEST_F(CaptureAppTest, SaveNoticesOfferWhatIsThereToOpen)
{
    QFile saved(data_.filePath(QStringLiteral("shot.png")));
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.close();
    // FILE and DIR in params stand for the temporary paths, which are known only at run time and
    // filled in before the comparison.
    struct Case {
        QString path, error;
        bool toSource;
        const char* params;
    };
    const QString folder = data_.path();
    // What can be clicked depends on what exists: the file and its folder give "reveal" and
    // "open", a folder without the file gives "open" alone, and a missing folder or an error gives
    // no "click" member. The PDF title is chosen whatever the case of the suffix, and an error
    // replaces the text.
    const Case cases[] = {
        {saved.fileName(), {}, false,
            R"({"click":[{"path":"FILE","type":"reveal"},{"path":"DIR","type":"open"}],"text":"点击打开所在文件夹","title":"截图已保存","toast":true})"},
        {folder + QStringLiteral("/gone.PDF"), {}, false,
            R"({"click":[{"path":"DIR","type":"open"}],"text":"点击打开所在文件夹","title":"已保存为 PDF","toast":true})"},
        {folder + QStringLiteral("/missing/x.png"), {}, true,
            R"({"text":"点击打开所在文件夹","title":"已保存到原文件","toast":true})"},
        {{}, QStringLiteral("disk full"), false, R"({"text":"disk full","title":"截图没能保存","toast":true})"},
        {{}, QStringLiteral("disk full"), true, R"({"text":"disk full","title":"没能保存到原文件","toast":true})"},
    };
    for (const Case& c : cases) {
        app_->reportSaveResult(c.path, c.error, c.toSource);
        const QList<QJsonObject> messages = written();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0][QLatin1String("method")].toString(), QStringLiteral("quillet/notify"));
        EXPECT_EQ(QString::fromUtf8(
                      QJsonDocument(messages[0][QLatin1String("params")].toObject()).toJson(QJsonDocument::Compact)),
            QString::fromUtf8(c.params)
                .replace(QLatin1String("FILE"), saved.fileName())
                .replace(QLatin1String("DIR"), folder));
    }
}

TEST_F(CaptureAppTest, AFinishedCaptureJoinsTheRecentShotsWithItsPictureEncoded)
{
    // With this action the capture goes straight to a copy for the host, so the test needs no
    // input in an overlay.
    app_->settings().setCaptureScreenAction(QStringLiteral("copy"));
    app_->start(QJsonObject(), true);
    written();
    app_->runLauncherAction(QStringLiteral("captureScreen"));
    const QJsonObject copy = nextToolCall();
    ASSERT_EQ(copy[QLatin1String("params")][QLatin1String("name")].toString(), QStringLiteral("clipboard_add_image"));
    answer(copy, {{QStringLiteral("result"), QJsonObject()}});
    // The entry can join before its PNG bytes are ready, so the wait asks for both. The size is
    // tested first because front() needs an entry.
    ASSERT_TRUE(waitUntil([&] {
        const auto& shots = app_->recentShots().entries();
        return shots.size() == 1 && !shots.front().png.isEmpty();
    }));
    // Refers into the history itself, so it must not be used once the count is set to 0 below and
    // the entries go.
    const qx::capture::PinHistory::Entry& shot = app_->recentShots().entries().front();
    EXPECT_TRUE(shot.picture.isNull()) << "the decoded picture stays after its PNG bytes came";
    EXPECT_FALSE(shot.image().isNull());
    // The note is the same id the host received as the origin of the copy, which ties the two
    // together.
    EXPECT_EQ(shot.note, copy[QLatin1String("params")][QLatin1String("arguments")][QLatin1String("origin")].toString());

    // Without room for recent shots nothing is kept.
    app_->settings().setCapturePinHistoryCount(0);
    // Lets the new count take effect and clears old messages, so nextToolCall() finds the request
    // of the second capture.
    written();
    app_->runLauncherAction(QStringLiteral("captureScreen"));
    answer(nextToolCall(), {{QStringLiteral("result"), QJsonObject()}});
    written();
    EXPECT_TRUE(app_->recentShots().entries().empty());
}

TEST(AppIcon, ServesTheHostsIconAtTheAskedEdge)
{
    QTemporaryDir host;
    // Without one (and without a theme icon) the plug-in's own: a rounded blue square.
    AppIcon none(host.path());
    // Starts with a size no request here asks for, so the check below proves that the provider
    // filled it in.
    QSize size(1, 1);
    const QImage own = none.requestImage(QStringLiteral("app"), &size, QSize(16, 16));
    EXPECT_EQ(own.size(), QSize(16, 16));
    EXPECT_EQ(size, QSize(16, 16));
    // The corner is transparent because of the rounding, while a pixel at half height, one in from
    // the left edge, already has the full colour.
    EXPECT_EQ(qAlpha(own.pixel(0, 0)), 0);
    EXPECT_EQ(QColor(own.pixel(1, 8)), QColor(0x2f, 0x6f, 0xed));

    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    ASSERT_TRUE(icon.save(host.filePath(QStringLiteral("Quillet.png"))));
    AppIcon provider(host.path());
    // The icon is square with the longer asked side as its edge: 24 by 20 gives 24 by 24.
    const QImage asked = provider.requestImage(QStringLiteral("app"), &size, QSize(24, 20));
    EXPECT_EQ(asked.size(), QSize(24, 24));
    EXPECT_EQ(size, QSize(24, 24));
    // Another id is served too. The size pointer may be null, and a request without a valid size
    // gets an edge of 32.
    EXPECT_EQ(provider.requestImage(QStringLiteral("other"), nullptr, QSize()).size(), QSize(32, 32));
}

TEST_F(CaptureAppTest, TextGoesThroughTheHostUnlessItRefusesAndTablesAreCopiedHere)
{
    app_->copyText(QString());
    EXPECT_TRUE(written().isEmpty());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    app_->copyText(QStringLiteral("hello"));
    const QJsonObject accepted = nextToolCall();
    EXPECT_EQ(QJsonDocument(accepted[QLatin1String("params")].toObject()).toJson(QJsonDocument::Compact),
        QByteArray(R"({"arguments":{"text":"hello"},"name":"clipboard_copy"})"));
    answer(accepted, {{QStringLiteral("result"), QJsonObject()}});
    // Lets the acceptance be handled first, so the unchanged clipboard shows that an accepted text
    // is not copied here as well.
    written();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    app_->copyText(QStringLiteral("refused"));
    answer(nextToolCall(), {{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), 1}}}});
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->text() == u"refused"; }));

    // Empty plain text makes the call do nothing, even with HTML given, so the earlier text stays.
    app_->copyTable(QString(), QStringLiteral("<table></table>"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("refused"));
    app_->copyTable(QStringLiteral("a\tb"), QStringLiteral("<table><tr><td>a</td><td>b</td></tr></table>"));
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->text() == u"a\tb"; }));
    const QMimeData* table = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->html().contains(QLatin1String("<td>b</td>")));
    EXPECT_TRUE(written().isEmpty()) << "a table does not go through the host";
}

TEST_F(CaptureAppTest, TheSettingsWindowIsKeptWhenClosedAndShownAgain)
{
    // Counts only visible Qt Quick windows and leaves out the capture overlay, which is told apart
    // by its object name.
    const auto settingsWindows = [] {
        QList<QWindow*> found;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->objectName() != u"capture-overlay" && qobject_cast<QQuickWindow*>(window)
                && window->isVisible())
                found.append(window);
        return found;
    };
    app_->showSettings();
    ASSERT_TRUE(waitUntil([&] { return settingsWindows().size() == 1; }));
    QWindow* window = settingsWindows().front();
    window->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    app_->showSettings();
    ASSERT_TRUE(waitUntil([&] { return settingsWindows().size() == 1; }));
    // The count alone would not tell a new window from the old one, as the hidden one is not
    // counted; comparing pointers does.
    EXPECT_EQ(settingsWindows().front(), window) << "a second request shows the same window";
}
