#include "capture/ocr/components.h"
#include "capture/ocr/model_form.h"
#include "capture/ocr/prepared_model.h"
#include "ocr_fixture.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>

namespace qx::capture::ocr {
namespace {

// What the preparing tool says this processor takes: the target the optimized
// files record and whether the runtime's 8-bit products are exact here. Under
// an emulator (QX_TEST_EMULATOR, the command that runs a program on the
// emulated processor) the tool runs on the same processor as this test.
QString toolAnswer(const QString& runtimeFolder)
{
    // Through the shell: qemu-user cannot make the process QProcess asks for.
    QStringList command = qEnvironmentVariable("QX_TEST_EMULATOR").split(u' ', Qt::SkipEmptyParts);
    command << qEnvironmentVariable("QUILLET_BIN_DIR") + "/ocr_prepare_model"
            << "--target" << runtimeFolder;
    for (QString& word : command)
        word = '\'' + word.replace('\'', "'\\''") + '\'';
    FILE* tool = popen(QFile::encodeName(command.join(u' ')).constData(), "r");
    if (!tool)
        return QStringLiteral("not started");
    QByteArray answer;
    char buffer[256];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, tool)) > 0;)
        answer.append(buffer, qsizetype(n));
    const int status = pclose(tool);
    return status == 0 ? QString::fromUtf8(answer) : QStringLiteral("failed with status %1").arg(status);
}

QString expectedAnswer()
{
    return optimizationTarget() + "\n8-bit products " + (hasVnni() ? "exact" : "inexact") + '\n';
}

// The tool answers by the rule the engine picks the reading model's form by,
// on this processor (natively, and on an emulated one where QX_TEST_EMULATOR
// says so): the layout decides by the same rule as the engine.
TEST(RecognitionFiles, ThePreparingToolAnswersForThisProcessorAsTheEngineDecides)
{
    ASSERT_TRUE(OrtRuntime::load(test::runtimeComponent()));
    EXPECT_EQ(toolAnswer(test::runtimeComponent()), expectedAnswer());
}

// The recognition files laid out by the build, beside the programs and in the
// tests' component: whole, recorded for this processor, and each model loads
// from its optimized file; the 8-bit reading model from its optimized file
// where the processor's 8-bit products are exact, its prepared one elsewhere.
TEST(RecognitionFiles, TheBuildLaysThemOutForThisProcessor)
{
    const QString folders[] = {qEnvironmentVariable("QUILLET_BIN_DIR"), test::runtimeComponent()};
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        ASSERT_FALSE(folder.isEmpty());
        ASSERT_TRUE(OrtRuntime::load(folder));
        QFile record(folder + "/ocr/optimized_for");
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(record.readAll()), expectedAnswer());

        const QString reader = modelFile(folder, QString::fromLatin1(tinyReadingModelName));
        EXPECT_TRUE(QFile::exists(eightBitModelFile(reader)));
        EXPECT_EQ(QFile::exists(eightBitOptimizedModelFile(reader)), hasVnni());

        const OrtPtr<OrtEnv> env = setupEnvironment(1);
        const OrtPtr<OrtSessionOptions> options = sessionOptions();
        const struct {
            const char* model;
            ModelForm form;
            ModelFile file;
        } cases[] = {
            {detectionModelName, ModelForm::Float, ModelFile::Optimized},
            {tinyReadingModelName, ModelForm::Float, ModelFile::Optimized},
            {tinyReadingModelName, ModelForm::EightBit, hasVnni() ? ModelFile::Optimized : ModelFile::Prepared},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.model << ' ' << modelFormName(c.form).toStdString());
            const QString model = modelFile(folder, QString::fromLatin1(c.model));
            ModelSource source;
            const ModelSession session = createModelSession(env.get(), model, options.get(), &source, c.form);
            ASSERT_TRUE(session);
            EXPECT_EQ(source.form, c.form);
            EXPECT_EQ(source.file, c.file);
        }
    }
}

} // namespace
} // namespace qx::capture::ocr
