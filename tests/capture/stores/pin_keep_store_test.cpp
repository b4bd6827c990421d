/*
 * Runs the store of kept pins against real folders: hand-written index files go in, and loaded
 * records, names on disk and the rewritten index come out. A pin is kept in steps: add() gives an
 * id, fileNames() proposes unused names, writeFiles() fills them and updateFiles() ties them to
 * the record and saves the index. Replaced files are deleted after that save, so the saved index
 * does not lose what it names. load() also cleans: it drops bad records, deletes stray pin files
 * and moves the pictures aside when the index cannot be read.
 */
#include "capture/stores/pin_keep_store.h"

#include "capture/stores/pin_history.h"
#include "tests/capture/stores/scratch_folder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <functional>
#include <limits>

using namespace qx::capture;
using namespace qx::capture::pinkeep;
using qx::capture::testing::ScratchFolder;

namespace {

QByteArray png(int w = 10, int h = 10)
{
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    return encodePng(picture);
}

QJsonObject indexOf(const ScratchFolder& folder)
{
    return QJsonDocument::fromJson(folder.read("index.json")).object();
}

// extra carries top-level keys such as nextId; without it the store has to manage with no saved
// counters.
void writeIndex(const ScratchFolder& folder, const QJsonArray& items, const QJsonObject& extra = {})
{
    QJsonObject index = extra;
    index.insert("items", items);
    folder.write("index.json", QJsonDocument(index).toJson());
}

Content contentWithEverything()
{
    Content content;
    // Both pictures share one size, since readFiles drops a translation that differs from its
    // picture.
    content.picture = QImage(8, 6, QImage::Format_RGB32);
    content.picture.fill(Qt::green);
    content.translated = QImage(8, 6, QImage::Format_RGB32);
    content.translated.fill(Qt::blue);
    content.project = "package bytes";
    content.text = QStringLiteral("识别的文字");
    content.words = QStringLiteral("recognised text");
    return content;
}

} // namespace

TEST(PinKeepStore, LoadsAMinimalRecordWithDefaults)
{
    ScratchFolder folder;
    folder.write("pin-3-7.png", png());
    writeIndex(folder, {QJsonObject{{"id", 3}, {"picture", "pin-3-7.png"}, {"w", 10}, {"h", 10}}});
    Store store(folder.path());
    store.load();
    ASSERT_EQ(store.items().size(), 1u);
    const Item& item = store.items().front();
    EXPECT_EQ(item.state, State());
    EXPECT_EQ(item.size, QSize(10, 10));
    EXPECT_EQ(item.files.picture, folder.file("pin-3-7.png"));
    EXPECT_FALSE(store.isDirty());
    // With no nextId in the index the next id follows the highest loaded one, 3, and file numbers
    // begin at 1.
    EXPECT_EQ(store.add(State(), QSize(5, 5), 1), 4);
    EXPECT_EQ(store.fileNames(4, Content()).picture, folder.file("pin-4-1.png"));
}

