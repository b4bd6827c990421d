/*
 * Runs the text models through the real ONNX Runtime and compares their raw outputs, then checks
 * which file on disk a session is made from. The first tests load a model with createModelSession,
 * which picks a file and reports its choice in a ModelSource, and load the plain and prepared
 * files directly with createSession, so that the same picture goes through each. The later tests
 * work on copies in a temporary folder, spoil one thing at a time and expect the choice to fall
 * from the optimized file to the prepared one and then to the model itself. The runtime has to be
 * loaded before anything else here works.
 */
#include "capture/ocr/prepared_model.h"

#include "capture/ocr/components.h"
#include "capture/ocr/line_reading.h"
#include "ocr_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace qx::capture::ocr {
namespace {

QString fixtureModel(const char* name)
{
    return modelFile(test::runtimeComponent(), QString::fromLatin1(name));
}

class PreparedModel : public ::testing::Test {
protected:
    // The order matters: the environment and the options are made through the runtime's function
    // table, which is there only once load has succeeded. A failed ASSERT here makes GoogleTest
    // skip the test body, so no test runs with a null env.
    void SetUp() override
    {
        ASSERT_TRUE(OrtRuntime::load(test::runtimeComponent()));
        env = setupEnvironment(1);
        options = sessionOptions();
    }

    // Runs a model file on a picture scaled to width × height; its first output.
    std::vector<float> run(OrtSession* session, const QImage& picture, int width, int height)
    {
        // Three colour planes of width × height floats, so a line at 512 × 48 takes 73,728 of
        // them. The vector lives until the end of the method and so outlasts the input value built
        // over it and the run.
        std::vector<float> tensor(size_t(3) * width * height);
        fillLineTensor(fitPicture(picture, width, height), tensor.data(), width);
        OrtPtr<OrtMemoryInfo> memory;
        // The C interface hands the new object back through a plain pointer; memory takes it over
        // right after the check, so it is released on every way out of the method.
        OrtMemoryInfo* raw = nullptr;
        check(ort().CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &raw));
        memory.reset(raw);
        // The shape names the height before the width, the reverse of this method's parameters.
        // Swapped, the element count would still fit and the model would get a scrambled picture
        // without an error.
        OrtPtr<OrtValue> input = floatTensor(memory.get(), tensor, {1, 3, height, width});
        std::vector<OrtPtr<OrtValue>> outputs = runSession(session, "x", input.get(), {outputName(session, 0)});
        // The element count is the product of the dimensions: a shape of 1 × 40 × 6625 gives
        // 265,000 floats.
        size_t count = 1;
        for (int64_t d : tensorShape(outputs[0].get()))
            count *= size_t(d);
        const float* data = tensorData(outputs[0].get());
        // The floats are copied out because the output values own them and are released when
        // outputs goes out of scope.
        return std::vector<float>(data, data + count);
    }

    OrtPtr<OrtEnv> env;
    OrtPtr<OrtSessionOptions> options;
};

// Walks the length of a, so b must have at least as many elements. Two empty vectors give 0, which
// would pass any tolerance; the tests therefore also check sizes or that the output holds
// something.
float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

