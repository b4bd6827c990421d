// The formula panel as the shell opens it: the controller in this process,
// its host link on pipes, the real panel window on the test's X server.
#include "capture/formula/capture_formula.h"
#include "capture/formula/formula_renderer.h"
#include "capture/formula/normalizer.h"
#include "capture/ocr/components.h"
#include "tests/capture/shell/capture_app_fixture.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QMimeData>
#include <QtCore/QSettings>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace qx::captureplugin;
using qx::capture::CaptureFormula;

namespace {

const QString sampleLatex = QStringLiteral("x=\\frac{-b\\pm\\sqrt{b^{2}-4ac}}{2a}");
const QString mathml = QStringLiteral("application/mathml+xml");

bool waitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(30000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

QImage samplePicture()
{
    return qx::capture::formula::toImage(qx::capture::formula::render(sampleLatex, 22, Qt::black), 1, 10, Qt::white);
}

class FormulaPanelTest : public qx::captureplugin::testing::CaptureAppTest {
protected:
    void SetUp() override
    {
        CaptureAppTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString runtime
            = qEnvironmentVariable("QX_TEST_OCR_FIXTURE") + "/components/" + qx::capture::ocr::runtimeComponentId;
        ASSERT_TRUE(
            QFile::link(runtime, data_.filePath(QStringLiteral("components/") + qx::capture::ocr::runtimeComponentId)));
    }

    void installModel()
    {
        const QString model = qEnvironmentVariable("QX_TEST_FORMULA_MODELS") + "/sample/formula-mfr-1.5";
        ASSERT_TRUE(QFile::link(model, data_.filePath(QStringLiteral("components/formula-mfr-1.5"))));
    }

    // The next message the plug-in writes that `wanted` accepts; an empty object when none comes.
    QJsonObject nextMessage(const std::function<bool(const QJsonObject&)>& wanted)
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            char buffer[65536];
            for (ssize_t n; (n = ::read(fromPlugin_[0], buffer, sizeof buffer)) > 0;)
                pending_.append(buffer, n);
            for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
                const QJsonObject message = QJsonDocument::fromJson(pending_.left(end)).object();
                pending_.remove(0, end + 1);
                if (wanted(message))
                    return message;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return {};
    }
    QJsonObject nextTool(const QString& name)
    {
        return nextMessage([&](const QJsonObject& message) {
            return message[QLatin1String("method")].toString() == u"quillet/tool"
                && message[QLatin1String("params")][QLatin1String("name")].toString() == name;
        });
    }
    // Returns once the plug-in has handled every line sent to it so far: it
    // answers a request sent after them.
    void handled()
    {
        write(QJsonObject{{"jsonrpc", "2.0"}, {"id", "probe"}, {"method", "probe"}});
        EXPECT_FALSE(nextMessage([](const QJsonObject& message) {
            return message[QLatin1String("id")].toString() == u"probe";
        }).isEmpty());
    }
    void write(const QJsonObject& message)
    {
        const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
        ASSERT_EQ(::write(toPlugin_[1], line.constData(), size_t(line.size())), line.size());
    }
    void answer(const QJsonObject& request, const QJsonObject& members)
    {
        QJsonObject response = members;
        response.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
        response.insert(QStringLiteral("id"), request[QLatin1String("id")]);
        write(response);
    }
    void answerResult(const QJsonObject& request, const QJsonObject& result)
    {
        answer(request, {{QStringLiteral("result"), result}});
    }
    void answerError(const QJsonObject& request, const QString& text)
    {
        answer(request,
            {{QStringLiteral("error"),
                QJsonObject{{QStringLiteral("code"), -32601}, {QStringLiteral("message"), text}}}});
    }

    QQuickWindow* panel() const
    {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->objectName() == u"FormulaPanel")
                return qobject_cast<QQuickWindow*>(window);
        return nullptr;
    }
    QQuickItem* item(const char* name) const
    {
        QQuickWindow* window = panel();
        return window ? window->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    }
    // Opens the panel with the model in place and waits for the reading.
    QQuickWindow* openRead()
    {
        installModel();
        app_->showFormulaPanel(samplePicture(), QRect(100, 100, 300, 80));
        EXPECT_TRUE(waitUntil([&] { return !app_->captureFormula().busy() && item("formulaSource"); }));
        QQuickWindow* window = panel();
        EXPECT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
        return window;
    }
};

} // namespace