TEST(PinKeepStore, DropsBadRecordsAndSweepsStrayFiles)
{
    ScratchFolder folder;
    // The first, second, fourth and fifth names fit the pattern but end up in no record, so they
    // are swept; PIN-1-1.png and notes.txt do not fit and stay.
    for (const char* name :
        {"pin-1-1.png", "pin-2-1.png", "pin-3-7.png", "pin-5-1.png", "pin-9-1.txt", "notes.txt", "PIN-1-1.png"})
        folder.write(QString::fromLatin1(name), png());
    // One record of eight survives. Others fail on a path that leaves the folder, a wrong
    // extension, an id used before, a width of 0, a missing picture or an id of 0. The survivor
    // names a text that is not on disk, which costs it the text but not its place, and its
    // out-of-range numbers are pulled to the nearest limit.
    writeIndex(folder,
        {
            QJsonObject{{"id", 1}, {"picture", "../x.png"}, {"w", 10}, {"h", 10}},
            QJsonObject{{"id", 2}, {"picture", "pin-3-7.jpg"}, {"w", 10}, {"h", 10}},
            QJsonObject{{"id", 3}, {"picture", "pin-3-7.png"}, {"w", 10}, {"h", 10}, {"text", "pin-3-7.txt"},
                {"zoom", 100}, {"fitZoom", 2}, {"opacity", 0}, {"form", "edge"}, {"tabX", 4}, {"tabY", 5}},
            QJsonObject{{"id", 3}, {"picture", "pin-2-1.png"}, {"w", 10}, {"h", 10}},
            QJsonObject{{"id", 5}, {"picture", "pin-5-1.png"}, {"w", 0}, {"h", 10}},
            QJsonObject{{"id", 6}, {"picture", "pin-6-1.png"}, {"w", 10}, {"h", 10}},
            QJsonObject{{"id", 7}, {"picture", "pin-1-1.png"}, {"w", 10}, {"h", 10}, {"project", "../../x.qxedit"}},
            QJsonObject{{"id", 0}, {"picture", "pin-1-1.png"}, {"w", 10}, {"h", 10}},
        },
        {{"nextId", 2}, {"nextFile", 9}});
    Store store(folder.path());
    store.load();
    ASSERT_EQ(store.items().size(), 1u);
    const Item& item = store.items().front();
    EXPECT_EQ(item.id, 3);
    EXPECT_TRUE(item.files.text.isEmpty());
    EXPECT_EQ(item.state.zoom, 64.0);
    EXPECT_EQ(item.state.fitZoom, 1.0);
    EXPECT_EQ(item.state.opacity, 0.1);
    EXPECT_EQ(item.state.form, 2);
    EXPECT_EQ(item.state.tab, QPoint(4, 5));
    EXPECT_EQ(folder.entries(), (QStringList{"PIN-1-1.png", "index.json", "notes.txt", "pin-3-7.png"}));
    const QJsonObject index = indexOf(folder);
    EXPECT_EQ(index.value("items").toArray().size(), 1);
    // nextId was 2, not above the loaded id 3, so it is raised to 4; nextFile 9 is kept.
    EXPECT_EQ(index.value("nextId").toInteger(), 4);
    EXPECT_EQ(index.value("nextFile").toInteger(), 9);
    EXPECT_EQ(index.value("version").toInt(), 1);
    EXPECT_EQ(index.value("items").toArray()[0].toObject().value("tabX").toInt(), 4);

    // The second load reads the index the first one rewrote, and file number 9 is still unused.
    store.load();
    EXPECT_EQ(store.fileNames(3, Content()).picture, folder.file("pin-3-9.png"));
}