// The install step prepares and optimizes both models and makes the reading
// model's 8-bit form; detection, which runs in float only, has none. The
// prepared graphs compute what the models do: the same text map and the same
// classes at every step. The optimized files compute exactly what the
// prepared ones do once the runtime has optimized them on loading. The 8-bit
// reading model (optimized where the processor has 8-bit dot products,
// elsewhere computed exactly in float) reads the same characters.
TEST_F(PreparedModel, PreparedModelsGiveTheModelsOutputs)
{
    // Drawn at the 640 × 160 that the detector is run at below. One line is Latin with digits and
    // the other Chinese, so the reading model is tried on both kinds of script.
    const QImage page = test::drawText(QSize(640, 160),
        {{"Invoice 4711 total 1234.56 EUR", QRect(10, 10, 620, 60)}, {"截图以后可以复制文字", QRect(10, 90, 620, 60)}});
    const ModelFile eightBitFile = hasVnni() ? ModelFile::Optimized : ModelFile::Prepared;
    ModelSource source;
    const ModelSession detector
        = createModelSession(env.get(), fixtureModel(detectionModelName), options.get(), &source);
    EXPECT_EQ(source.file, ModelFile::Optimized);
    EXPECT_EQ(source.form, ModelForm::Float);
    EXPECT_NE(detector.bytes, nullptr);
    EXPECT_FALSE(QFileInfo::exists(eightBitModelFile(fixtureModel(detectionModelName))));
    EXPECT_FALSE(QFileInfo::exists(eightBitOptimizedModelFile(fixtureModel(detectionModelName))));
    // Asking for the 8-bit form of a model that has none is no error: the session is still made,
    // and source tells that the float form was taken.
    const ModelSession askedEightBit
        = createModelSession(env.get(), fixtureModel(detectionModelName), options.get(), &source, ModelForm::EightBit);
    EXPECT_TRUE(askedEightBit);
    EXPECT_EQ(source.file, ModelFile::Optimized);
    EXPECT_EQ(source.form, ModelForm::Float);
    // createSession takes the very file it is given, without the choice createModelSession makes,
    // so these two sessions are sure to come from the prepared file and from the model.
    const OrtPtr<OrtSession> preparedDetector
        = createSession(env.get(), preparedModelFile(fixtureModel(detectionModelName)), options.get());
    const OrtPtr<OrtSession> plainDetector = createSession(env.get(), fixtureModel(detectionModelName), options.get());
    const std::vector<float> map = run(detector.get(), page, 640, 160);
    const std::vector<float> plainMap = run(plainDetector.get(), page, 640, 160);
    const std::vector<float> preparedMap = run(preparedDetector.get(), page, 640, 160);
    ASSERT_EQ(map.size(), plainMap.size());
    // Folding steps together may round differently, hence a tolerance against the model. The
    // optimized file holds the same graph as the prepared one, so there each float has to be
    // equal.
    EXPECT_LT(largestDifference(preparedMap, plainMap), 1e-3f);
    EXPECT_EQ(map, preparedMap);
    // Text where the model finds it.
    EXPECT_GT(std::count_if(plainMap.begin(), plainMap.end(), [](float p) { return p > 0.3f; }), long(map.size() / 20));

    const ModelSession reader
        = createModelSession(env.get(), fixtureModel(tinyReadingModelName), options.get(), &source);
    EXPECT_EQ(source.file, ModelFile::Optimized);
    // The character list travels as metadata inside the model file, so it has to survive each
    // rewriting; without it the classes could not be turned into text.
    EXPECT_TRUE(sessionMetadata(reader.get(), "character").has_value());
    const ModelSession eightBitReader = createModelSession(
        env.get(), fixtureModel(tinyReadingModelName), options.get(), &source, ModelForm::EightBit);
    EXPECT_EQ(source.file, eightBitFile);
    EXPECT_EQ(source.form, ModelForm::EightBit);
    EXPECT_TRUE(sessionMetadata(eightBitReader.get(), "character").has_value());
    const OrtPtr<OrtSession> preparedReader
        = createSession(env.get(), preparedModelFile(fixtureModel(tinyReadingModelName)), options.get());
    const OrtPtr<OrtSession> plainReader = createSession(env.get(), fixtureModel(tinyReadingModelName), options.get());
    // The scores of one step, laid one step after another in the output: class 0 is the blank and
    // class 6624, the last, the space.
    const size_t classes = 6625;
    // The class at every step of a reading, the blank included.
    const auto classesOf = [&](const std::vector<float>& steps) {
        std::vector<long> best;
        // Each round takes the 6625 scores of one step and keeps the index of the highest, counted
        // from the step's start: a maximum at position 6630 lies in the second step and gives 6630
        // − 6625 = 5.
        for (size_t t = 0; t + classes <= steps.size(); t += classes)
            best.push_back(
                std::max_element(steps.begin() + long(t), steps.begin() + long(t + classes)) - steps.begin() - long(t));
        return best;
    };
    // The characters read: runs of one class taken once, blanks and the
    // space (the last class, which the model gives or not between words
    // almost at random) left out.
    const auto read = [&](const std::vector<long>& best) {
        std::vector<long> characters;
        long previous = 0;
        for (long c : best) {
            if (c != previous && c != 0 && c != long(classes) - 1)
                characters.push_back(c);
            // Updated for blanks and spaces too, so that a blank between two equal classes keeps
            // them apart as a doubled letter: 0, 5, 5, 0, 5, 7, 6624 gives 5, 5, 7.
            previous = c;
        }
        return characters;
    };
    // Each strip is 640 × 60 and is read at 512 × 48, the same factor of 0.8 both ways, so the
    // letters keep their proportions.
    for (const QRect line : {QRect(0, 10, 640, 60), QRect(0, 90, 640, 60)}) {
        const QImage picture = page.copy(line);
        const std::vector<float> steps = run(reader.get(), picture, 512, 48);
        const std::vector<float> eightBitSteps = run(eightBitReader.get(), picture, 512, 48);
        const std::vector<float> plainSteps = run(plainReader.get(), picture, 512, 48);
        const std::vector<float> preparedSteps = run(preparedReader.get(), picture, 512, 48);
        ASSERT_EQ(steps.size(), plainSteps.size());
        EXPECT_LT(largestDifference(preparedSteps, plainSteps), 1e-3f);
        // The plain model's classes are the yardstick. Since two readings of nothing would also
        // agree, more than five steps have to be something other than blank.
        const std::vector<long> plain = classesOf(plainSteps);
        EXPECT_EQ(classesOf(preparedSteps), plain);
        EXPECT_GT(
            std::count_if(plain.begin(), plain.end(), [](long c) { return c != 0; }), 5); // the line is read at all
        EXPECT_EQ(steps, preparedSteps);
        // The same characters; where one begins or ends may move by a step.
        EXPECT_EQ(read(classesOf(eightBitSteps)), read(plain));
        // Outputs equal to the last bit would mean that the float model had been run under the
        // 8-bit name.
        EXPECT_NE(eightBitSteps, preparedSteps);
    }
}