TEST_F(FormulaPanelTest, AHostWithoutTheModelToolShowsTheUpdateText)
{
    app_->showFormulaPanel(samplePicture(), QRect(100, 100, 300, 80));
    answerError(nextTool(QStringLiteral("formula_model")), QStringLiteral("Unknown tool: formula_model"));
    CaptureFormula& formula = app_->captureFormula();
    ASSERT_TRUE(waitUntil([&] { return formula.model() == u"update"; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel() && panel()->isVisible());
    EXPECT_FALSE(item("formulaModelDownload")->isVisible());
    EXPECT_FALSE(item("formulaSource")->isEnabled());
    EXPECT_FALSE(item("formulaCopy")->isEnabled());
    EXPECT_FALSE(item("formulaExport")->isEnabled());
    QQuickItem* text = item("formulaModelText");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->property("text").toString(),
        QString::fromUtf8("这个 Quillet 版本还不能下载公式识别模型，请先更新 Quillet。"));
}

TEST_F(FormulaPanelTest, TheDownloadedModelReadsTheHeldPictureWhenTheComponentsFolderChanges)
{
    app_->showFormulaPanel(samplePicture(), QRect(100, 100, 300, 80));
    answerResult(nextTool(QStringLiteral("formula_model")), {{"installed", false}, {"size", "115 MB"}});
    handled();
    CaptureFormula& formula = app_->captureFormula();
    EXPECT_EQ(formula.model(), "missing");
    EXPECT_EQ(formula.modelSize(), "115 MB");
    // Beside the area, to its right, its top edge level with the area's.
    EXPECT_EQ(panel()->position(), QPoint(100 + 300 + 8, 100));
    EXPECT_EQ(item("formulaModelDownload")->property("text").toString(), QString::fromUtf8("下载模型"));
    installModel();
    ASSERT_TRUE(waitUntil([&] { return formula.model() == u"ready" && !formula.busy(); }));
    EXPECT_EQ(formula.latex(), qx::capture::latex::normalizedText(sampleLatex));
    EXPECT_TRUE(waitUntil([&] { return item("formulaSource")->property("text").toString() == formula.latex(); }));
}

TEST_F(FormulaPanelTest, TheEditorDrivesTheDrawingAndTheButtonsAndANewReadingReplacesIt)
{
    QQuickWindow* window = openRead();
    ASSERT_TRUE(window);
    QQuickItem* source = item("formulaSource");
    QQuickItem* exportButton = item("formulaExport");
    QQuickItem* copyButton = item("formulaCopy");
    QQuickItem* drawing = item("formulaDrawing");
    EXPECT_TRUE(source->hasActiveFocus());
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_TRUE(copyButton->isEnabled());

    struct Case {
        const char* latex;
        bool drawn;
        bool exportOn;
        bool copyOn;
    } cases[] = {
        {"\\frac{a}{b}}", false, false, true},
        {"", true, false, false},
        {"a^2+b^2", true, true, true},
    };
    for (const Case& c : cases) {
        source->setProperty("text", QString::fromUtf8(c.latex));
        // The drawing is typeset on a thread of its own.
        EXPECT_TRUE(waitUntil([&] {
            return drawing->property("error").toString().isEmpty() == c.drawn
                && exportButton->isEnabled() == c.exportOn;
        })) << c.latex;
        EXPECT_EQ(drawing->property("error").toString().isEmpty(), c.drawn) << c.latex;
        EXPECT_EQ(exportButton->isEnabled(), c.exportOn) << c.latex;
        EXPECT_EQ(copyButton->isEnabled(), c.copyOn) << c.latex;
    }
    QQuickItem* status = item("formulaStatus");
    EXPECT_FALSE(status->isVisible());

    app_->captureFormula().read(samplePicture());
    ASSERT_TRUE(waitUntil([&] { return !app_->captureFormula().busy(); }));
    EXPECT_EQ(source->property("text").toString(), app_->captureFormula().latex());
}

TEST_F(FormulaPanelTest, EscapeClosesButNotDuringAComposition)
{
    QQuickWindow* window = openRead();
    ASSERT_TRUE(window);
    QQuickItem* source = item("formulaSource");
    ASSERT_TRUE(source->hasActiveFocus());
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(source, &composing);
    ASSERT_TRUE(source->property("inputMethodComposing").toBool());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());

    QInputMethodEvent done(QString(), {});
    QCoreApplication::sendEvent(source, &done);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_TRUE(app_->captureFormula().picture().isNull()) << "closing clears the controller";
}