// An index that is there but does not read says nothing about the pictures:
// they go aside whole with it, a fresh index starts, and the next load finds
// nothing more to set aside. With no pictures there is nothing to keep.
TEST(PinKeepStore, AnUnreadableIndexSetsThePicturesAsideAndSweepsNothing)
{
    ScratchFolder files;
    // Valid on its own: if the link to it were followed, the store would read an empty list and
    // sweep the pictures as strays.
    files.write("own.json", QByteArray(R"({"items":[]})"));
    // The FIFO has to be recognised as no regular file, since an ordinary open for reading waits
    // until a writer comes.
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"an empty file", [](const QString& path) { QFile(path).open(QIODevice::WriteOnly); }},
        {"a FIFO", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a link", [&files](const QString& path) { QFile::link(files.file("own.json"), path); }},
        {"garbage",
            [](const QString& path) {
                QFile f(path);
                f.open(QIODevice::WriteOnly);
                f.write("{\"items\":[{\"id\":1,\"pic");
            }},
        {"a JSON array",
            [](const QString& path) {
                QFile f(path);
                f.open(QIODevice::WriteOnly);
                f.write("[]");
            }},
        {"a folder", [](const QString& path) { QDir().mkdir(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        folder.write("pin-1-1.png", png());
        folder.write("pin-1-1.txt", "words");
        // Left over from an unfinished write; it goes aside too instead of being deleted.
        folder.write(".pin-2-1.png.1-1-1.tmp", "half");
        folder.write("notes.txt", "the user's");
        c.make(folder.file("index.json"));
        Store store(folder.path());
        store.load();
        EXPECT_TRUE(store.items().empty());
        const QString aside = store.setAsideFolder();
        ASSERT_FALSE(aside.isEmpty());
        EXPECT_EQ(QFileInfo(aside).path(), folder.path());
        EXPECT_TRUE(QFileInfo(aside).fileName().startsWith("unreadable-")) << aside.toStdString();
        EXPECT_EQ(ScratchFolder::mode(aside), 0700u);
        const QString name = QFileInfo(aside).fileName();
        // The bad index moves as it is, be it link, FIFO or folder, which frees its name for the
        // new one.
        EXPECT_EQ(
            folder.entries(name), (QStringList{".pin-2-1.png.1-1-1.tmp", "index.json", "pin-1-1.png", "pin-1-1.txt"}));
        EXPECT_EQ(folder.read(name + "/pin-1-1.png"), png());
        EXPECT_EQ(folder.entries(), (QStringList{"index.json", "notes.txt", name}));
        EXPECT_TRUE(indexOf(folder).value("items").toArray().isEmpty());

        Store again(folder.path());
        again.load();
        EXPECT_TRUE(again.setAsideFolder().isEmpty());
        EXPECT_EQ(folder.entries(), (QStringList{"index.json", "notes.txt", name}));
    }
    // The link was moved, not written through.
    EXPECT_EQ(files.read("own.json"), QByteArray(R"({"items":[]})"));

    ScratchFolder empty;
    empty.write("index.json", "");
    Store store(empty.path());
    store.load();
    EXPECT_TRUE(store.setAsideFolder().isEmpty());
    EXPECT_EQ(empty.entries(), QStringList{"index.json"});
    EXPECT_TRUE(indexOf(empty).contains("items"));
}

TEST(PinKeepStore, ClampsAtTheOtherEnd)
{
    ScratchFolder folder;
    folder.write("pin-1-1.png", png());
    // zoom 0 rises to the lower bound, and translationShown is dropped because the record has no
    // translated picture to show.
    writeIndex(folder,
        {QJsonObject{{"id", 1}, {"picture", "pin-1-1.png"}, {"w", 10}, {"h", 10}, {"zoom", 0}, {"form", "tile"},
            {"translationShown", true}}});
    Store store(folder.path());
    store.load();
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items()[0].state.zoom, 0.01);
    EXPECT_EQ(store.items()[0].state.form, 1);
    EXPECT_FALSE(store.items()[0].state.translationShown);
}

TEST(PinKeepStore, KeepsWritesAndRewritesAPinWithFreshNames)
{
    ScratchFolder data;
    const QString folder = data.file("pins");
    Store store(folder);
    store.load();
    // Loading a folder that does not exist yields an empty store and writes no index.
    EXPECT_FALSE(hasIndex(folder));
    State state;
    state.group = QStringLiteral("g1");
    state.translationShown = true;
    const qint64 id = store.add(state, QSize(8, 6), 1234);
    const Content content = contentWithEverything();
    // Not const, because writeFiles clears the names of parts it could not write, and updateFiles
    // must get that corrected set.
    Files first = store.fileNames(id, content);
    ASSERT_TRUE(writeFiles(first, content));
    store.updateFiles(id, first, QSize(8, 6));
    EXPECT_TRUE(hasIndex(folder));
    EXPECT_EQ(ScratchFolder::mode(folder), 0700u);
    for (const QString& path : first.list())
        EXPECT_EQ(ScratchFolder::mode(path), 0600u) << path.toStdString();
    EXPECT_EQ(ScratchFolder::mode(folder + "/index.json"), 0600u);

    const Content back = readFiles(first);
    EXPECT_EQ(back.picture.pixel(1, 1), QColor(Qt::green).rgb());
    EXPECT_EQ(back.translated.pixel(1, 1), QColor(Qt::blue).rgb());
    EXPECT_EQ(back.project, content.project);
    EXPECT_EQ(back.text, content.text);
    EXPECT_EQ(back.words, content.words);

    Store again(folder);
    again.load();
    ASSERT_EQ(again.items().size(), 1u);
    EXPECT_EQ(again.items()[0].files, first);
    EXPECT_EQ(again.items()[0].state, state);
    EXPECT_EQ(again.items()[0].created, 1234);

    Content smaller;
    smaller.picture = content.picture;
    // The new content goes to number 2 beside the old files, so the saved index stays true until
    // updateFiles has replaced it; then all five old files go.
    Files second = store.fileNames(id, smaller);
    EXPECT_EQ(second.picture, folder + "/pin-1-2.png");
    ASSERT_TRUE(writeFiles(second, smaller));
    store.updateFiles(id, second, QSize(8, 6));
    EXPECT_EQ(data.entries("pins"), (QStringList{"index.json", "pin-1-2.png"}));

    EXPECT_TRUE(store.remove(id));
    EXPECT_FALSE(store.remove(id));
    EXPECT_EQ(data.entries("pins"), QStringList{"index.json"});
}

TEST(PinKeepStore, ReplacedFilesStayUntilTheIndexIsSaved)
{
    ScratchFolder data;
    Store store(data.path());
    const qint64 id = store.add(State(), QSize(8, 6), 1);
    Content content;
    content.picture = contentWithEverything().picture;
    Files first = store.fileNames(id, content);
    ASSERT_TRUE(writeFiles(first, content));
    store.updateFiles(id, first, QSize(8, 6));

    // A folder in the index's place makes every save fail.
    Files second = store.fileNames(id, content);
    ASSERT_TRUE(writeFiles(second, content));
    QFile::remove(data.file("index.json"));
    QDir(data.path()).mkdir("index.json");
    // The save fails, so the old files must stay: an index written earlier could still name them.
    // The store remains dirty and keeps the deletion for a later save that succeeds.
    store.updateFiles(id, second, QSize(8, 6));
    EXPECT_TRUE(store.isDirty());
    EXPECT_TRUE(QFileInfo::exists(first.picture));
    EXPECT_TRUE(QFileInfo::exists(second.picture));

    QDir(data.path()).rmdir("index.json");
    EXPECT_TRUE(store.save());
    EXPECT_FALSE(QFileInfo::exists(first.picture));
    EXPECT_TRUE(QFileInfo::exists(second.picture));
}

TEST(PinKeepStore, AFailedPartIsLeftOutAndAFailedPictureKeepsNothing)
{
    ScratchFolder data;
    Store store(data.path());
    const qint64 id = store.add(State(), QSize(8, 6), 1);
    Content content = contentWithEverything();
    Files files = store.fileNames(id, content);
    content.translated = QImage(); // the translated picture cannot be encoded
    // One missing part does not spoil the rest: the call succeeds, but clears the name in files so
    // that the index will not mention it.
    EXPECT_TRUE(writeFiles(files, content));
    EXPECT_TRUE(files.translated.isEmpty());
    QStringList written = data.entries();
    written.sort();
    EXPECT_EQ(written, (QStringList{"pin-1-1-t.txt", "pin-1-1.png", "pin-1-1.qxedit", "pin-1-1.txt"}));
    store.updateFiles(id, files, QSize(8, 6));
    EXPECT_FALSE(indexOf(data).value("items").toArray()[0].toObject().contains("translated"));

    // The picture is the one part that cannot be missing: no name for it, or no content, makes the
    // whole call fail.
    Files none;
    EXPECT_FALSE(writeFiles(none, content));
    Content empty;
    Files unwritable = store.fileNames(id, empty);
    EXPECT_FALSE(writeFiles(unwritable, empty));
    EXPECT_FALSE(QFileInfo::exists(unwritable.picture));
}

TEST(PinKeepStore, CountersAtTheEndOfTheirRangeWrapToFreeNumbers)
{
    ScratchFolder folder;
    const qint64 last = std::numeric_limits<qint64>::max();
    const QString name = QStringLiteral("pin-%1-%1.png").arg(last);
    folder.write(name, png());
    // Both counters stand at the largest qint64, so adding one would overflow. The id search
    // starts over at the bottom, finds 1 taken and settles on 2.
    writeIndex(folder,
        QJsonArray{QJsonObject{{"id", last}, {"picture", name}, {"w", 10}, {"h", 10}},
            QJsonObject{{"id", 1}, {"picture", "pin-1-1.png"}, {"w", 10}, {"h", 10}},
            QJsonObject{{"id", -4}, {"picture", "pin-4-1.png"}, {"w", 10}, {"h", 10}}},
        QJsonObject{{"nextId", last}, {"nextFile", last}});
    folder.write("pin-1-1.png", png());
    folder.write("pin-4-1.png", png());
    Store store(folder.path());
    store.load();
    ASSERT_EQ(store.items().size(), 2u); // the negative id is dropped
    EXPECT_EQ(store.add(State(), QSize(10, 10), 0), 2);
    // The last file number is taken by the record itself, so the next is 1.
    const Files files = store.fileNames(last, Content());
    EXPECT_EQ(QFileInfo(files.picture).fileName(), QStringLiteral("pin-%1-1.png").arg(last));
    // A number of 19 digits still has to pass as a pin name, or the sweep would not know the
    // store's own files.
    EXPECT_TRUE(isPinFileName(QFileInfo(files.picture).fileName()));
    // The file counter goes on from there.
    EXPECT_EQ(QFileInfo(store.fileNames(1, Content()).picture).fileName(), QStringLiteral("pin-1-2.png"));
}

TEST(PinKeepStore, ReadingDropsMismatchedTranslationsAndHugeTexts)
{
    ScratchFolder folder;
    folder.write("pin-1-1.png", png(10, 10));
    folder.write("pin-1-1-t.png", png(11, 10));
    folder.write("pin-1-1-t.txt", "words");
    // One byte above 4 MiB, 4 x 1024 x 1024 = 4194304: the text is left out whole rather than cut.
    folder.write("pin-1-1.txt", QByteArray(4194305, 'a'));
    Files files{folder.file("pin-1-1.png"), folder.file("pin-1-1-t.png"), QString(), folder.file("pin-1-1.txt"),
        folder.file("pin-1-1-t.txt")};
    const Content content = readFiles(files);
    EXPECT_EQ(content.picture.size(), QSize(10, 10));
    EXPECT_TRUE(content.translated.isNull());
    // The words belong to the translated picture, so they go with it although their own file can
    // be read.
    EXPECT_TRUE(content.words.isEmpty());
    EXPECT_TRUE(content.text.isEmpty());
    Files missing;
    missing.picture = folder.file("missing.png");
    EXPECT_TRUE(readFiles(missing).picture.isNull());
}

TEST(PinKeepStore, KeptPicturesAboveThePixelCapAreNotDecoded)
{
    ScratchFolder folder;
    // A small PNG whose header claims 16000 x 16000 pixels.
    QByteArray bytes = png();
    // PNG numbers are big-endian, so the highest byte goes first.
    const auto put32 = [&bytes](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(value >> (24 - 8 * i));
    };
    // Width and height sit at 16 and 20 in the header chunk. Its checksum at 29 covers 17 bytes
    // from 12, the type and 13 bytes of data, and must be made anew, or the picture would be
    // refused as damaged rather than for its 256 million pixels.
    put32(16, 16000);
    put32(20, 16000);
    put32(29, quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()) + 12, 17)));
    folder.write("pin-1-1.png", bytes);
    EXPECT_TRUE(readKeptPicture(folder.file("pin-1-1.png")).isNull());
    folder.write("pin-1-2.png", png());
    EXPECT_EQ(readKeptPicture(folder.file("pin-1-2.png")).size(), QSize(10, 10));
}