// Every step the install step folds, on random weights: the convolution
// steps at the borders of the picture, where the shifts before padded
// convolutions would show, and a wide product with its bias.
TEST_F(PreparedModel, FoldedStepsComputeWhatTheyReplace)
{
    const struct {
        const char* model;
        size_t outputs;
    } cases[] = {{"fold_cases.onnx", 2 * 128 * 160}, {"fold_product.onnx", 40 * 1024}};
    // A fixed pattern instead of random numbers, so that a failure repeats. Byte 10 of row 2 is
    // (370 + 202 + 140) % 256 = 200. A row has 40 × 3 = 120 bytes of pixels, and the inner loop
    // counts bytes, not pixels.
    QImage noise(40, 32, QImage::Format_RGB888);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width() * 3; ++x)
            noise.scanLine(y)[x] = uchar((x * 37 + y * 101 + x * y * 7) % 256);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const QString model = test::standInModel(c.model);
        ModelSource source;
        const ModelSession folded = createModelSession(env.get(), model, options.get(), &source);
        // Without this the test could compare the model with itself, since createModelSession
        // falls back to the model file when it finds nothing better.
        ASSERT_EQ(source.file, ModelFile::Optimized);
        const OrtPtr<OrtSession> plain = createSession(env.get(), model, options.get());
        const std::vector<float> expected = run(plain.get(), noise, 40, 32);
        const std::vector<float> got = run(folded.get(), noise, 40, 32);
        ASSERT_EQ(expected.size(), c.outputs);
        // Has to come before the comparison, which reads got and expected in step.
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_LT(largestDifference(got, expected), 1e-4f);
        // The outputs are not flat, so the comparison means something.
        const auto [least, most] = std::minmax_element(expected.begin(), expected.end());
        // An output of one constant value would stay within the tolerance whatever the folding
        // did; a spread above 0.5 is 5000 times that tolerance.
        EXPECT_GT(*most - *least, 0.5f);
    }
}

