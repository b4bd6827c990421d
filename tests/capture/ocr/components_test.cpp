/*
 * Checks how recognition components are found on disk. A component is a folder under
 * componentsDir() that holds a .ready marker and its files, and a lookup gives an empty path when
 * either is not as it should be. The tests build such folders with ComponentsFolder, change one
 * thing at a time and ask again, so the lookups must follow the disk and not remember an earlier
 * answer. The components folder is one setting for the whole process.
 */
#include "capture/ocr/components.h"

#include "ocr_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace qx::capture::ocr {
namespace {

// Makes the parent folders and replaces what the file held. A failed assertion leaves this helper
// but not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(Components, OverrideIsCleanedAndEmptyRestoresTheDefault)
{
    // The path is tidied as text: "x/.." cancels out and the slash at the end is dropped.
    setComponentsDir("/tmp/quillet/x/../components/");
    EXPECT_EQ(componentsDir(), "/tmp/quillet/components");
    setComponentsDir(QString());
    EXPECT_EQ(
        componentsDir(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quillet/components");
}

TEST(Components, MarkerMustHoldExactlyTheId)
{
    test::ComponentsFolder folder;
    const QString small = folder.addComponent(smallReaderComponentId, smallReaderComponentId);
    writeFile(small + "/PP-OCRv6_rec_small.onnx", "model");
    EXPECT_EQ(smallReadingModel(), small + "/PP-OCRv6_rec_small.onnx");

    const QByteArray id = smallReaderComponentId;
    // The model file stays in place while the marker is rewritten, so the marker alone decides. A
    // line end, a byte order mark, extra bytes after the id and an empty file are each enough to
    // leave the component out.
    for (const QByteArray& marker : {id + "\n", "\xEF\xBB\xBF" + id, id + QByteArray(200, 'x'), QByteArray()}) {
        folder.addComponent(smallReaderComponentId, marker);
        EXPECT_TRUE(smallReadingModel().isEmpty()) << marker.toStdString();
    }
}

// A marker that is a FIFO, a device or a link is no marker: answered at once,
// without waiting for a writer that never comes.
TEST(Components, AMarkerThatIsNoRegularFileLeavesTheComponentOutAtOnce)
{
    test::ComponentsFolder folder;
    const QString small = folder.addComponent(smallReaderComponentId, smallReaderComponentId);
    writeFile(small + "/PP-OCRv6_rec_small.onnx", "model");
    // This file holds the right id, so a link to it can be refused only for being a link, not for
    // what it says.
    const QString kept = folder.path() + "/kept-marker";
    writeFile(kept, smallReaderComponentId);
    const QString marker = small + "/.ready";
    const struct {
        const char* what;
        std::function<bool()> make;
    } markers[] = {
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(marker).constData(), 0600) == 0; }},
        {"a link to a marker", [&] { return QFile::link(kept, marker); }},
        {"a link to /dev/zero", [&] { return QFile::link("/dev/zero", marker); }},
    };
    for (const auto& m : markers) {
        // The path must be free first, since mkfifo and link both fail on a name that exists.
        ASSERT_TRUE(QFile::remove(marker) || !QFileInfo::exists(marker));
        ASSERT_TRUE(m.make()) << m.what;
        EXPECT_TRUE(smallReadingModel().isEmpty()) << m.what;
    }
}

TEST(Components, EmptyModelFileLeavesTheComponentOut)
{
    test::ComponentsFolder folder;
    const QString formula = folder.addComponent(formulaComponentId, formulaComponentId);
    writeFile(formula + "/encoder_model.onnx", "e");
    // The other two files are in order, so the empty one decides. A single byte is enough
    // afterwards: the lookup asks that the file holds something, not that it is a model.
    writeFile(formula + "/decoder_model.onnx", "");
    writeFile(formula + "/tokenizer.json", "{}");
    EXPECT_TRUE(formulaComponentDir().isEmpty());
    writeFile(formula + "/decoder_model.onnx", "d");
    EXPECT_EQ(formulaComponentDir(), formula);
}

TEST(Components, OwnModelTakesAnyNameAndAnEmptyDictionary)
{
    test::ComponentsFolder folder;
    // This marker holds a name instead of a fixed id. White space alone is no name, but a byte
    // order mark and a Windows line end around one are accepted, unlike in the markers that must
    // match exactly.
    const QString own = folder.addComponent(ownReaderComponentId, "  \n ");
    writeFile(own + "/model.onnx", "m");
    EXPECT_TRUE(ownReadingModel().modelPath.isEmpty());

    folder.addComponent(ownReaderComponentId, "\xEF\xBB\xBFmy model\r\n");
    EXPECT_EQ(ownReadingModel().modelPath, own + "/model.onnx");
    EXPECT_TRUE(ownReadingModel().dictionaryPath.isEmpty());
    // An empty dictionary still counts as present and its path is returned, while an empty model
    // file counts as missing.
    writeFile(own + "/dictionary.txt", "");
    EXPECT_EQ(ownReadingModel().dictionaryPath, own + "/dictionary.txt");
}

TEST(Components, RecognitionFilesComeFromTheComponentElseTheFallback)
{
    test::ComponentsFolder folder;
    const QString runtime = folder.path() + "/" + runtimeComponentId;
    EXPECT_EQ(runtimeComponentDir(), runtime);
    // A complete component is taken before the fallback folder.
    EXPECT_EQ(recognitionFilesDir("/elsewhere"), runtime);
    EXPECT_EQ(runtimeLibraryFile(runtime), runtime + "/libonnxruntime.so.1");

    // A runtime component missing its tiny reading model falls back to the program folder.
    QTemporaryDir broken;
    // Cleared before the folder is made: if this entry is a link to the shared component, mkpath
    // and writeFile would otherwise write into that one.
    QFile::remove(runtime);
    QDir().mkpath(runtime + "/ocr");
    writeFile(runtime + "/.ready", runtimeComponentId);
    QFile::link(test::runtimeComponent() + "/libonnxruntime.so.1", runtime + "/libonnxruntime.so.1");
    // Marker, library and detection model are all there, which leaves the missing reading model as
    // the one reason for refusal.
    QFile::link(test::runtimeComponent() + "/ocr/PP-OCRv6_det_tiny.onnx", runtime + "/ocr/PP-OCRv6_det_tiny.onnx");
    EXPECT_TRUE(runtimeComponentDir().isEmpty());
    EXPECT_EQ(recognitionFilesDir(test::runtimeComponent()), test::runtimeComponent());
    // The fallback is checked too. An empty folder or an empty path gives an empty answer instead
    // of being passed on.
    EXPECT_TRUE(recognitionFilesDir(broken.path()).isEmpty());
    EXPECT_TRUE(recognitionFilesDir(QString()).isEmpty());
}

} // namespace
} // namespace qx::capture::ocr