TEST(PinKeepStore, ChangeAndDiscard)
{
    ScratchFolder data;
    Store store(data.path());
    const qint64 id = store.add(State(), QSize(8, 6), 1);
    // False means nothing changed: the state equals the stored one, or the id is unknown.
    EXPECT_FALSE(store.change(id, State()));
    EXPECT_FALSE(store.change(99, State()));
    State moved;
    moved.pos = QPoint(3, 4);
    EXPECT_TRUE(store.change(id, moved));
    EXPECT_FALSE(store.isDirty()); // no files yet, nothing to write

    Content content;
    content.picture = contentWithEverything().picture;
    Files files = store.fileNames(id, content);
    ASSERT_TRUE(writeFiles(files, content));
    store.updateFiles(id, files, QSize(8, 6));
    // A record still names these files, so discarding leaves them; the orphan below was written
    // but not handed to updateFiles, so it goes.
    store.discardFiles(files);
    EXPECT_TRUE(QFileInfo::exists(files.picture));
    Files orphan = store.fileNames(id, content);
    ASSERT_TRUE(writeFiles(orphan, content));
    store.discardFiles(orphan);
    EXPECT_FALSE(QFileInfo::exists(orphan.picture));
    store.updateFiles(42, files, QSize(8, 6)); // no such record: its files go
    EXPECT_FALSE(QFileInfo::exists(files.picture));

    store.clear();
    EXPECT_TRUE(store.items().empty());
    EXPECT_EQ(indexOf(data).value("items").toArray().size(), 0);
}

