/*
 * Runs one reading from picture to normalised LaTeX, loading the model when none is held and
 * keeping it for the next call. Failures are logged with their technical cause, while the Reading
 * carries a translated text for the user; a cancelled reading carries neither text nor error.
 */
#include "capture/formula/formula_reader.h"

#include "capture/formula/normalizer.h"
#include "capture/ocr/components.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <thread>

namespace qx::capture::formula {

namespace {

// Gives tr the translation context of CaptureFormula, so these strings are looked up among that
// class's translations.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(qx::capture::CaptureFormula)
};

} // namespace

FormulaReader::FormulaReader(QString appDir, int threads)
    : appDir_(std::move(appDir))
    , threads_(threads)
{
}

int FormulaReader::defaultThreadCount()
{
    // hardware_concurrency may return 0 when the count is unknown, which the clamp turns into 1; 6
    // gives 3 and 16 gives 4.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 4);
}

Reading FormulaReader::read(const QImage& picture, const std::atomic_bool& cancel)
{
    QElapsedTimer timer;
    timer.start();
    qint64 loadMs = 0;
    Reading reading;
    if (!model_) {
        QString error;
        model_ = loadModel(ocr::recognitionFilesDir(appDir_), ocr::formulaComponentDir(), threads_, &error);
        loadMs = timer.elapsed();
        if (!model_) {
            qWarning().noquote() << "Screen capture: the formula model did not load:" << error;
            reading.error
                = Text::tr("公式识别模型无法加载，请在 Quillet 设置 › 剪贴板 › 公式识别模型中移除后重新下载。");
            return reading;
        }
    }

    QString error;
    const std::optional<Result> result = decode(*model_, picture, cancel, &error);
    if (!result) {
        // Must match the text decode sets on a cancel, or a replaced job would show the user an
        // error.
        if (error == QLatin1String("cancelled")) {
            reading.cancelled = true;
            return reading;
        }
        qWarning().noquote() << "Screen capture: the formula was not read:" << error;
        reading.error = Text::tr("识别没有完成，请再试一次。");
        return reading;
    }
    // The first time includes the loading time given in brackets.
    qInfo().noquote() << QStringLiteral("Screen capture: formula read in %1 ms (loading %2 ms), %3x%4, score %5%6")
                             .arg(timer.elapsed())
                             .arg(loadMs)
                             .arg(picture.width())
                             .arg(picture.height())
                             .arg(result->score, 0, 'f', 3)
                             .arg(result->cutShort ? QStringLiteral(", cut short") : QString());
    reading.latex = latex::normalizedText(result->latex);
    reading.unsure = result->cutShort || result->score < 0.9;
    return reading;
}

} // namespace qx::capture::formula