// A copy of the fixture's reading model with its prepared, optimized and
// 8-bit files in a private folder, the copy stamped as the original.
class PreparedModelTrust : public PreparedModel {
protected:
    void SetUp() override
    {
        // The base comes first because it loads the runtime, which later calls need.
        PreparedModel::SetUp();
        ASSERT_TRUE(folder.isValid());
        // The copy keeps the model's own file name; the paths of its derived files are worked out
        // from this one.
        model = folder.path() + "/" + tinyReadingModelName;
        placeCopies();
    }

    // QFile::copy does not overwrite, so none of the files may exist yet: a test that calls this
    // again has to call removeCopies first. The ASSERTs end only this method, not the test that
    // called it.
    void placeCopies()
    {
        ASSERT_TRUE(QFile::copy(fixtureModel(tinyReadingModelName), model));
        ASSERT_TRUE(QFile::copy(preparedModelFile(fixtureModel(tinyReadingModelName)), preparedModelFile(model)));
        ASSERT_TRUE(QFile::copy(optimizedModelFile(fixtureModel(tinyReadingModelName)), optimizedModelFile(model)));
        ASSERT_TRUE(QFile::copy(eightBitModelFile(fixtureModel(tinyReadingModelName)), eightBitModelFile(model)));
        // The optimized 8-bit file is copied only where the processor has the 8-bit dot products;
        // elsewhere the 8-bit form is expected from its prepared file.
        if (hasVnni()) {
            ASSERT_TRUE(QFile::copy(
                eightBitOptimizedModelFile(fixtureModel(tinyReadingModelName)), eightBitOptimizedModelFile(model)));
        }
        // A copy gets the current time, while the stamp is made of size and modification time.
        // Without the original's time the copied files' records would not match and every case
        // would fall back to the model. Qt sets the time only on an open file, and ReadWrite opens
        // it without emptying it.
        QFile file(model);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(
            QFileInfo(fixtureModel(tinyReadingModelName)).lastModified(), QFileDevice::FileModificationTime));
    }

    // Makes a float session from the copies and returns the file it came from. On the way it
    // checks a rule for every case: the session holds bytes exactly when the optimized file was
    // used.
    ModelFile loadedFile()
    {
        ModelSource source;
        const ModelSession session = createModelSession(env.get(), model, options.get(), &source);
        EXPECT_TRUE(session);
        EXPECT_EQ(session.bytes != nullptr, source.file == ModelFile::Optimized);
        return source.file;
    }

    // Removing a missing file merely returns false, which is ignored, so this works after any
    // case, whatever that case deleted. Where a case left a link, the link goes and its target
    // stays.
    void removeCopies()
    {
        for (const QString& file : {model, preparedModelFile(model), optimizedModelFile(model),
                 eightBitModelFile(model), eightBitOptimizedModelFile(model)})
            QFile::remove(file);
    }

    QTemporaryDir folder;
    QString model;
};

TEST_F(PreparedModelTrust, NamesAndStamp)
{
    EXPECT_EQ(preparedModelFile("/a/b/det.onnx"), "/a/b/det.prepared.onnx");
    EXPECT_EQ(optimizedModelFile("/a/b/det.onnx"), "/a/b/det.optimized.ort");
    // The stamp is the size in bytes, a colon and the modification time in milliseconds: 1000
    // bytes changed five seconds after the epoch give 1000:5000. A missing file has an empty
    // stamp.
    EXPECT_EQ(modelStamp(model),
        QStringLiteral("%1:%2").arg(QFileInfo(model).size()).arg(QFileInfo(model).lastModified().toMSecsSinceEpoch()));
    EXPECT_EQ(modelStamp(folder.path() + "/missing.onnx"), "");
    EXPECT_EQ(loadedFile(), ModelFile::Optimized);
}

