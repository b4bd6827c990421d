/*
 * Tests the controller that reads formulas from pictures, converts them and copies or exports
 * them. The fixture tests build a temporary components folder out of links, start a reading and
 * pump the event loop until the controller is no longer busy, because the result arrives later
 * than the call. A scripted model tool stands between the controller and the host, so a test moves
 * the download along by editing the fixture's state. The plain tests need no model: they watch the
 * signals and notices that formats, copying and exporting give.
 */
#include "capture/formula/capture_formula.h"
#include "capture/formula/formula_renderer.h"
#include "capture/formula/normalizer.h"
#include "capture/ocr/components.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace qx::capture {
namespace {

// Must stay above readLatex, which is computed from it: objects at namespace scope in one source
// file are initialised in the order they are written.
const QString sampleLatex = QStringLiteral("x=\\frac{-b\\pm\\sqrt{b^{2}-4ac}}{2a}");
// What the controller shows of the stand-in model's reading.
const QString readLatex = latex::normalizedText(sampleLatex);

// Processes events until the condition holds; the bound only keeps a broken build from hanging.
bool waitUntil(const std::function<bool()>& condition)
{
    // On a timeout the condition is evaluated once more for the return value, so a result that
    // came with the last batch of events still counts.
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

QImage samplePicture()
{
    return formula::toImage(formula::render(sampleLatex, 22, Qt::black), 1, 10, Qt::white);
}

// A components folder with the recognition runtime and, once installed, the
// stand-in formula model that spells the sample formula.
class ControllerFixture : public ::testing::Test {
protected:
    // Only the runtime is linked here, so the formula model counts as missing until a test calls
    // installModel(). The components folder is a process-wide setting, which is why TearDown() has
    // to reset it before the temporary folder goes away.
    void SetUp() override
    {
        const QString fixture = qEnvironmentVariable("QX_TEST_OCR_FIXTURE") + "/components/";
        ASSERT_TRUE(QFile::link(fixture + ocr::runtimeComponentId, dir.filePath(ocr::runtimeComponentId)));
        ocr::setComponentsDir(dir.path());
    }
    void TearDown() override { ocr::setComponentsDir(QString()); }

    // Links the model folder under the component id the controller looks for. A failed ASSERT
    // leaves only this helper, not the calling test, and linking twice in one test fails because
    // the name is taken.
    void installModel(const char* model = "sample/formula-mfr-1.5")
    {
        const QString source = qEnvironmentVariable("QX_TEST_FORMULA_MODELS") + "/" + model;
        ASSERT_TRUE(QFile::link(source, dir.filePath(ocr::formulaComponentId)));
    }

    // A scripted host tool: records the actions and answers at once from `state`.
    void scriptTool(CaptureFormula& formula, QString error = {})
    {
        // The reply runs inside the call, so a test sees the new model state as soon as the
        // controller method returns. `state` is read at each request and can be edited between
        // calls, while `error` is fixed when the tool is scripted.
        formula.modelTool = [this, error](const QString& action, const CaptureFormula::ModelReply& reply) {
            asked << action;
            reply(state, error);
        };
    }

    QTemporaryDir dir;
    QJsonObject state{{"installed", false}, {"busy", false}, {"progress", 0.0}, {"size", "115 MB"}};
    QStringList asked;
};

TEST_F(ControllerFixture, ReadsAPictureOnTheWorkerAndShowsTheNormalisedLatex)
{
    installModel();
    CaptureFormula formula{QString()};
    QSignalSpy changed(&formula, &CaptureFormula::changed);
    formula.read(samplePicture());
    // Holds straight after the call because the outcome is delivered through the event loop, which
    // has not run yet.
    EXPECT_TRUE(formula.busy());
    EXPECT_EQ(formula.model(), "ready");
    EXPECT_EQ(formula.round(), 1);
    ASSERT_TRUE(waitUntil([&] { return !formula.busy(); }));
    EXPECT_EQ(formula.latex(), readLatex);
    EXPECT_FALSE(formula.unsure());
    EXPECT_TRUE(formula.message().isEmpty());
    EXPECT_FALSE(formula.picture().isNull());
    // One signal for the start of the reading and one for its result.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ControllerFixture, ANewerReadOrAClearDropsTheStaleRound)
{
    installModel();
    CaptureFormula formula{QString()};
    struct Seen {
        int round;
        bool busy;
        QString latex;
    };
    // Records the state at each signal, so a stale result that showed only for a moment is caught
    // too.
    QList<Seen> seen;
    QObject::connect(&formula, &CaptureFormula::changed, [&] {
        seen.append({formula.round(), formula.busy(), formula.latex()});
    });

    formula.read(samplePicture());
    // Clearing must take effect at once, although the worker may still be reading the first
    // picture.
    formula.clear();
    EXPECT_FALSE(formula.busy());
    EXPECT_TRUE(formula.picture().isNull());
    formula.read(samplePicture());
    formula.read(samplePicture());
    // The clear counts as a round like a read does: read 1, clear 2, read 3, read 4.
    EXPECT_EQ(formula.round(), 4);
    ASSERT_TRUE(waitUntil([&] { return !formula.busy(); }));
    EXPECT_EQ(formula.latex(), readLatex);
    // LaTeX may be shown in the last round only; in rounds 1 to 3 the text has to be empty.
    for (const Seen& s : seen)
        EXPECT_TRUE(s.latex.isEmpty() || s.round == 4) << s.round;
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_FALSE(seen.last().busy);
}

TEST_F(ControllerFixture, ANullPictureAsksNothing)
{
    CaptureFormula formula{QString()};
    scriptTool(formula);
    formula.read(QImage());
    EXPECT_FALSE(formula.busy());
    EXPECT_EQ(formula.message(), QString::fromUtf8("没有图片可以识别。"));
    EXPECT_TRUE(asked.isEmpty());
    // With no picture the tool is not asked, so the state stays "ready" although no formula model
    // is installed here.
    EXPECT_EQ(formula.model(), "ready");
}

TEST_F(ControllerFixture, APictureWithoutInkFindsNoFormula)
{
    installModel();
    CaptureFormula formula{QString()};
    // A valid picture that is white all over, unlike the null picture above: it does go through a
    // reading, which ends with a message in place of LaTeX.
    QImage blank(240, 60, QImage::Format_RGB32);
    blank.fill(Qt::white);
    formula.read(blank);
    ASSERT_TRUE(waitUntil([&] { return !formula.busy(); }));
    EXPECT_TRUE(formula.latex().isEmpty());
    EXPECT_EQ(formula.message(), QString::fromUtf8("图中没有找到公式。"));
    EXPECT_TRUE(formula.unsure()) << "no ink scores 0";
}

TEST_F(ControllerFixture, AMissingModelWaitsForTheDownloadAndThenReadsTheHeldPicture)
{
    CaptureFormula formula{QString()};
    scriptTool(formula);
    QSignalSpy modelChanged(&formula, &CaptureFormula::modelChanged);
    // The picture is kept although nothing can read it yet; the last step of this test reads it
    // without passing it again.
    formula.read(samplePicture());
    EXPECT_FALSE(formula.busy());
    EXPECT_EQ(formula.model(), "missing");
    EXPECT_EQ(formula.modelSize(), "115 MB");
    EXPECT_EQ(asked, QStringList{"status"});

    // The state is changed before the call because the scripted tool answers during it.
    state["busy"] = true;
    state["progress"] = 0.42;
    formula.downloadModel();
    EXPECT_EQ(formula.model(), "downloading");
    EXPECT_DOUBLE_EQ(formula.progress(), 0.42);
    // While downloading, the poll keeps asking for the status.
    ASSERT_TRUE(waitUntil([&] { return asked.count("status") >= 3; }));

    // Shows that a download that stops without the model goes back to "missing" and passes on the
    // host's status text.
    state["busy"] = false;
    state["status"] = QString::fromUtf8("下载没有完成");
    formula.cancelDownload();
    EXPECT_EQ(formula.model(), "missing");
    EXPECT_EQ(formula.modelStatus(), QString::fromUtf8("下载没有完成"));
    asked.clear();

    // "installed" without the files on disk stays missing.
    state["installed"] = true;
    formula.downloadModel();
    EXPECT_EQ(formula.model(), "missing");
    EXPECT_FALSE(formula.busy());

    // Now the host's answer and the files on disk agree, so the same call ends in "ready" and
    // starts reading the held picture by itself.
    installModel();
    formula.downloadModel();
    EXPECT_EQ(formula.model(), "ready");
    EXPECT_TRUE(formula.busy());
    ASSERT_TRUE(waitUntil([&] { return !formula.busy(); }));
    EXPECT_EQ(formula.latex(), readLatex);
    // A lower bound only, since the number of status polls depends on timing.
    EXPECT_GE(modelChanged.count(), 5);
}

TEST_F(ControllerFixture, RetryAfterInstallReadsTheHeldPictureOnceTheFilesAreThere)
{
    CaptureFormula formula{QString()};
    scriptTool(formula);
    formula.read(samplePicture());
    // Without the files a retry changes nothing and keeps the picture, so the second retry can
    // still read it.
    formula.retryAfterInstall();
    EXPECT_FALSE(formula.busy());
    installModel();
    formula.retryAfterInstall();
    EXPECT_TRUE(formula.busy());
    EXPECT_EQ(formula.model(), "ready");
    ASSERT_TRUE(waitUntil([&] { return !formula.busy(); }));
    EXPECT_EQ(formula.latex(), readLatex);
}

TEST_F(ControllerFixture, AHostWithoutTheModelToolAsksForAnUpdate)
{
    // Two ways for a host to lack the tool: no callback set at all, or a callback that answers
    // with the unknown tool error. Both must lead to "update" with no status text.
    for (const bool hook : {false, true}) {
        CaptureFormula formula{QString()};
        if (hook)
            scriptTool(formula, QStringLiteral("Unknown tool: formula_model"));
        formula.read(samplePicture());
        EXPECT_EQ(formula.model(), "update") << hook;
        EXPECT_TRUE(formula.modelStatus().isEmpty()) << hook;
    }
    // Any other error is an ordinary failure: the state is "missing" and the host's own words are
    // shown.
    CaptureFormula formula{QString()};
    scriptTool(formula, QStringLiteral("the host failed"));
    formula.read(samplePicture());
    EXPECT_EQ(formula.model(), "missing");
    EXPECT_EQ(formula.modelStatus(), "the host failed");
}

TEST_F(ControllerFixture, AModelThatDoesNotLoadShowsTheRemoveAndDownloadAgainText)
{
    QDir(dir.path()).mkpath(ocr::formulaComponentId);
    const QString component = dir.filePath(ocr::formulaComponentId) + "/";
    // The expected files exist by name but the two networks and the tokenizer hold plain text, so
    // the trouble shows up in message() once the reading ends and not as a missing model.
    for (const char* name : {".ready", "encoder_model.onnx", "decoder_model.onnx", "tokenizer.json"}) {
        QFile file(component + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(name) == ".ready" ? "formula-mfr-1.5" : "not a model");
    }
    CaptureFormula formula{QString()};
    formula.read(samplePicture());
    ASSERT_TRUE(waitUntil([&] { return !formula.busy(); }));
    EXPECT_TRUE(formula.latex().isEmpty());
    EXPECT_TRUE(formula.message().startsWith(QString::fromUtf8("公式识别模型无法加载")))
        << formula.message().toStdString();
}

TEST_F(ControllerFixture, AnIdleModelIsReleasedAndTheNextReadingLoadsItAgain)
{
    installModel();
    CaptureFormula formula{QString()};
    // Shortened so that the release happens within the test's wait.
    formula.setIdleRelease(std::chrono::milliseconds(100));
    QSignalSpy unloaded(&formula, &CaptureFormula::modelUnloaded);
    formula.read(samplePicture());
    // The release comes after the reading and must leave its LaTeX in place, as the next check
    // shows.
    ASSERT_TRUE(waitUntil([&] { return unloaded.count() == 1; }));
    EXPECT_EQ(formula.latex(), readLatex);
    formula.read(samplePicture());
    ASSERT_TRUE(waitUntil([&] { return !formula.busy(); }));
    EXPECT_EQ(formula.latex(), readLatex);
}

TEST(CaptureFormula, TakesOnlyTheFourFormats)
{
    CaptureFormula formula{QString()};
    QSignalSpy changed(&formula, &CaptureFormula::formatChanged);
    // Neither call may signal: "latex" is already the current format and "html" is not one of the
    // four.
    formula.setFormat("latex");
    formula.setFormat("html");
    EXPECT_EQ(changed.count(), 0);
    for (const char* format : {"markdown", "word", "typst", "latex"}) {
        formula.setFormat(format);
        EXPECT_EQ(formula.format(), format);
    }
    // Each step of the loop differs from the one before, and the last returns to "latex" from
    // "typst", so all four count.
    EXPECT_EQ(changed.count(), 4);
}

TEST(CaptureFormula, ConvertsForEachFormat)
{
    CaptureFormula formula{QString()};
    struct Case {
        const char* latex;
        const char* format;
        const char* starts;
        const char* ends;
    };
    // An empty `starts` means the result must be empty. An unknown format such as "html" gives the
    // LaTeX back unchanged, and blanks around the input are trimmed. For typst and word only the
    // wrapping is checked, so the writers can change their inner text without breaking this test.
    const Case cases[] = {
        {"x", "markdown", "$$\nx\n$$", "$$\nx\n$$"},
        {" x^2 ", "latex", "x^2", "x^2"},
        {"x", "html", "x", "x"},
        {"\\frac{a}{b}", "typst", "$ ", " $"},
        {"\\frac{a}{b}", "word", "<math", "</math>"},
        {"", "word", "", ""},
        {"   ", "latex", "", ""},
    };
    for (const Case& c : cases) {
        const QString text = formula.converted(c.latex, c.format);
        if (QByteArray(c.starts).isEmpty()) {
            EXPECT_TRUE(text.isEmpty()) << c.format << ": " << text.toStdString();
            continue;
        }
        EXPECT_TRUE(text.startsWith(c.starts)) << c.format << ": " << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.ends)) << c.format << ": " << text.toStdString();
    }
}

TEST(CaptureFormula, CopiesTheConvertedTextWithAPictureOfTheFormula)
{
    CaptureFormula formula{QString()};
    QSignalSpy copied(&formula, &CaptureFormula::copyFormulaRequested);
    QSignalSpy noticed(&formula, &CaptureFormula::noticed);
    formula.setFormat("markdown");
    // Blank input is ignored silently, with neither a copy nor a notice.
    formula.copy("   ");
    EXPECT_EQ(copied.count(), 0);
    EXPECT_EQ(noticed.count(), 0);

    formula.copy(sampleLatex);
    // An assertion and not an expectation, because the lines below index the first signal. Its
    // arguments are the converted text, the format and the PNG bytes.
    ASSERT_EQ(copied.count(), 1);
    EXPECT_EQ(copied[0][0].toString(), "$$\n" + sampleLatex + "\n$$");
    EXPECT_EQ(copied[0][1].toString(), "markdown");
    const QImage look = QImage::fromData(copied[0][2].toByteArray(), "PNG");
    ASSERT_FALSE(look.isNull());
    EXPECT_GT(look.width(), look.height());
    EXPECT_GE(look.height(), 45);
    // The corner pixel shows that the picture has a white background and a margin, not
    // transparency or ink up to the edge.
    EXPECT_EQ(look.pixel(0, 0), qRgb(255, 255, 255));
    ASSERT_EQ(noticed.count(), 1);
    EXPECT_EQ(noticed[0][0].toString(), QString::fromUtf8("已复制"));
    EXPECT_FALSE(noticed[0][1].toBool());

    // What cannot be drawn is copied as text alone.
    formula.setFormat("latex");
    // The extra closing brace makes this invalid, so no picture is made, yet the user still gets
    // the text as typed.
    formula.copy("\\frac{a}{b}}");
    ASSERT_EQ(copied.count(), 2);
    EXPECT_EQ(copied[1][0].toString(), "\\frac{a}{b}}");
    EXPECT_TRUE(copied[1][2].toByteArray().isEmpty());
}

TEST(CaptureFormula, ExportsAsPictureFileOrClipboardAndReportsWhatFailed)
{
    QTemporaryDir dir;
    CaptureFormula formula{QString()};
    // Left empty at first, which the controller takes as a cancelled dialog; later steps fill in
    // the path to save to.
    QString chosen;
    QStringList offered;
    formula.savePicker
        = [&](QWindow*, const QString& title, const QString& name, const QString& filter, const QString& extension) {
              offered << title << name << filter << extension;
              return chosen;
          };
    QSignalSpy noticed(&formula, &CaptureFormula::noticed);
    QSignalSpy image(&formula, &CaptureFormula::copyImageRequested);

    // Bad LaTeX is refused before the dialog opens, so nobody picks a file name for a picture that
    // cannot be made.
    EXPECT_FALSE(formula.exportPicture("\\frac{a}{b}}", "png", nullptr));
    ASSERT_EQ(noticed.count(), 1);
    EXPECT_EQ(noticed[0][0].toString(), QString::fromUtf8("公式有误，无法生成图片"));
    EXPECT_TRUE(noticed[0][1].toBool());
    EXPECT_TRUE(offered.isEmpty());

    EXPECT_TRUE(formula.exportPicture(sampleLatex, "copy", nullptr));
    ASSERT_EQ(image.count(), 1);
    EXPECT_FALSE(image[0][0].value<QImage>().isNull());
    EXPECT_EQ(noticed[1][0].toString(), QString::fromUtf8("已复制图片"));

    // A cancelled dialog is no error and shows nothing.
    EXPECT_TRUE(formula.exportPicture(sampleLatex, "svg", nullptr));
    EXPECT_EQ(noticed.count(), 2);
    ASSERT_EQ(offered.size(), 4);
    EXPECT_EQ(offered[0], QString::fromUtf8("保存公式"));
    // The suggested name carries eight digits and then six between underscores, followed by the
    // extension that matches the format.
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8("^公式_\\d{8}_\\d{6}\\.svg$")).match(offered[1]).hasMatch())
        << offered[1].toStdString();
    EXPECT_EQ(offered[2], QString::fromUtf8("SVG 矢量图"));
    EXPECT_EQ(offered[3], "svg");

    // Reads the saved file back and checks its content by format, since the notice alone would not
    // show that anything usable was written.
    for (const char* how : {"svg", "png"}) {
        chosen = dir.filePath(QStringLiteral("formula.") + how);
        EXPECT_TRUE(formula.exportPicture(sampleLatex, how, nullptr)) << how;
        EXPECT_EQ(noticed.last()[0].toString(), QString::fromUtf8("已保存")) << how;
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << how;
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(QByteArray(how) == "svg" ? bytes.contains("<svg") : !QImage::fromData(bytes, "PNG").isNull())
            << how;
    }
    // Every dialog adds title, name, filter and extension in that order, so the second entry from
    // the end is the filter of the latest one, here the PNG dialog.
    EXPECT_EQ(offered[offered.size() - 2], QString::fromUtf8("PNG 图片"));

    // The parent folder does not exist, so the file cannot be written; the notice must name the
    // path with the platform's separators and be marked as an error.
    chosen = dir.filePath("missing/formula.png");
    EXPECT_FALSE(formula.exportPicture(sampleLatex, "png", nullptr));
    EXPECT_EQ(noticed.last()[0].toString(), QString::fromUtf8("无法保存到 %1").arg(QDir::toNativeSeparators(chosen)));
    EXPECT_TRUE(noticed.last()[1].toBool());
}

