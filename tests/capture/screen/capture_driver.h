#pragma once

// A real capture controller on the test's own X server, driven from outside
// by synthetic input, with every callback it makes written down.

#include "capture/pins/pin_manager.h"
#include "capture/screen/capture.h"
#include "capture/uikit/phosphor_icons.h"
#include "capture/uikit/quillet_module.h"
#include "qx/platform/synthetic_input.h"
#include "tests/capture/screen/x_display.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>

namespace capture_test {

using qx::capture::Capture;
using qx::capture::CaptureSession;
using qx::platform::ScreenPoint;

struct Recorded {
    int copies = 0;
    QImage copied;
    QByteArray project;
    int shown = 0;
    int ended = 0;
    QString savedPath;
    QString saveError;
    int saves = 0;
    QList<Capture::CapturedShot> taken;
    QStringList colors;
    int recorderAsked = 0;
    QStringList formats;
    int historyWritten = 0;
    QList<bool> hintsKept;
};

class CaptureDriver {
public:
    // `more` fills further callbacks before the controller is made.
    explicit CaptureDriver(const std::function<void(Capture::Callbacks&)>& more = {})
    {
        qx::uikit::prepareEngine(engine_);
        Capture::Callbacks callbacks;
        callbacks.copyShot
            = [this](const QImage& picture, const QByteArray& project, const QString&, const Capture::Lines&) {
                  ++seen.copies;
                  seen.copied = picture;
                  seen.project = project;
              };
        callbacks.overlayShown = [this] { ++seen.shown; };
        callbacks.captureEnded = [this] { ++seen.ended; };
        callbacks.saveFolder = [this] { return saveFolder; };
        callbacks.saveResult = [this](const QString& path, const QString& error) {
            ++seen.saves;
            seen.savedPath = path;
            seen.saveError = error;
        };
        callbacks.shotTaken = [this](Capture::CapturedShot shot) { seen.taken.append(shot); };
        callbacks.colorCopied = [this](const QString& text) { seen.colors.append(text); };
        callbacks.saveColorFormat = [this](const QString& name) { seen.formats.append(name); };
        callbacks.historyWritten = [this] { ++seen.historyWritten; };
        callbacks.saveKeyHintsKept = [this](bool on) { seen.hintsKept.append(on); };
        // A shell whose pin manager is not made yet: Pin runs and pins nothing.
        callbacks.pins = [] { return static_cast<qx::capture::PinManager*>(nullptr); };
        if (more)
            more(callbacks);
        qx::capture::Recorder::Callbacks recorder;
        recorder.preferences = [this] {
            ++seen.recorderAsked;
            return qx::capture::Recorder::Preferences{};
        };
        capture = std::make_unique<Capture>(&engine_, std::move(callbacks), std::move(recorder));
    }

    ~CaptureDriver()
    {
        if (capture->state() != Capture::Idle) {
            capture->session().act(CaptureSession::Cancel);
            waitIdle();
        }
    }

    // Starts a capture with the hotkey and waits until every overlay is up.
    bool startAndWait()
    {
        const int before = seen.shown;
        capture->toggle();
        return QTest::qWaitFor([&] { return seen.shown > before; }, 10000);
    }

    bool waitIdle()
    {
        return QTest::qWaitFor([&] { return capture->state() == Capture::Idle; }, 10000);
    }

    // Lets the overlays see the input sent so far and draw it.
    void settle() { QTest::qWait(0), QCoreApplication::processEvents(); }

    bool waitFor(const std::function<bool()>& condition, int ms = 10000) { return QTest::qWaitFor(condition, ms); }

    // The overlay windows that are up.
    static QList<QQuickWindow*> overlays()
    {
        QList<QQuickWindow*> list;
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->isVisible() && q->title() == QStringLiteral("截图"))
                list.append(q);
        }
        return list;
    }

    // Saves what an overlay window shows into the review folder.
    static void review(QQuickWindow* window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("QUILLET_REVIEW_DIR");
        if (folder.isEmpty() || !window)
            return;
        QDir().mkpath(folder);
        window->grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    // The item of the window with the object name, searched through the item tree.
    static QQuickItem* item(QQuickWindow* window, const QString& name)
    {
        std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* at) -> QQuickItem* {
            if (at->objectName() == name)
                return at;
            for (QQuickItem* child : at->childItems()) {
                if (QQuickItem* found = find(child))
                    return found;
            }
            return nullptr;
        };
        return window ? find(window->contentItem()) : nullptr;
    }

    static void key(std::uint32_t keysym) { ASSERT_EQ(qx::platform::tapKeysym(keysym), qx::platform::error::success); }

    Recorded seen;
    QString saveFolder;
    std::unique_ptr<Capture> capture;

private:
    QQmlEngine engine_;
};

// A test program's main: the tests run on an X server of their own, with a
// home folder of their own for dialogs and the Pictures folder.
inline int runCaptureTests(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    screen_test::PrivateServer server;
    server.SetUp();
    QApplication app(argc, argv); // the save dialog is a widget
    qx::icons::loadPhosphorFonts();
    const int result = RUN_ALL_TESTS();
    server.TearDown();
    return result;
}

} // namespace capture_test
