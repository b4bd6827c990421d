/*
 * Checks how loadEngine picks the recognition files and loads them, and how the engine recovers
 * from a broken reading model. The detection model is loaded by loadEngine, while the reading
 * model may come later, so tests call awaitReader before they look at its fields, or readPicture,
 * which needs it too. Files come from the components folder, a setting shared by the whole process
 * that a test must point back if it changes it. Warnings are caught by a message handler installed
 * for the length of each test.
 */
#include "capture/ocr/engine.h"

#include "capture/ocr/components.h"
#include "capture/ocr/reading_order.h"
#include "capture/ocr/recognition_pass.h"
#include "ocr_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

// At file level because a Qt message handler is a plain function pointer and cannot carry state of
// its own.
QStringList warnings;

// Messages of other types are dropped while this handler is installed.
void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        warnings.append(message);
}

class EngineLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list outlives a test, so what an earlier one left must go before the handler is set.
        warnings.clear();
        previous = qInstallMessageHandler(keepWarnings);
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    // An own reading model from the stand-ins, with an optional dictionary.
    void installOwnModel(const QString& model, const QByteArray* dictionary)
    {
        const QString own = folder.addComponent(ownReaderComponentId, "mine");
        // QFile::copy does not overwrite, so a test that installs a second model has to remove the
        // first one.
        ASSERT_TRUE(QFile::copy(test::standInModel(model), own + "/model.onnx"));
        // A null pointer means no dictionary file at all, which is a different case from an empty
        // one.
        if (dictionary) {
            QFile file(own + "/dictionary.txt");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*dictionary);
        }
    }

    test::ComponentsFolder folder;
    QtMessageHandler previous = nullptr;
};

TEST_F(EngineLoad, MissingFilesAreReported)
{
    // The temporary folder is deleted at the end of this statement, so the path names a folder
    // that is no longer there.
    setComponentsDir(QTemporaryDir().path());
    QString error;
    EXPECT_EQ(loadEngine(QString(), 1, &error), nullptr);
    EXPECT_EQ(error, "the text recognition files are missing");
    EXPECT_FALSE(available(QString()));
}

// On one thread the reading model loads when it is first needed, on more
// beside the detection model.
TEST_F(EngineLoad, TinyModelWhenNothingElseIsInstalled)
{
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        QString error;
        std::unique_ptr<Engine> engine = loadEngine(QString(), threads, &error);
        ASSERT_NE(engine, nullptr) << error.toStdString();
        // Brings in the reading model on one thread and on two. The reader's names and the
        // characters are checked only after it.
        engine->awaitReader();
        EXPECT_TRUE(available(QString()));
        EXPECT_FALSE(engine->ownModel);
        EXPECT_FALSE(engine->largerModel);
        EXPECT_EQ(engine->detectorInput, "x");
        EXPECT_EQ(engine->detectorOutput, "sigmoid_0.tmp_0");
        EXPECT_EQ(engine->readerInput, "x");
        EXPECT_EQ(engine->readerOutput, "softmax_11.tmp_0");
        // The key list, between the blank and the space.
        EXPECT_EQ(engine->characters.size(), 6625);
        // With the blank first and the space last, 6623 of the 6625 entries come from the key
        // list.
        EXPECT_EQ(engine->characters.first(), "");
        EXPECT_EQ(engine->characters.last(), " ");
        EXPECT_TRUE(warnings.isEmpty());
    }
}

