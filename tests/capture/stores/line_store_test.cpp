/*
 * Exercises a store that keeps an ordered line of pictures in one folder, with index.json naming
 * the picture, thumbnail and optional project file of each item. The loading tests lay out an
 * index and files by hand, call load(), then compare the items, the files left on disk and the
 * rewritten index. The others hang pictures by reserving names, writing the files and adding the
 * item, and then check order, limit and deletion. Marking an item as kept moves it among the kept
 * ones and takes it out of the count the limit applies to.
 */
#include "capture/stores/line_store.h"

#include "tests/capture/stores/scratch_folder.h"
#include "tests/support/small_disk.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace qx::capture::line;
using qx::capture::testing::ScratchFolder;

namespace {

// The names follow from the id and match what writeFilesOf() creates, so both called with the same
// id give a complete record. Tests break a record by overwriting single keys or by leaving a file
// out.
QJsonObject element(qint64 id, qint64 created, bool kept = false)
{
    return {{"id", id}, {"file", QStringLiteral("p%1.png").arg(id)}, {"thumb", QStringLiteral("thumb-%1.png").arg(id)},
        {"w", 10}, {"h", 10}, {"created", created}, {"kept", kept}};
}

void writeIndex(const ScratchFolder& folder, int version, const QJsonArray& items)
{
    folder.write("index.json", QJsonDocument(QJsonObject{{"version", version}, {"items", items}}).toJson());
}

void writeFilesOf(const ScratchFolder& folder, qint64 id)
{
    folder.write(QStringLiteral("p%1.png").arg(id), "png");
    folder.write(QStringLiteral("thumb-%1.png").arg(id), "thumb");
}

// Keeps the order of the line, so comparing the result checks the sorting as well as the contents.
std::vector<std::uint64_t> ids(const Store& store)
{
    std::vector<std::uint64_t> list;
    for (const Item& item : store.items())
        list.push_back(item.id);
    return list;
}

QJsonObject indexOf(const ScratchFolder& folder)
{
    return QJsonDocument::fromJson(folder.read("index.json")).object();
}

// Hangs a picture the way the line does: reserve, write the files, add.
QList<Item> hang(Store& store, qint64 created, bool project = false)
{
    // The project path is empty unless one was asked for, which is why the loop below skips empty
    // paths.
    const Item item = store.reserve(QSize(10, 10), project, created);
    for (const QString& path : {item.file, item.thumb, item.project}) {
        if (!path.isEmpty()) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
    }
    // The result holds the items that the limit pushed out to make room, not the one just added.
    return store.add(item);
}

} // namespace

TEST(LineStore, OldIndexIsReorderedAndRewrittenAsVersion2)
{
    ScratchFolder folder;
    for (qint64 id : {1, 2, 3, 4})
        writeFilesOf(folder, id);
    writeIndex(folder, 1, {element(1, 300), element(2, 100), element(3, 200, true), element(4, 50, true)});
    Store store(folder.path());
    store.load();
    // Kept items come first and each group runs from old to new: 4 (50) and 3 (200) are kept, then
    // follow 2 (100) and 1 (300).
    EXPECT_EQ(ids(store), (std::vector<std::uint64_t>{4, 3, 2, 1}));
    const QJsonObject index = indexOf(folder);
    EXPECT_EQ(index.value("version").toInt(), 2);
    // One above the highest id in the old index, so a new item cannot take the id of a loaded one.
    EXPECT_EQ(index.value("next").toInteger(), 5);
    EXPECT_EQ(ScratchFolder::mode(folder.file("index.json")), 0600u);
}

