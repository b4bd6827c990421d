#include "capture/formula/formula_reader.h"
#include "capture/formula/normalizer.h"
#include "capture/ocr/components.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qx::capture::formula {
namespace {

QStringList logged;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    logged << text;
}

// A components folder with the recognition runtime and, when given, one
// stand-in formula model as the installed formula component.
class ReaderFixture : public ::testing::Test {
protected:
    void install(const char* model)
    {
        const QString fixture = qEnvironmentVariable("QX_TEST_OCR_FIXTURE") + "/components/";
        ASSERT_TRUE(QFile::link(fixture + ocr::runtimeComponentId, dir.filePath(ocr::runtimeComponentId)));
        if (model) {
            const QString source = qEnvironmentVariable("QX_TEST_FORMULA_MODELS") + "/" + model;
            ASSERT_TRUE(QFile::link(source, dir.filePath(ocr::formulaComponentId)));
        }
        ocr::setComponentsDir(dir.path());
        logged.clear();
        previous = qInstallMessageHandler(keepMessage);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        ocr::setComponentsDir(QString());
    }

    static QImage picture()
    {
        QImage image(120, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).fillRect(20, 10, 70, 18, Qt::black);
        return image;
    }

    QTemporaryDir dir;
    QtMessageHandler previous = nullptr;
    std::atomic_bool cancel{false};
};

TEST_F(ReaderFixture, ReadsLogsAndKeepsTheModel)
{
    install("plain");
    FormulaReader reader(QString(), 1);
    const Reading first = reader.read(picture(), cancel);
    EXPECT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    EXPECT_EQ(first.latex, latex::normalizedText(QString::fromUtf8("x =+\u03b11")));
    EXPECT_TRUE(first.unsure); // the stand-in's score is about 0.55
    EXPECT_TRUE(reader.isLoaded());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(R"(^Screen capture: formula read in \d+ ms \(loading \d+ ms\), 120x40, score 0\.5\d\d$)")
            .match(logged[0])
            .hasMatch())
        << logged[0].toStdString();

    reader.read(picture(), cancel);
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[1].contains("(loading 0 ms)")) << logged[1].toStdString();

    cancel = true;
    const Reading stale = reader.read(picture(), cancel);
    EXPECT_TRUE(stale.cancelled);
    EXPECT_TRUE(stale.error.isEmpty());
    EXPECT_EQ(logged.size(), 2);

    // Freed blocks stay in the heap while the model is loaded, and no longer.
    EXPECT_TRUE(ocr::RetainedHeap::held());
    reader.release();
    EXPECT_FALSE(ocr::RetainedHeap::held());
}

TEST_F(ReaderFixture, ACutShortReadingIsUnsure)
{
    install("repeat24");
    FormulaReader reader(QString(), 1);
    const Reading reading = reader.read(picture(), cancel);
    EXPECT_EQ(reading.latex, "x");
    EXPECT_TRUE(reading.unsure);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].endsWith(", cut short")) << logged[0].toStdString();
}

TEST_F(ReaderFixture, FailuresGiveTheUsersTextsAndLogTheCause)
{
    install(nullptr);
    FormulaReader missing(QString(), 1);
    Reading reading = missing.read(picture(), cancel);
    EXPECT_EQ(reading.error,
        QString::fromUtf8("公式识别模型无法加载，请在 Quillet 设置 › 剪贴板 › 公式识别模型中移除后重新下载。"));
    EXPECT_FALSE(missing.isLoaded());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], "Screen capture: the formula model did not load: the formula model is missing");

    ASSERT_TRUE(
        QFile::link(qEnvironmentVariable("QX_TEST_FORMULA_MODELS") + "/rank2", dir.filePath(ocr::formulaComponentId)));
    reading = missing.read(picture(), cancel); // the next job loads again
    EXPECT_TRUE(missing.isLoaded());
    EXPECT_EQ(reading.error, QString::fromUtf8("识别没有完成，请再试一次。"));
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(
        logged[1], "Screen capture: the formula was not read: the decoder's logits are not floats shaped 1 x n x V");
}

} // namespace
} // namespace qx::capture::formula