// Recognition stays on the device: the runtime keeps no usage reports and no
// device identifier in the home folder.
TEST_F(EngineLoad, TheRuntimeKeepsNothingOfItsOwnInTheHomeFolder)
{
    QTemporaryDir home;
    // The environment belongs to the whole process, so the old values are kept and put back after
    // the engine is gone.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + "/.cache"));
    QString error;
    std::unique_ptr<Engine> engine = loadEngine(QString(), 1, &error);
    ASSERT_NE(engine, nullptr) << error.toStdString();
    // Released before the folder is listed, so that a file written on the way out would be seen
    // too.
    engine.reset();
    qputenv("HOME", oldHome);
    qputenv("XDG_CACHE_HOME", oldCache);
    // Hidden entries are asked for, since a folder such as .cache would otherwise not be listed.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(EngineLoad, OwnModelReadsItsDictionaryWithAnyLineEnds)
{
    // Both dictionaries hold the same entries and differ in their line ends alone. The empty line
    // between b and c stays an entry, because dropping it would shift c to another position. The
    // blank in front and the space at the end are added by the loader.
    for (const QByteArray& dictionary : {QByteArray("a\r\nb\r\n\r\nc\r\n"), QByteArray("a\nb\n\nc\n")}) {
        installOwnModel("reader_plain.onnx", &dictionary);
        std::unique_ptr<Engine> engine = loadEngine(QString(), 1, nullptr);
        ASSERT_NE(engine, nullptr);
        engine->awaitReader();
        EXPECT_TRUE(engine->ownModel);
        EXPECT_EQ(engine->characters, (QStringList{"", "a", "b", "", "c", " "}));
        // Makes room for the next round, whose copy would fail on an existing model.
        QFile::remove(folder.path() + "/ocr-own-rec/model.onnx");
        QFile::remove(folder.path() + "/ocr-own-rec/dictionary.txt");
    }
}

TEST_F(EngineLoad, OwnModelWithoutCharactersFallsBackWithAWarning)
{
    // Neither the model nor a dictionary supplies characters here, so the engine takes the tiny
    // model with its 6625 entries and gives one warning that names the reason.
    installOwnModel("reader_plain.onnx", nullptr);
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        // The second round must see its own warning, not that of the first as well.
        warnings.clear();
        std::unique_ptr<Engine> engine = loadEngine(QString(), threads, nullptr);
        ASSERT_NE(engine, nullptr);
        engine->awaitReader();
        EXPECT_FALSE(engine->ownModel);
        EXPECT_EQ(engine->characters.size(), 6625);
        EXPECT_EQ(warnings,
            QStringList{
                "Text recognition: the user's own reading model did not load: no characters in the reading model"});
    }
}

// A reading model that fails to load fails the read that needed it, and the
// next read loads it again: on one thread when a line is first read, on more
// beside the detection model.
TEST_F(EngineLoad, ReadingModelThatFailedToLoadIsLoadedAgainOnTheNextRead)
{
    // Loaded first from the complete component, so a runtime that does not load stops the test
    // here and is not mistaken for the broken model.
    ASSERT_TRUE(OrtRuntime::load(test::runtimeComponent()));
    const QImage picture = test::drawText(QSize(600, 80), {{"Quillet 2026", QRect(20, 15, 560, 50)}});
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        // A runtime component of its own, whose tiny reading model is broken.
        QTemporaryDir components;
        const QString runtime = components.path() + "/" + runtimeComponentId;
        ASSERT_TRUE(QDir().mkpath(runtime + "/ocr"));
        ASSERT_TRUE(QFile::copy(test::runtimeComponent() + "/.ready", runtime + "/.ready"));
        const QString library = QFileInfo(runtimeLibraryFile(test::runtimeComponent())).fileName();
        ASSERT_TRUE(QFile::link(test::runtimeComponent() + "/" + library, runtime + "/" + library));
        // The detection model is a good one, which leaves the reading model as the only broken
        // part.
        ASSERT_TRUE(QFile::link(
            modelFile(test::runtimeComponent(), detectionModelName), modelFile(runtime, detectionModelName)));
        const QString reader = modelFile(runtime, tinyReadingModelName);
        QFile broken(reader);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // Not empty on purpose: an empty file would leave the component out, whereas this one is
        // found and fails when it is loaded.
        broken.write("not a model");
        broken.close();
        setComponentsDir(components.path());

        QString error;
        std::unique_ptr<Engine> engine = loadEngine(QString(), threads, &error);
        // The engine is returned in both rounds, even on two threads, where the reading model
        // loads early. The failure comes out in readPicture.
        ASSERT_NE(engine, nullptr) << error.toStdString();
        QList<Line> lines;
        EXPECT_FALSE(readPicture(*engine, picture, lines, false, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(lines.isEmpty());

        // The good model takes the same path and the same engine reads again, so recovery needs no
        // second loadEngine.
        ASSERT_TRUE(QFile::remove(reader));
        ASSERT_TRUE(QFile::link(modelFile(test::runtimeComponent(), tinyReadingModelName), reader));
        error.clear();
        ASSERT_TRUE(readPicture(*engine, picture, lines, false, &error)) << error.toStdString();
        EXPECT_EQ(lineTexts(lines), QStringList{"Quillet 2026"});
        // The engine goes and the setting returns to the fixture's folder before this round's
        // temporary folder is deleted.
        engine.reset();
        setComponentsDir(folder.path());
    }
}

TEST_F(EngineLoad, CharacterListKeepsInnerEmptyEntries)
{
    // One line end at the close of the text is dropped and no more: "b\n\n" gives "b" and an empty
    // entry.
    EXPECT_EQ(splitCharacterList("a\n\nb\n\n"), (QStringList{"a", "", "b", ""}));
    EXPECT_EQ(splitCharacterList("a\nb"), (QStringList{"a", "b"}));
}

} // namespace
} // namespace qx::capture::ocr