TEST_F(FormulaPanelTest, CopiesGoThroughTheHostWithTheLookAndFallBackHere)
{
    QQuickWindow* window = openRead();
    ASSERT_TRUE(window);
    CaptureFormula& formula = app_->captureFormula();
    QClipboard* clipboard = QGuiApplication::clipboard();

    // The host places a LaTeX copy itself.
    clipboard->setText(QStringLiteral("before"));
    formula.copy(QStringLiteral("a^2"));
    QJsonObject call = nextTool(QStringLiteral("clipboard_copy"));
    const QJsonObject arguments = call[QLatin1String("params")][QLatin1String("arguments")].toObject();
    EXPECT_EQ(arguments[QLatin1String("text")].toString(), QStringLiteral("a^2"));
    EXPECT_EQ(arguments[QLatin1String("formula")].toString(), QStringLiteral("latex"));
    const QImage look
        = QImage::fromData(QByteArray::fromBase64(arguments[QLatin1String("look")].toString().toLatin1()), "PNG");
    EXPECT_FALSE(look.isNull());
    answerResult(call, {});
    handled();
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));

    // A refused copy lands here as plain text; what cannot be drawn has no look.
    formula.copy(QStringLiteral("\\frac{a}{b}}"));
    call = nextTool(QStringLiteral("clipboard_copy"));
    EXPECT_EQ(call[QLatin1String("params")][QLatin1String("arguments")][QLatin1String("look")].toString(), QString());
    answerError(call, QStringLiteral("busy"));
    EXPECT_TRUE(waitUntil([&] { return clipboard->text() == u"\\frac{a}{b}}"; }));

    // Word: without the host's "formula" the MathML is put here; with it nothing is.
    formula.setFormat(QStringLiteral("word"));
    formula.copy(QStringLiteral("a^2"));
    answerResult(nextTool(QStringLiteral("clipboard_copy")), {});
    ASSERT_TRUE(waitUntil([&] { return clipboard->text().startsWith(QLatin1String("<math")); }));
    const QMimeData* data = clipboard->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(QString::fromUtf8(data->data(mathml)), clipboard->text());

    clipboard->setText(QStringLiteral("before"));
    formula.copy(QStringLiteral("b^2"));
    answerResult(nextTool(QStringLiteral("clipboard_copy")), {{"formula", true}});
    handled();
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
}

TEST_F(FormulaPanelTest, TheFormatIsStoredOnceAndKeptWithTheWindowAcrossAClose)
{
    QQuickWindow* window = openRead();
    ASSERT_TRUE(window);
    CaptureFormula& formula = app_->captureFormula();
    const QString ini = data_.filePath(QStringLiteral("capture.ini"));
    formula.setFormat(QStringLiteral("typst"));
    ASSERT_TRUE(qx::ini::flush(5000));
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value(QStringLiteral("Formula/Format")).toString(), "typst");
    EXPECT_EQ(item("formulaCopy")->property("text").toString(), QString::fromUtf8("复制 Typst"));

    QFile::remove(ini);
    formula.setFormat(QStringLiteral("typst"));
    ASSERT_TRUE(qx::ini::flush(5000));
    EXPECT_FALSE(QFile::exists(ini)) << "the same format is not written again";

    // A failed export shows its notice in the panel.
    formula.savePicker = [&](QWindow*, const QString&, const QString&, const QString&, const QString&) {
        return data_.filePath(QStringLiteral("missing/formula.png"));
    };
    formula.exportPicture(sampleLatex, QStringLiteral("png"), window);
    ASSERT_TRUE(waitUntil([&] { return item("formulaNotice")->isVisible(); }));
    EXPECT_TRUE(item("formulaNotice")
                    ->childItems()
                    .at(1)
                    ->property("text")
                    .toString()
                    .startsWith(QString::fromUtf8("无法保存到 ")));

    window->close();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    app_->showFormulaPanel(samplePicture(), QRect(100, 100, 300, 80));
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    EXPECT_EQ(panel(), window);
    EXPECT_EQ(formula.format(), "typst");
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