// Asked for, the 8-bit form loads from its own trusted files whose records
// match; else the float form does, from its optimized file.
TEST_F(PreparedModelTrust, TheEightBitFormOnlyFromItsOwnTrustedFiles)
{
    EXPECT_EQ(eightBitModelFile("/a/b/det.onnx"), "/a/b/det.8bit.onnx");
    EXPECT_EQ(eightBitOptimizedModelFile("/a/b/det.onnx"), "/a/b/det.8bit.optimized.ort");
    const QString eightBit = eightBitModelFile(model);
    const QString optimized = eightBitOptimizedModelFile(model);
    // The first case changes nothing and shows that the copies load as they are, so a fallback in
    // a later case comes from that case's change alone. The float files stay untouched throughout.
    const struct {
        const char* what;
        std::function<void()> change;
        ModelForm form;
    } cases[] = {
        {"private and recorded", [] {}, ModelForm::EightBit},
        {"no 8-bit files",
            [&] {
                QFile::remove(eightBit);
                QFile::remove(optimized);
            },
            ModelForm::Float},
        {"8-bit files others can write",
            [&] {
                // The new bit is added to the permissions already there, so the file stays
                // readable and only the right to write differs.
                for (const QString& file : {eightBit, optimized})
                    QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOther);
            },
            ModelForm::Float},
        {"8-bit files of another model",
            [&] {
                QFile::remove(optimized);
                // Has to go first, since the copy would not replace an existing file. What then
                // bears the 8-bit name is a loadable model, so it is refused for its missing
                // record and not for being broken.
                QFile::remove(eightBit);
                QFile::copy(model, eightBit);
            },
            ModelForm::Float},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        removeCopies();
        placeCopies();
        c.change();
        ModelSource source;
        const ModelSession session = createModelSession(env.get(), model, options.get(), &source, ModelForm::EightBit);
        EXPECT_TRUE(session);
        EXPECT_EQ(source.form, c.form);
        // The float form is expected from its optimized file on any processor; only the 8-bit form
        // depends on hasVnni.
        EXPECT_EQ(source.file, c.form == ModelForm::Float || hasVnni() ? ModelFile::Optimized : ModelFile::Prepared);
    }
}