TEST(LineStore, RefusesRecordsPointingOutsideItsFolder)
{
    ScratchFolder data;
    // The store gets the subfolder "line", so "../outside.png" in a record leads to a real file
    // that a wrong deletion would remove.
    data.write("outside.png", "keep");
    data.write("line/sub/x.png", "keep");
    ScratchFolder& folder = data;
    const QString line = data.file("line");
    QJsonArray items;
    // Both kinds of slash, a drive prefix and the bare parent folder are covered, since an index
    // may name only plain files directly in its folder.
    for (const char* name : {"..\\x.png", "sub\\x.png", "C:x.png", "../outside.png", "sub/x.png", ".."}) {
        QJsonObject o = element(1, 1);
        o["file"] = QString::fromLatin1(name);
        items.append(o);
    }
    QJsonObject badThumb = element(2, 1);
    badThumb["thumb"] = "../outside.png";
    items.append(badThumb);
    QJsonObject badProject = element(3, 1);
    badProject["project"] = "../outside.png";
    items.append(badProject);
    folder.write("line/index.json", QJsonDocument(QJsonObject{{"version", 2}, {"items", items}}).toJson());
    Store store(line);
    store.load();
    EXPECT_TRUE(store.items().isEmpty());
    // Dropping a record can delete the files it names, as the next test shows with p2.png. Names
    // that lead out of the folder or into a subfolder must be left out of that cleanup too.
    EXPECT_EQ(data.read("outside.png"), QByteArray("keep"));
    EXPECT_EQ(data.read("line/sub/x.png"), QByteArray("keep"));
    EXPECT_EQ(indexOf(ScratchFolder()).size(), 0);
    EXPECT_EQ(QJsonDocument::fromJson(data.read("line/index.json")).object().value("items").toArray().size(), 0);
}

TEST(LineStore, DuplicatesAndMissingFiles)
{
    ScratchFolder folder;
    writeFilesOf(folder, 1);
    folder.write("p2.png", "png"); // its thumbnail is missing
    folder.write("p9.png", "second of id 1");
    QJsonObject duplicate = element(1, 5);
    duplicate["file"] = "p9.png";
    QJsonObject withProject = element(1, 1);
    withProject["project"] = "project-1.qxedit"; // not there
    writeIndex(folder, 2, {withProject, duplicate, element(2, 2)});
    Store store(folder.path());
    store.load();
    // Of the two records with id 1 a single item remains, and record 2 goes because its thumbnail
    // is not there. A missing project file costs an item only its project, not its place in the
    // line.
    ASSERT_EQ(ids(store), (std::vector<std::uint64_t>{1}));
    EXPECT_TRUE(store.items()[0].project.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder.file("p9.png")));
    // The picture of a dropped record is deleted with it, so it does not stay behind unnamed.
    EXPECT_FALSE(QFileInfo::exists(folder.file("p2.png")));
    EXPECT_EQ(indexOf(folder).value("items").toArray().size(), 1);
}

TEST(LineStore, DroppedElementNeverDeletesAFileAKeptItemNames)
{
    ScratchFolder folder;
    writeFilesOf(folder, 1);
    // Records 2 and 3 are both dropped, and each names one file that belongs to item 1. Cleaning
    // up after them has to spare names still in use, or item 1 would lose its picture and
    // thumbnail.
    QJsonObject sharesFile = element(2, 2); // its own thumbnail is missing
    sharesFile["file"] = "p1.png";
    QJsonObject sharesThumb = element(3, 3); // no size
    sharesThumb["thumb"] = "thumb-1.png";
    sharesThumb["w"] = 0;
    writeIndex(folder, 2, {element(1, 1), sharesFile, sharesThumb});
    Store store(folder.path());
    store.load();
    ASSERT_EQ(ids(store), (std::vector<std::uint64_t>{1}));
    EXPECT_TRUE(QFileInfo::exists(folder.file("p1.png")));
    EXPECT_TRUE(QFileInfo::exists(folder.file("thumb-1.png")));
}

TEST(LineStore, MissingIndexGivesAnEmptyLineAndWritesNothing)
{
    ScratchFolder folder;
    Store store(folder.file("line"));
    store.load();
    EXPECT_TRUE(store.items().isEmpty());
    // The folder "line" itself is not created either: loading alone leaves the disk as it was.
    EXPECT_TRUE(folder.entries().isEmpty());
}