// A formula whose picture would pass the renderer's pixel cap gives no
// picture to copy or save, and its copied text goes without a look.
TEST(CaptureFormula, AFormulaTooLargeForAPictureIsRefusedWithTheErrorNotice)
{
    CaptureFormula formula{QString()};
    bool offered = false;
    formula.savePicker = [&](QWindow*, const QString&, const QString&, const QString&, const QString&) {
        offered = true;
        return QString();
    };
    QSignalSpy noticed(&formula, &CaptureFormula::noticed);
    QSignalSpy image(&formula, &CaptureFormula::copyImageRequested);
    QSignalSpy copied(&formula, &CaptureFormula::copyFormulaRequested);
    QString latex;
    // Each piece carries the length so far as its subscript: x_{0}+ is 6 characters long, so
    // x_{6}+ and then x_{12}+ follow. The closing y gives the last plus its right operand and
    // keeps the formula valid.
    while (latex.size() < 60000)
        latex += QStringLiteral("x_{%1}+").arg(latex.size());
    latex += QLatin1Char('y');
    // Guards the premise: if this formula did fit, the refusals below would prove nothing about
    // size.
    ASSERT_FALSE(formula::fitsImage(formula::render(latex, 30, Qt::black), 3, 15));
    for (const char* how : {"copy", "png"}) {
        EXPECT_FALSE(formula.exportPicture(latex, how, nullptr)) << how;
        EXPECT_EQ(noticed.last()[0].toString(), QString::fromUtf8("公式有误，无法生成图片")) << how;
        EXPECT_TRUE(noticed.last()[1].toBool()) << how;
    }
    EXPECT_EQ(image.count(), 0);
    // The size is checked before the dialog, just as bad LaTeX is.
    EXPECT_FALSE(offered);
    formula.copy(latex);
    ASSERT_EQ(copied.count(), 1);
    EXPECT_EQ(copied[0][0].toString(), latex);
    EXPECT_TRUE(copied[0][2].toByteArray().isEmpty());
}

} // namespace
} // namespace qx::capture

// The application object has to exist before the tests run, since they process events and render
// text. InitGoogleTest() takes its own flags out of the arguments.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