TEST(PinKeepStore, SafeRemovalStaysInItsFolder)
{
    ScratchFolder data;
    data.write("pins/pin-1-1.png", png());
    data.write("pins/sub/pin-1-2.png", png());
    data.write("outside/pin-1-3.png", png());
    ASSERT_EQ(::symlink(QFile::encodeName(data.file("outside/pin-1-3.png")).constData(),
                  QFile::encodeName(data.file("pins/pin-1-4.png")).constData()),
        0);
    const QString folder = data.file("pins");
    // Refused in turn: a file in a subfolder, a relative path, a link, a path that leaves through
    // .., and a folder spelled in another case. The last removal passes because ./ is resolved
    // before the comparison.
    EXPECT_FALSE(removeIfPinFile(folder, data.file("pins/sub/pin-1-2.png")));
    EXPECT_FALSE(removeIfPinFile(folder, QStringLiteral("pins/pin-1-1.png")));
    EXPECT_FALSE(removeIfPinFile(folder, data.file("pins/pin-1-4.png")));
    EXPECT_FALSE(removeIfPinFile(folder, data.file("pins/../outside/pin-1-3.png")));
    EXPECT_FALSE(removeIfPinFile(data.file("PINS"), data.file("pins/pin-1-1.png")));
    EXPECT_TRUE(QFileInfo::exists(data.file("outside/pin-1-3.png")));
    EXPECT_TRUE(removeIfPinFile(folder, data.file("pins/./pin-1-1.png")));
    EXPECT_FALSE(QFileInfo::exists(data.file("pins/pin-1-1.png")));
    EXPECT_TRUE(isPinFileName(QStringLiteral("pin-12-3-t.txt")));
    EXPECT_FALSE(isPinFileName(QStringLiteral("pin-1-1.PNG")));
    EXPECT_FALSE(isPinFileName(QStringLiteral("pin-x-1.png")));
}