// What a process killed during a hang leaves (pictures written before the
// index named them, half-written temporary files) goes at the next load,
// also before any index was written; an index that is there but does not
// read deletes nothing. Other files stay.
TEST(LineStore, LoadingSweepsWhatAKilledHangLeft)
{
    const QStringList left{"Quillet_20250102_030405.png", "Quillet_20250102_030405_2.png", "thumb-7.png",
        "project-7.qxedit", ".Quillet_20250102_030406.png.41-3-88.tmp", ".index.json.41-4-89.tmp"};
    // These resemble the store's own names without matching them: the first has no date and time,
    // and the last is a temporary file of something the store does not write.
    const QStringList others{"Quillet_shot.png", "notes.txt", ".notes.txt.41-5-90.tmp"};
    const struct {
        const char* what;
        QByteArray index; // null: none
        bool sweeps;
    } cases[] = {
        {"a readable index", QJsonDocument(QJsonObject{{"version", 2}, {"items", QJsonArray{element(1, 1)}}}).toJson(),
            true},
        {"no index", QByteArray(), true},
        {"an empty index", QByteArray(""), false},
        {"a damaged index", QByteArray("{\"version\":2,\"items\":[{\"id\""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        writeFilesOf(folder, 1);
        for (const QString& name : left + others)
            folder.write(name, "x");
        // Null and empty differ here: QByteArray("") is empty but not null, so an index file of
        // zero bytes is written and counts as one that does not read.
        if (!c.index.isNull())
            folder.write("index.json", c.index);
        Store store(folder.path());
        store.load();
        // Without an index nothing names the thumbnail either.
        QStringList expected = others + QStringList{"p1.png"};
        // p1.png is expected in all four cases because its name does not have the form the sweep
        // looks for. thumb-1.png does have it, and so survives only while an index file is
        // present.
        if (!c.index.isNull())
            expected << "index.json"
                     << "thumb-1.png";
        if (!c.sweeps)
            expected += left;
        expected.sort();
        EXPECT_EQ(folder.entries(), expected);
    }
}

TEST(LineStore, HangsWithFreshNamesAndTrimsTheOldestUnkept)
{
    ScratchFolder data;
    Store store(data.file("line"));
    store.load();
    const qint64 second = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)).toMSecsSinceEpoch();
    // Neither file is written before the second call, so the store has to remember the names it
    // has handed out; the second item for the same second therefore gets "_1".
    const Item first = store.reserve(QSize(4, 4), true, second);
    const Item next = store.reserve(QSize(4, 4), false, second);
    EXPECT_EQ(QFileInfo(first.file).fileName(), QStringLiteral("Quillet_20240506_070809.png"));
    EXPECT_EQ(QFileInfo(next.file).fileName(), QStringLiteral("Quillet_20240506_070809_1.png"));
    EXPECT_EQ(QFileInfo(first.project).fileName(), QStringLiteral("project-1.qxedit"));
    EXPECT_TRUE(next.project.isEmpty());
    // Gives up both reservations; neither item was added, so the line is still empty.
    store.unreserve(first);
    store.unreserve(next);
    EXPECT_TRUE(store.items().isEmpty());

    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(hang(store, second + 1000 * i, i == 0).isEmpty());
    EXPECT_EQ(ScratchFolder::mode(data.file("line")), 0700u);
    // The third item, created at second + 2000, moves to the front as the first kept one.
    EXPECT_TRUE(store.setKept(store.items()[2].id, true));
    EXPECT_EQ(store.items()[0].created, second + 2000);
    // The limit counts only unkept items. With one kept and four unkept, a limit of 3 drops the
    // oldest unkept one together with its picture and project, and four items remain.
    const QList<Item> dropped = store.setLimit(3);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped[0].created, second);
    EXPECT_FALSE(QFileInfo::exists(dropped[0].file));
    EXPECT_FALSE(QFileInfo::exists(dropped[0].project));
    EXPECT_EQ(store.items().size(), 4);
    // A limit of 0 is raised to 1, so two of the three unkept items go; a limit of 100 is lowered
    // to 50.
    EXPECT_EQ(store.setLimit(0).size(), 2);
    EXPECT_EQ(store.limit(), 1);
    store.setLimit(100);
    EXPECT_EQ(store.limit(), 50);

    // A second store on the same folder sees only what reached the disk, which shows that order
    // and kept marks were saved.
    Store again(data.file("line"));
    again.load();
    EXPECT_EQ(ids(again), ids(store));
    EXPECT_TRUE(again.items()[0].kept);
}

TEST(LineStore, AHangTheIndexCannotNameLeavesTheLineAsItWasOnTheDisk)
{
    ScratchFolder data;
    // Mounting a small disk over the folder lets the test use up its space, so that writing the
    // index fails.
    qx::testsupport::SmallDisk disk(data.path().toStdString(), "64k");
    ASSERT_TRUE(disk.mounted());
    Store store(data.path());
    store.setLimit(2);
    hang(store, 1000);
    hang(store, 2000);
    const std::vector<std::uint64_t> before = ids(store);
    const Item oldest = store.items().front();

    ASSERT_TRUE(disk.fill());
    // The line is already at its limit of 2, so a successful add would drop the oldest item. Its
    // files may be deleted only once the new index is on disk, or the old index would name files
    // that are gone.
    const Item refused = store.reserve(QSize(10, 10), false, 3000);
    unsigned error = 0;
    EXPECT_TRUE(store.add(refused, &error).isEmpty());
    EXPECT_EQ(error, 112u); // the disk is full
    EXPECT_EQ(ids(store), before);
    EXPECT_TRUE(QFileInfo::exists(oldest.file)); // the limit dropped nothing
    // A refused add leaves the reservation with the caller, who gives it back here.
    store.unreserve(refused);
    Store reloaded(data.path());
    reloaded.load();
    EXPECT_EQ(ids(reloaded), before);

    disk.empty();
    // With space again the same store carries on: three unkept items against a limit of 2 now drop
    // the one created at 1000.
    const QList<Item> dropped = hang(store, 4000);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped[0].id, oldest.id);
    EXPECT_FALSE(QFileInfo::exists(oldest.file));
}

