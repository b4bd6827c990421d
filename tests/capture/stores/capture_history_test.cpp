/*
 * Exercises the capture history on real scratch folders: shots are built by the helpers, queued
 * with add, and checked both on disk and through the static read, shotNames and historyEdit.
 * Writing is finished in the background, so the tests call wait before they look at files, hook
 * results or list. The tests cover the round trip, trimming and replacing, refusal of inconsistent
 * metadata, clean-up of unfinished folders, reporting of a folder that cannot be used, and cutting
 * a selection out of one screen or several.
 */
#include "capture/stores/capture_history.h"

#include "capture/annotation/annotation_package.h"
#include "tests/capture/stores/scratch_folder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace qx::capture;
using qx::capture::testing::ScratchFolder;

namespace {

QImage filled(QSize size, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage picture(size, format);
    picture.fill(colour);
    return picture;
}

// Two screens that differ in size, scale, colour and pixel format, so a mix-up between them shows.
// The blue one lies right of the grey one and 10 higher, which gives the pair a negative top:
// together they cover x 0 to 60 and y -10 to 30. Each rectangle has the size of its picture in
// pixels, even where the scale is 2.0. The selection counts from the corner of the chosen screen.
HistoryShot twoScreens(const QString& name)
{
    HistoryShot shot;
    shot.name = name;
    shot.screens = {{QRect(0, 0, 40, 30), 1.0, filled({40, 30}, qRgb(128, 128, 128))},
        {QRect(40, -10, 20, 20), 2.0, filled({20, 20}, qRgba(0, 0, 255, 255), QImage::Format_ARGB32_Premultiplied)}};
    shot.screen = 1;
    shot.selection = QRect(2, 3, 10, 12);
    return shot;
}

// The canvas matches the grey 40x30 screen. nextId and nextSeq stand one past the values the
// single item uses, so a further item would not collide with it.
QByteArray docWithOneRect()
{
    annot::Document document;
    document.canvas = QSize(40, 30);
    document.crop = QRect(0, 0, 40, 30);
    annot::Item item;
    item.id = 1;
    item.kind = annot::Kind::Rect;
    item.seq = 1;
    item.points = {QPointF(5, 5), QPointF(15, 15)};
    document.items.append(item);
    document.nextId = 2;
    document.nextSeq = 2;
    return QJsonDocument(annot::writeDocument(document)).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(CaptureHistory, WritesReadsAndLeavesNoPartFolder)
{
    ScratchFolder data;
    CaptureHistory history;
    history.setFolder(data.file("capture-history"));
    // Atomic because the hook may run on another thread than the test's.
    std::atomic<int> done{0};
    history.setCompletionHook([&done] { ++done; });
    HistoryShot shot = twoScreens(QStringLiteral("1700000000000"));
    shot.doc = docWithOneRect();
    history.add(shot, QString());
    history.wait();
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(data.entries("capture-history"), QStringList{"1700000000000"});
    EXPECT_EQ(data.entries("capture-history/1700000000000"), (QStringList{"0.png", "1.png", "doc.json", "meta.json"}));
    EXPECT_EQ(ScratchFolder::mode(data.file("capture-history")), 0700u);
    EXPECT_EQ(ScratchFolder::mode(data.file("capture-history/1700000000000/0.png")), 0600u);
    const QJsonObject meta = QJsonDocument::fromJson(data.read("capture-history/1700000000000/meta.json")).object();
    EXPECT_EQ(meta.value("screens").toArray()[1].toObject().value("format").toInt(),
        int(QImage::Format_ARGB32_Premultiplied));
    // The key is left out for a shot that lies on one screen.
    EXPECT_FALSE(meta.contains("spans"));

    const auto back = CaptureHistory::read(history.folder(), QStringLiteral("1700000000000"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->screen, 1);
    EXPECT_EQ(back->selection, QRect(2, 3, 10, 12));
    ASSERT_EQ(back->screens.size(), 2);
    EXPECT_EQ(back->screens[1].rect, QRect(40, -10, 20, 20));
    EXPECT_EQ(back->screens[1].dpr, 2.0);
    EXPECT_EQ(back->screens[1].picture.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(back->screens[0].picture.pixel(3, 3), qRgb(128, 128, 128));
    // The annotations come back byte for byte, not merely as equivalent JSON.
    EXPECT_EQ(back->doc, shot.doc);
    // The rectangles are given in the reverse of the stored order: order does not matter, but a
    // missing screen does.
    EXPECT_TRUE(back->sameScreens({QRect(40, -10, 20, 20), QRect(0, 0, 40, 30)}));
    EXPECT_FALSE(back->sameScreens({QRect(0, 0, 40, 30)}));
}

// Names are compared as numbers: as text, "999" would sort above "1002" and the trim would drop
// the wrong shots. They are added out of order so that the order of writing cannot pass for the
// order of the list.
TEST(CaptureHistory, KeepsTheNewestByNumericOrderAndReplaces)
{
    ScratchFolder data;
    CaptureHistory history;
    history.setFolder(data.path());
    for (const char* name : {"999", "1000", "1001", "998", "1002"})
        history.add(twoScreens(QString::fromLatin1(name)), QString());
    history.wait();
    EXPECT_EQ(history.list(), (QStringList{"1002", "1001", "1000", "999", "998"}));
    // An unfinished folder with the highest number must neither take one of the three places nor
    // survive the trim.
    QDir(data.path()).mkpath("1003.part");
    history.setLimit(3);
    history.wait();
    EXPECT_EQ(history.list(), (QStringList{"1002", "1001", "1000"}));
    EXPECT_FALSE(QFileInfo::exists(data.file("1003.part")));

    // The second argument names the shot being replaced: 1001 goes and 1004 comes, so the count
    // stays at the limit of three and 1000 is not pushed out.
    history.add(twoScreens(QStringLiteral("1004")), QStringLiteral("1001"));
    history.wait();
    EXPECT_EQ(history.list(), (QStringList{"1004", "1002", "1000"}));
    // A limit of zero empties the folder and also makes later adds leave nothing behind.
    history.setLimit(0);
    history.wait();
    EXPECT_TRUE(history.list().isEmpty());
    EXPECT_TRUE(data.entries().isEmpty());
    history.add(twoScreens(QStringLiteral("1005")), QString());
    history.wait();
    EXPECT_TRUE(data.entries().isEmpty());
    EXPECT_EQ(history.limit(), 0);
}

TEST(CaptureHistory, InconsistentShotsReadAsNone)
{
    ScratchFolder data;
    CaptureHistory history;
    history.setFolder(data.path());
    history.add(twoScreens(QStringLiteral("1")), QString());
    history.wait();
    const QByteArray meta = data.read("1/meta.json");
    const QByteArray original = meta;
    // Each case breaks one rule by a text edit of valid metadata. With two screens the indexes are
    // 0 and 1, so 2 is just past the end; a width of 21 disagrees with the 20-pixel picture; and
    // "../1/1.png" leads to the very same file, so it is refused for its form and not because
    // nothing is there.
    const struct {
        const char* what;
        QByteArray from;
        QByteArray to;
    } cases[] = {
        {"version 2", "\"version\":1", "\"version\":2"},
        {"screen out of range", "\"screen\":1", "\"screen\":2"},
        {"size mismatch", "[40,-10,20,20]", "[40,-10,21,20]"},
        {"file outside", "\"file\":\"1.png\"", "\"file\":\"../1/1.png\""},
        {"bad rectangle", "[40,-10,20,20]", "[40,-10,20]"},
    };
    for (const auto& c : cases) {
        QByteArray changed = original;
        // Guards the edit itself: if the writer spelled the field differently, the replacement
        // would change nothing and the case would test nothing.
        ASSERT_TRUE(changed.contains(c.from)) << c.what;
        changed.replace(c.from, c.to);
        data.write("1/meta.json", changed);
        EXPECT_FALSE(CaptureHistory::read(data.path(), QStringLiteral("1"))) << c.what;
    }
    // The untouched metadata reads again, which shows the refusals came from the edits.
    data.write("1/meta.json", original);
    EXPECT_TRUE(CaptureHistory::read(data.path(), QStringLiteral("1")));
    EXPECT_FALSE(CaptureHistory::read(data.path(), QStringLiteral("..")));

    // A screen file that is a FIFO or a symlink is no picture, and nothing waits for it.
    const QByteArray screen = QFile::encodeName(data.file("1/1.png"));
    // The good picture is moved aside, not deleted, so the symlink made later points at a valid
    // PNG and can be refused only for being a link.
    const QByteArray kept = QFile::encodeName(data.file("kept.png"));
    ASSERT_EQ(::rename(screen.constData(), kept.constData()), 0);
    ASSERT_EQ(::mkfifo(screen.constData(), 0600), 0);
    EXPECT_FALSE(CaptureHistory::read(data.path(), QStringLiteral("1")));
    ASSERT_EQ(::unlink(screen.constData()), 0);
    ASSERT_EQ(::symlink(kept.constData(), screen.constData()), 0);
    EXPECT_FALSE(CaptureHistory::read(data.path(), QStringLiteral("1")));
}

TEST(CaptureHistory, ManyScreensReadOnAFewThreadsAndTooManyAreRefused)
{
    ScratchFolder data;
    CaptureHistory history;
    history.setFolder(data.path());
    // Nine screens side by side, each with its own shade of red, so a picture that lands at the
    // wrong index is noticed. The selection of 90x8 is their whole united area.
    HistoryShot wide;
    wide.name = QStringLiteral("1");
    for (int i = 0; i < 9; ++i)
        wide.screens.append({QRect(i * 10, 0, 10, 8), 1.0, filled({10, 8}, qRgb(i * 20, 0, 0))});
    wide.spans = true;
    wide.selection = QRect(0, 0, 90, 8);
    history.add(wide, QString());
    history.wait();
    const auto back = CaptureHistory::read(data.path(), QStringLiteral("1"));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->screens.size(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(back->screens[i].picture.pixel(1, 1), qRgb(i * 20, 0, 0)) << i;

    QJsonObject meta = QJsonDocument::fromJson(data.read("1/meta.json")).object();
    // Repeating one entry lets the metadata claim any number of screens without more picture
    // files, since the copies all name the same one.
    const QJsonValue first = meta.value("screens").toArray().first();
    // 64 copies of one screen still read; more than a capture can have do not.
    for (const int count : {64, 65, 60000}) {
        QJsonArray many;
        for (int i = 0; i < count; ++i)
            many.append(first);
        meta.insert("screens", many);
        data.write("1/meta.json", QJsonDocument(meta).toJson(QJsonDocument::Compact));
        EXPECT_EQ(CaptureHistory::read(data.path(), QStringLiteral("1")).has_value(), count <= 64) << count;
    }
}

TEST(CaptureHistory, RenameThatNeverSucceedsRemovesThePartFolder)
{
    ScratchFolder data;
    data.write("7/occupied", "x"); // a non-empty folder of the same name refuses the rename
    CaptureHistory history;
    history.setFolder(data.path());
    history.add(twoScreens(QStringLiteral("7")), QString());
    history.wait();
    // Neither the new shot nor its temporary folder remains, and the folder that was in the way
    // keeps its content.
    EXPECT_EQ(data.entries(), QStringList{"7"});
    EXPECT_EQ(data.entries("7"), QStringList{"occupied"});
}

// Opening the folder removes the shots a killed writer left unfinished and
// closes the folder to others; finished shots and other files stay.
TEST(CaptureHistory, OpeningTheFolderRemovesUnfinishedShots)
{
    ScratchFolder data;
    const QString folder = data.file("capture-history");
    {
        // There is no wait here: the block's end destroys the history, and the shot must be on
        // disk by then, so destruction has to complete queued writes.
        CaptureHistory earlier;
        earlier.setFolder(folder);
        earlier.add(twoScreens(QStringLiteral("1700000000000")), QString());
    }
    data.write("capture-history/1700000000001.part/0.png", "half a screen");
    QDir().mkpath(data.file("capture-history/1700000000002.part"));
    data.write("capture-history/notes.txt", "the user's");
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // Listing names skips unfinished folders and stray files by itself, before any history has
    // opened the folder and cleaned it.
    EXPECT_EQ(CaptureHistory::shotNames(folder), QStringList{"1700000000000"});

    CaptureHistory history;
    history.setFolder(folder);
    history.wait();
    EXPECT_EQ(data.entries("capture-history"), (QStringList{"1700000000000", "notes.txt"}));
    EXPECT_EQ(ScratchFolder::mode(folder), 0700u);
    EXPECT_EQ(history.list(), QStringList{"1700000000000"});
    EXPECT_FALSE(history.cannotKeep());
}

// A history that cannot be kept (its folder is a FIFO or a file, or the
// write fails) says so, and tells once until a shot is kept again.
TEST(CaptureHistory, AFolderThatCannotHoldShotsIsToldOnceAndKnown)
{
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"a FIFO", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a file",
            [](const QString& path) {
                QFile f(path);
                f.open(QIODevice::WriteOnly);
                f.write("x");
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder data;
        const QString folder = data.file("capture-history");
        c.make(folder);
        CaptureHistory history;
        history.setFolder(folder);
        std::vector<unsigned> told;
        history.setFailureHook([&told](unsigned error) { told.push_back(error); });
        // Known as soon as the folder is set, before any shot is added.
        EXPECT_TRUE(history.cannotKeep());
        history.add(twoScreens(QStringLiteral("1")), QString());
        history.add(twoScreens(QStringLiteral("2")), QString());
        history.wait();
        // Two shots failed but one report came. The vector is not synchronised, so it is read only
        // after wait.
        EXPECT_EQ(told, std::vector<unsigned>{3});
        EXPECT_TRUE(history.cannotKeep());
        EXPECT_TRUE(history.list().isEmpty());

        ASSERT_TRUE(QFile::remove(folder));
        EXPECT_TRUE(history.cannotKeep()); // until a write works
        history.add(twoScreens(QStringLiteral("3")), QString());
        history.wait();
        EXPECT_FALSE(history.cannotKeep());
        EXPECT_EQ(history.list(), QStringList{"3"});
        // The successful write of shot 3 ended the first failure, so blocking the path again must
        // produce a second report.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        c.make(folder);
        history.add(twoScreens(QStringLiteral("4")), QString());
        history.wait();
        EXPECT_EQ(told, (std::vector<unsigned>{3, 3}));
    }
}

TEST(CaptureHistory, CutsTheSelectionWithItsAnnotations)
{
    HistoryShot shot = twoScreens(QStringLiteral("1"));
    shot.screen = 0;
    auto plain = CaptureHistory::historyEdit(shot);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->picture.size(), QSize(10, 12));
    // The origin is the screen's corner plus the selection's: (0, 0) + (2, 3).
    EXPECT_EQ(plain->origin, QPoint(2, 3));
    EXPECT_TRUE(plain->project.isEmpty());

    shot.doc = docWithOneRect();
    auto annotated = CaptureHistory::historyEdit(shot);
    ASSERT_TRUE(annotated);
    ASSERT_FALSE(annotated->project.isEmpty());
    // The project carries the item still editable together with the cut picture, while the picture
    // beside it has the annotation drawn in.
    const auto package = annot::unpack(annotated->project);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->document.items.size(), 1);
    EXPECT_EQ(package->picture.size(), QSize(10, 12));
    // The cut starts at (2, 3), so screen pixel (5, 5) is found at (3, 2).
    EXPECT_NE(annotated->picture.pixel(3, 2), plain->picture.pixel(3, 2)); // the rectangle's edge at (5, 5)

    // A spanning shot is cut from the united picture, its origin in global pixels.
    shot.doc.clear();
    shot.spans = true;
    shot.selection = QRect(35, 5, 10, 10);
    auto span = CaptureHistory::historyEdit(shot);
    ASSERT_TRUE(span);
    // The united picture starts at (0, -10), so the selection at (35, 5) has its origin at (35,
    // -5).
    EXPECT_EQ(span->origin, QPoint(35, -5));
    // Row 14 of the united picture is row 9 of the cut and global y 4, inside the grey screen. The
    // top left of the cut lies above that screen, where there is no picture, so it is not checked.
    EXPECT_EQ(span->picture.pixel(0, 14 - 5), qRgb(128, 128, 128));
    EXPECT_EQ(span->picture.pixel(9, 0), qRgb(0, 0, 255));
    EXPECT_EQ(span->picture.pixel(9, 9), qRgb(0, 0, 255));

    // Entirely outside the 60x40 united picture, so there is nothing to cut; a shot with no
    // screens gives none as well.
    shot.selection = QRect(500, 500, 5, 5);
    EXPECT_FALSE(CaptureHistory::historyEdit(shot));
    EXPECT_FALSE(CaptureHistory::historyEdit(HistoryShot()));
}