// `from` in the file changed to `to` of the same length; whether it was there.
bool replaceInFile(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    const qsizetype at = bytes.indexOf(from);
    // Equal lengths keep all other bytes at their offsets, so the file stays well formed and
    // differs only in the text replaced. Only the first occurrence is changed.
    if (at < 0 || from.size() != to.size())
        return false;
    bytes.replace(at, from.size(), to);
    // The file is emptied and written anew; a short write counts as failure, so that a case never
    // goes on with half a file.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

TEST_F(PreparedModelTrust, OnlyPrivateMatchingFilesAreUsed)
{
    const QString prepared = preparedModelFile(model);
    const QString optimized = optimizedModelFile(model);
    // Next to the temporary folder and not in it, so QTemporaryDir does not clean it up and the
    // test has to.
    const QString outside = folder.path() + "-outside.onnx";
    const QByteArray target = optimizationTarget().toUtf8();
    QByteArray otherTarget = target;
    // Changes the last character whatever it is: x becomes y, anything else becomes x. The length
    // stays the same, as replaceInFile demands.
    otherTarget.back() = otherTarget.back() == 'x' ? 'y' : 'x';
    const struct {
        const char* what;
        std::function<void()> change;
        // A case that names no file expects the prepared one, the next choice when only the
        // optimized file is unfit.
        ModelFile used = ModelFile::Prepared;
    } cases[] = {
        {"private and recorded", [] {}, ModelFile::Optimized},
        {"no optimized file", [&] { QFile::remove(optimized); }},
        {"optimized file others can write",
            [&] { QFile::setPermissions(optimized, QFile::permissions(optimized) | QFile::WriteOther); }},
        {"optimized file a link out of the folder",
            [&] {
                // The contents and the record stay right; only the place changes. The link then
                // stands under the optimized name and points to the moved file.
                QFile::rename(optimized, outside);
                QFile::link(outside, optimized);
            }},
        {"optimized file a pipe",
            [&] {
                QFile::remove(optimized);
                // Opening a pipe for reading normally waits for a writer, and none ever comes
                // here, so a loader that simply opened it would hang the test. Mode 0600 leaves
                // the kind of file as the only thing wrong.
                ASSERT_EQ(mkfifo(QFile::encodeName(optimized).constData(), 0600), 0);
            }},
        {"optimized file empty", [&] { QFile(optimized).resize(0); }},
        {"optimized file the runtime cannot load",
            [&] {
                QFile file(optimized);
                file.open(QIODevice::WriteOnly | QIODevice::Truncate);
                file.write("not a model");
            }},
        {"optimized for another runtime or processor",
            [&] { ASSERT_TRUE(replaceInFile(optimized, target, otherTarget)); }},
        {"optimized file in the model's own format",
            [&] {
                // The prepared file under the optimized name would load, but it is not in the
                // format expected there.
                QFile::remove(optimized);
                QFile::copy(prepared, optimized);
            }},
        {"no optimized or prepared file",
            [&] {
                QFile::remove(optimized);
                QFile::remove(prepared);
            },
            ModelFile::Model},
        {"prepared file others can write, no optimized file",
            [&] {
                // In this and the following cases about the prepared file the optimized one is
                // removed first, since it would otherwise be chosen and the prepared file's state
                // would not show.
                QFile::remove(optimized);
                QFile::setPermissions(prepared, QFile::permissions(prepared) | QFile::WriteOther);
            },
            ModelFile::Model},
        {"prepared file the group can write, no optimized file",
            [&] {
                QFile::remove(optimized);
                QFile::setPermissions(prepared, QFile::permissions(prepared) | QFile::WriteGroup);
            },
            ModelFile::Model},
        {"folder others can write",
            [&] { QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::WriteOther); },
            ModelFile::Model},
        {"prepared file a link out of the folder, no optimized file",
            [&] {
                QFile::remove(optimized);
                QFile::rename(prepared, outside);
                QFile::link(outside, prepared);
            },
            ModelFile::Model},
        {"model changed since it was prepared",
            [&] {
                QFile file(model);
                file.open(QIODevice::ReadWrite);
                // The contents stay as they were. The new time alone changes the stamp, and with
                // it both derived files stop matching, so the model itself is used.
                file.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime);
            },
            ModelFile::Model},
        {"prepared file the runtime cannot load, no optimized file",
            [&] {
                QFile::remove(optimized);
                QFile file(prepared);
                file.open(QIODevice::WriteOnly | QIODevice::Truncate);
                file.write("not a model");
            },
            ModelFile::Model},
        {"prepared file without a stamp, no optimized file",
            [&] {
                QFile::remove(optimized);
                QFile::remove(prepared);
                // A plain copy of the model loads well but carries no stamp of the model it was
                // made from, so it does not count as prepared.
                QFile::copy(model, prepared);
            },
            ModelFile::Model},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back what earlier cases changed before the copies are placed: one case opens the
        // folder to others, and two leave a file at outside, which a later rename would not
        // overwrite.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(outside);
        removeCopies();
        placeCopies();
        c.change();
        EXPECT_EQ(loadedFile(), c.used);
    }
    QFile::remove(outside);
}

} // namespace
} // namespace qx::capture::ocr