TEST(PinKeepStore, RestoredPinsComeBackOnAScreen)
{
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    // A pin stays where it was if 64 x 64 of it, or its full side where that is shorter, shows on
    // one screen. In the second case the first screen shows just 63 of its width, but the other
    // shows 137 and that suffices; the fifth is only 50 high and shows all of it. Otherwise it is
    // moved into the nearest screen: 5000 becomes 1920 + 1280 - 200 = 3000.
    const struct {
        QRect pin;
        QPoint at;
    } cases[] = {
        {QRect(1856, 1016, 200, 200), QPoint(1856, 1016)}, // 64 x 64 shows on the first screen
        {QRect(1857, -136, 200, 200), QPoint(1857, -136)}, // 63 x 64 on one screen, 137 x 64 on the other
        {QRect(-137, 100, 200, 200), QPoint(0, 100)}, // 63 wide shows: moved in
        {QRect(5000, 100, 200, 200), QPoint(3000, 100)}, // nearest is the second screen
        {QRect(100, 100, 3000, 50), QPoint(100, 100)},
        {QRect(-5000, -5000, 3000, 2000), QPoint(0, 0)}, // larger than the screen: at its edges
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeRestored(c.pin, screens), c.at) << c.pin.x() << "," << c.pin.y();
    // Without a screen there is nothing to fit into, so the position is left alone.
    EXPECT_EQ(placeRestored(QRect(7, 8, 10, 10), {}), QPoint(7, 8));
}
