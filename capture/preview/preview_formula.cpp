/*
 * Works the formula panel off screen through its states and checks its texts, copies and pictures.
 * The state of the model comes from a JSON object that the checks edit, so a download can be shown
 * at any stage without taking place. A picture of a known formula is handed over first; the
 * missing, downloading and failed states follow, and then either real reading or, without a model,
 * copying alone. Copies arrive through a signal in a shared record that is cleared before each
 * one. A failed step clears one flag, yet the later steps still run.
 */
#include "capture/preview/preview_formula.h"

#include "capture/formula/capture_formula.h"
#include "capture/formula/formula_renderer.h"
#include "capture/ocr/components.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_window.h"
#include "capture/shell/module_component.h"
#include "capture/uikit/quillet_module.h"
#include "capture/uikit/window_frame.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cmath>
#include <memory>

namespace qx::captureplugin::preview {

namespace {

using capture::CaptureFormula;

// Holds a fraction and a root, the two commands that withModel looks for in what was read.
const QString sampleLatex = QStringLiteral("x=\\frac{-b\\pm\\sqrt{b^{2}-4ac}}{2a}");
// One closing brace too many, so it cannot be typeset.
const QString brokenLatex = QStringLiteral("\\frac{a}{b}}");

bool fuzzyEqual(double a, double b)
{
    // The tolerance is relative to the smaller value: about 4e-13 at 0.42. Zero equals nothing but
    // zero.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

QString okOrFail(bool ok)
{
    return ok ? QStringLiteral("ok") : QStringLiteral("FAIL");
}

// What the controller last handed to the clipboard.
struct Copied {
    QString text;
    QString format;
    QImage look;

    // Clearing the text is what lets waitCopied notice the next copy. The format may stay, since a
    // new copy overwrites it.
    void reset()
    {
        text.clear();
        look = QImage();
    }
    // Wider than high, at least 45 pixels high, on white.
    bool lookDrawn() const
    {
        // The null test comes first, as pixel() needs a valid position.
        return !look.isNull() && look.width() > look.height() && look.height() >= 45
            && look.pixel(0, 0) == qRgb(255, 255, 255);
    }
};

// Keeps references to the formula, the copy record and the model state, so all of them must
// outlive it. Changing state_ changes what the model tool answers the next time it is asked.
class FormulaCheck {
public:
    FormulaCheck(CaptureFormula& formula, QQuickWindow* window, QDir output, Copied& copied, QJsonObject& state)
        : formula_(formula)
        , window_(window)
        , output_(std::move(output))
        , copied_(copied)
        , state_(state)
    {
    }

    // The steps can only turn this false; the caller sets the starting value.
    bool passed = true;

    void modelStates();
    void withModel();
    void withoutModel();

private:
    void reportOk(const QString& label, bool ok)
    {
        log(QStringLiteral("%1: %2").arg(label, okOrFail(ok)));
        passed = passed && ok;
    }
    void shot(const QString& name)
    {
        settle(window_, 4);
        // The call stands before the "&&" so that the picture is saved even after an earlier
        // failure.
        passed = saveShot(window_, output_.filePath(QStringLiteral("formula-%1.png").arg(name))) && passed;
    }
    void waitIdle()
    {
        // One timer covers both waits, so together they take about 30 seconds at most. Running out
        // of time is no failure here; the conditions tested afterwards decide.
        QElapsedTimer timer;
        timer.start();
        while (formula_.busy() && timer.elapsed() < 30000)
            pump(50);
        // The drawing and copies are typeset on threads of their own.
        const QQuickItem* drawing = findChild("formulaDrawing");
        while (drawing && drawing->property("typesetting").toBool() && timer.elapsed() < 30000)
            pump(50);
        settle(window_, 4);
    }
    void waitCopied()
    {
        QElapsedTimer timer;
        timer.start();
        // Works only after copied_.reset(): a text left from the previous copy would end the wait
        // at once.
        while (copied_.text.isEmpty() && timer.elapsed() < 30000)
            pump(50);
    }
    QQuickItem* findChild(const char* name) const { return findWindowItem(window_, name); }
    void saveLook()
    {
        passed = savePicture(copied_.look, output_.filePath(QStringLiteral("formula-look.png")), "PNG") && passed;
    }

    CaptureFormula& formula_;
    QQuickWindow* window_;
    const QDir output_;
    Copied& copied_;
    QJsonObject& state_;
};

void FormulaCheck::modelStates()
{
    // The state still has "installed" false, which the panel must show as a missing model with the
    // size from the state.
    reportOk(QStringLiteral("missing"),
        formula_.model() == u"missing" && formula_.modelSize() == u"115 MB" && !formula_.busy());
    shot(QStringLiteral("missing"));

    // The state is changed before the call, because the tool answers from it as soon as it is
    // asked.
    state_[QStringLiteral("busy")] = true;
    state_[QStringLiteral("progress")] = 0.42;
    formula_.downloadModel();
    reportOk(
        QStringLiteral("downloading"), formula_.model() == u"downloading" && fuzzyEqual(formula_.progress(), 0.42));
    shot(QStringLiteral("downloading"));

    // The wording is free; the check is that it reaches modelStatus() unchanged.
    const QString status = QStringLiteral("下载没有完成，请检查网络后重试，或从本地安装模型文件。");
    state_[QStringLiteral("busy")] = false;
    state_[QStringLiteral("status")] = status;
    formula_.cancelDownload();
    reportOk(QStringLiteral("failed"), formula_.model() == u"missing" && formula_.modelStatus() == status);
    shot(QStringLiteral("failed"));
}

void FormulaCheck::withModel()
{
    state_[QStringLiteral("installed")] = true;
    state_[QStringLiteral("status")] = QString();
    // No picture is passed: the reading that starts is of the sample handed over in runFormula
    // before the model states.
    formula_.retryAfterInstall();
    reportOk(QStringLiteral("reading starts"), formula_.busy() && formula_.model() == u"ready");
    shot(QStringLiteral("reading"));

    waitIdle();
    QQuickItem* source = findChild("formulaSource");
    QQuickItem* drawing = findChild("formulaDrawing");
    QQuickItem* copyButton = findChild("formulaCopy");
    const QString read = formula_.latex();
    // The reading must show in the source field and be drawn without an error. It is not compared
    // with the sample letter by letter; a fraction and a root are enough. An item that was not
    // found fails the check.
    const bool readOk = formula_.model() == u"ready" && !formula_.busy() && formula_.message().isEmpty() && source
        && source->property("text").toString() == read && drawing && drawing->property("error").toString().isEmpty()
        && read.contains(QLatin1String("\\frac")) && read.contains(QLatin1String("\\sqrt"));
    log(QStringLiteral("read: %1 (unsure %2) -> %3")
            .arg(read, formula_.unsure() ? QStringLiteral("yes") : QStringLiteral("no"), okOrFail(readOk)));
    if (readOk)
        shot(QStringLiteral("ready"));
    else
        passed = false;

    // Format and the start its text must have. The empty start for "latex" means that the copy
    // must equal the reading exactly. "word" stands last because the picture taken after the loop
    // shows that format.
    const std::pair<const char*, QString> copies[] = {{"markdown", QStringLiteral("$$\n")},
        {"typst", QStringLiteral("$ ")}, {"latex", QString()}, {"word", QStringLiteral("<math")}};
    for (const auto& [format, start] : copies) {
        formula_.setFormat(QLatin1String(format));
        copied_.reset();
        // Clicking the button instead of calling copy() also tests how the panel is wired to the
        // formula.
        if (copyButton)
            QMetaObject::invokeMethod(copyButton, "clicked");
        waitCopied();
        const bool ok = !copied_.text.isEmpty()
            && (start.isEmpty() ? copied_.text == read : copied_.text.startsWith(start))
            && copied_.format == QLatin1String(format) && copied_.lookDrawn();
        log(QStringLiteral("copy %1: %2, drawn %3x%4 -> %5")
                .arg(QLatin1String(format), copied_.text.left(80).replace(QLatin1Char('\n'), QLatin1Char(' ')))
                .arg(copied_.look.width())
                .arg(copied_.look.height())
                .arg(okOrFail(ok)));
        passed = passed && ok;
        if (QLatin1String(format) == QLatin1String("latex"))
            saveLook();
    }
    shot(QStringLiteral("word"));

    // Typing into the source field makes the panel draw again, and waitIdle waits for that
    // typesetting.
    if (source)
        source->setProperty("text", brokenLatex);
    waitIdle();
    QQuickItem* exportButton = findChild("formulaExport");
    const QString drawingError = drawing ? drawing->property("error").toString() : QStringLiteral("no drawing");
    // A formula that cannot be drawn must name its error and leave nothing to export.
    const bool brokenOk
        = drawing && !drawingError.isEmpty() && exportButton && !exportButton->property("enabled").toBool();
    log(QStringLiteral("broken: %1 -> %2").arg(drawingError, okOrFail(brokenOk)));
    if (brokenOk)
        shot(QStringLiteral("broken"));
    else
        passed = false;

    // A plain white picture holds no formula, so the reading must end in a message with copying
    // disabled.
    QImage blank(240, 60, QImage::Format_RGB32);
    blank.fill(Qt::white);
    formula_.read(blank);
    waitIdle();
    const bool noneOk = !formula_.message().isEmpty() && (!copyButton || !copyButton->property("enabled").toBool());
    log(QStringLiteral("none: %1 -> %2").arg(formula_.message(), okOrFail(noneOk)));
    if (noneOk)
        shot(QStringLiteral("none"));
    else
        passed = false;
    formula_.setFormat(QStringLiteral("latex"));
}

// Covers what works without a model: copying in the four formats. It calls copy() with known text,
// since there is no reading for the panel's button to copy.
void FormulaCheck::withoutModel()
{
    log(QStringLiteral("no model under --components with ONNX Runtime in --ocr-dir: the reading is not checked"));
    const std::pair<const char*, QString> copies[] = {{"latex", sampleLatex}, {"markdown", QStringLiteral("$$\n")},
        {"typst", QStringLiteral("$ ")}, {"word", QStringLiteral("<math")}};
    for (const auto& [format, start] : copies) {
        formula_.setFormat(QLatin1String(format));
        copied_.reset();
        formula_.copy(sampleLatex);
        waitCopied();
        const bool ok
            = copied_.lookDrawn() && copied_.format == QLatin1String(format) && copied_.text.startsWith(start);
        reportOk(QStringLiteral("copy %1, drawn %2x%3")
                     .arg(QLatin1String(format))
                     .arg(copied_.look.width())
                     .arg(copied_.look.height()),
            ok);
        if (QLatin1String(format) == QLatin1String("latex"))
            saveLook();
    }
    formula_.setFormat(QStringLiteral("latex"));
    copied_.reset();
    formula_.copy(brokenLatex);
    waitCopied();
    // The text is still copied as typed, but without a picture.
    reportOk(
        QStringLiteral("copy what cannot be drawn: no picture"), copied_.text == brokenLatex && copied_.look.isNull());
}

} // namespace

int runFormula(const QStringList& arguments)
{
    const QDir output(valueAfter(arguments, QStringLiteral("--preview-formula")));
    QTranslator translator;
    loadLanguage(arguments, translator);
    // While modelStates runs, components are looked for under the output folder; the folder from
    // "--components" takes over only afterwards.
    capture::ocr::setComponentsDir(output.filePath(QStringLiteral("components")));

    const QString appDir = valueAfter(arguments, QStringLiteral("--app-dir"));
    // The order is "--ocr-dir", then "--app-dir", then QX_APP_DIR.
    const QString recognitionDir = valueAfter(
        arguments, QStringLiteral("--ocr-dir"), appDir.isEmpty() ? qEnvironmentVariable("QX_APP_DIR") : appDir);
    // The tool and the signal handler below hold references to state and copied, so both are
    // declared before the formula and destroyed after it.
    QJsonObject state{{QStringLiteral("installed"), false}, {QStringLiteral("busy"), false},
        {QStringLiteral("progress"), 0.0}, {QStringLiteral("status"), QString()},
        {QStringLiteral("size"), QStringLiteral("115 MB")}};
    Copied copied;
    CaptureFormula formula(recognitionDir);

    // Answers at once from the state, whatever is asked, so no download is started by this tool.
    formula.modelTool = [&state](const QString&, const CaptureFormula::ModelReply& answer) { answer(state, {}); };
    QObject::connect(&formula, &CaptureFormula::copyFormulaRequested,
        [&copied](const QString& text, const QString& format, const QByteArray& look) {
            copied.text = text;
            copied.format = format;
            // Empty bytes give a null image, which is how a copy without a picture is recognised.
            copied.look = QImage::fromData(look, "PNG");
        });
    auto frame = std::make_unique<WindowFrame>(false);

    QQmlApplicationEngine engine;
    uikit::prepareEngine(engine);
    if (!appDir.isEmpty())
        engine.addImportPath(QDir(appDir).filePath(QStringLiteral("qml")));
    const auto component = moduleComponent(engine, QStringLiteral("FormulaPanel"));
    QObject* made = component->isReady()
        ? component->createWithInitialProperties({{QStringLiteral("formula"), QVariant::fromValue(&formula)},
            {QStringLiteral("frame"), QVariant::fromValue(frame.get())}})
        : nullptr;
    // Null when the component failed to load or its root is no window. Both cases end with exit
    // code 3, and deleting a null pointer is harmless.
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        log(component->errorString());
        delete made;
        return 3;
    }
    frame->attach(window);
    showOffScreen(window);

    const QImage sample
        = capture::formula::toImage(capture::formula::render(sampleLatex, 22, Qt::black), 1, 10, Qt::white);
    FormulaCheck check(formula, window, output, copied, state);
    // A sample that could not be rendered fails the run, though the checks still go on.
    check.passed = !sample.isNull();
    formula.read(sample);

    check.modelStates();
    const QString components = valueAfter(arguments, QStringLiteral("--components"));
    if (!components.isEmpty())
        capture::ocr::setComponentsDir(components);
    // Asked after the components folder may have changed, so a model found there leads to the real
    // reading.
    if (formula.modelAvailable())
        check.withModel();
    else
        check.withoutModel();
    return finish(window, check.passed);
}

} // namespace qx::captureplugin::preview