TEST(LineStore, KeepingMovingAndClearing)
{
    ScratchFolder data;
    Store store(data.path());
    for (int i = 0; i < 14; ++i)
        hang(store, 1000 * i);
    EXPECT_EQ(store.items().size(), 12); // the two oldest unkept went at the limit
    // Each newly kept item moves left to the end of the kept group, so index 11 holds an unkept
    // item in every round until all twelve are kept.
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(store.setKept(store.items()[11].id, true)) << i; // the rightmost joins the kept ones
    // All twelve items are kept, so the lower limit drops nothing, and the picture hung next is
    // the thirteenth item and the only unkept one.
    store.setLimit(5);
    hang(store, 99000);
    const std::uint64_t last = store.items().back().id;
    // Twelve is the most that can be kept, whatever the limit is. The refusal leaves the item
    // unkept, while keeping an item that is kept already still succeeds.
    EXPECT_FALSE(store.setKept(last, true));
    EXPECT_FALSE(store.items().back().kept);
    EXPECT_TRUE(store.setKept(store.items()[0].id, true));
    EXPECT_FALSE(store.setKept(12345, true));

    // Positions outside the line are pulled to its ends, -5 to the front and 99 to the back. A
    // move that changes nothing returns false.
    EXPECT_TRUE(store.move(last, -5));
    EXPECT_EQ(store.items().front().id, last);
    EXPECT_FALSE(store.move(last, 0));
    EXPECT_TRUE(store.move(last, 99));
    EXPECT_EQ(store.items().back().id, last);

    // Without the flag only unkept items go, here one of thirteen; with it the kept ones go too,
    // and just the index file stays in the folder.
    store.clear(false);
    EXPECT_EQ(store.items().size(), 12);
    EXPECT_TRUE(store.remove(store.items()[0].id));
    store.clear(true);
    EXPECT_TRUE(store.items().isEmpty());
    EXPECT_EQ(data.entries(), QStringList{"index.json"});
    // An item without a file name is not taken into the line, whether it is a default one or a
    // reserved one whose name was cleared.
    EXPECT_TRUE(store.add(Item()).isEmpty());
    Item nameless = store.reserve(QSize(4, 4), false, 1);
    nameless.file.clear(); // no free name was left for its time
    store.add(nameless);
    EXPECT_FALSE(store.find(nameless.id));
}

TEST(LineStore, SafeDeleteOnlyInsideTheFolder)
{
    ScratchFolder data;
    data.write("line/a.png", "a");
    data.write("line/sub/b.png", "b");
    data.write("c.png", "c");
    // The link lies directly in the folder but points to c.png outside it, so checking the path
    // text alone would not be enough.
    ASSERT_EQ(::symlink(QFile::encodeName(data.file("c.png")).constData(),
                  QFile::encodeName(data.file("line/l.png")).constData()),
        0);
    const QString line = data.file("line");
    // A file in a subfolder, a link, a relative path and a directory are each refused. Only a full
    // path to a regular file directly in the folder is deleted.
    EXPECT_FALSE(safeDelete(line, data.file("line/sub/b.png")));
    EXPECT_FALSE(safeDelete(line, data.file("line/l.png")));
    EXPECT_FALSE(safeDelete(line, QStringLiteral("line/a.png")));
    EXPECT_FALSE(safeDelete(line, data.file("line/sub")));
    EXPECT_TRUE(QFileInfo::exists(data.file("c.png")));
    EXPECT_TRUE(safeDelete(line, data.file("line/a.png")));
    // Backslash and colon are refused on this platform too, where a file name could legally
    // contain them.
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "C:x"})
        EXPECT_FALSE(safeName(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(safeName(QStringLiteral("thumb-1.png")));
}
