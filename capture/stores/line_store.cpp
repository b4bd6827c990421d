/*
 * Keeps an ordered list of pictures in memory and mirrors it in index.json, which lies in the same
 * folder as the picture, thumbnail and package files. load() rebuilds the list and clears
 * leftovers. A new picture passes through reserve(), then the caller writes its files, then add()
 * hangs it, or unreserve() gives it up. Changes to the list are saved at once, and add() and
 * setLimit() delete dropped files only after save() has run. Nothing is locked, so the calls must
 * not overlap.
 */
#include "capture/stores/line_store.h"

#include "capture/stores/store_paths.h"
#include "capture/util/capture_util.h"
#include "qx/platform/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace qx::capture::line {

namespace {

namespace pf = qx::platform;

constexpr qint64 maxIndexBytes = 16777216;

// The names the store gives its files: pictures by defaultFileName, thumbnails, packages.
bool isStoreFileName(const QString& name)
{
    // Anchored at both ends: "thumb-7.png" matches, "my-thumb-7.png" does not. sweep() relies on
    // this to leave files with other names alone.
    static const QRegularExpression pattern(
        QStringLiteral("^(Quillet_\\d{8}_\\d{6}(_\\d{1,4})?\\.png|thumb-\\d{1,20}\\.png|project-\\d{1,20}\\.qxedit)$"));
    return pattern.match(name).hasMatch();
}

} // namespace

// A name that passes is a single path component, so joining it to the folder cannot lead
// elsewhere. load() puts the names from the index through this before building paths.
bool safeName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'));
}

bool safeDelete(const QString& folder, const QString& path)
{
    return !path.isEmpty() && safeName(QFileInfo(path).fileName()) && removeFileInFolder(folder, path);
}

Store::Store(const QString& folder)
    : folder_(QDir::cleanPath(folder))
{
}

int Store::indexOf(std::uint64_t id) const
{
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_[i].id == id)
            return int(i);
    }
    return -1;
}

std::optional<Item> Store::find(std::uint64_t id) const
{
    const int i = indexOf(id);
    return i < 0 ? std::nullopt : std::optional<Item>(items_[i]);
}

void Store::deleteFiles(const Item& item) const
{
    for (const QString* path : {&item.file, &item.thumb, &item.project}) {
        if (!path->isEmpty())
            safeDelete(folder_, *path);
    }
}

void Store::deleteUnsharedFiles(const Item& item) const
{
    const auto named = [this](const QString& path) {
        return std::any_of(items_.begin(), items_.end(),
            [&path](const Item& kept) { return kept.file == path || kept.thumb == path || kept.project == path; });
    };
    for (const QString* path : {&item.file, &item.thumb, &item.project}) {
        if (!path->isEmpty() && !named(*path))
            safeDelete(folder_, *path);
    }
}

void Store::load()
{
    items_.clear();
    nextId_ = 1;
    const QString indexFile = folder_ + QLatin1String("/index.json");
    const QJsonDocument document = QJsonDocument::fromJson(readFileUpTo(indexFile, maxIndexBytes));
    if (!document.isObject()) {
        // An index that is there but does not read says nothing about the files: none goes.
        if (!entryExists(indexFile))
            sweep();
        return;
    }
    const QJsonObject index = document.object();
    bool rewrite = false;
    QList<Item> dropped; // their files go once every kept item is known
    for (const QJsonValue& value : index.value(QLatin1String("items")).toArray()) {
        const QJsonObject o = value.toObject();
        const QString fileName = o.value(QLatin1String("file")).toString();
        const QString thumbName = o.value(QLatin1String("thumb")).toString();
        const QString projectName = o.value(QLatin1String("project")).toString();
        const qint64 id = o.value(QLatin1String("id")).toInteger();
        // A missing id reads as 0 and a missing name as empty, so incomplete entries end here too.
        // The project alone may be absent.
        if (id <= 0 || !safeName(fileName) || !safeName(thumbName)
            || (!projectName.isEmpty() && !safeName(projectName))) {
            rewrite = true;
            continue;
        }
        Item item;
        item.id = std::uint64_t(id);
        item.file = folder_ + QLatin1Char('/') + fileName;
        item.thumb = folder_ + QLatin1Char('/') + thumbName;
        if (!projectName.isEmpty())
            item.project = folder_ + QLatin1Char('/') + projectName;
        item.size = QSize(o.value(QLatin1String("w")).toInt(), o.value(QLatin1String("h")).toInt());
        item.created = o.value(QLatin1String("created")).toInteger();
        item.kept = o.value(QLatin1String("kept")).toBool();
        if (indexOf(item.id) >= 0) {
            // The first item with this id may use these files: leave them.
            rewrite = true;
            continue;
        }
        // Without its picture, thumbnail or a real size an item cannot hang and is dropped whole,
        // while a missing package below costs it just the package.
        if (!isRegularFile(item.file) || !isRegularFile(item.thumb) || item.size.isEmpty()) {
            dropped.append(item);
            rewrite = true;
            continue;
        }
        if (!item.project.isEmpty() && !isRegularFile(item.project)) {
            item.project.clear();
            rewrite = true;
        }
        nextId_ = std::max(nextId_, item.id + 1);
        items_.append(item);
    }
    // Waits for the end of the loop because a later entry may share a file: if dropped item 3 and
    // kept item 5 name the same thumbnail, deleting at once would take it from item 5.
    for (const Item& item : dropped)
        deleteUnsharedFiles(item);
    // Needs the finished list, since files that no item names are deleted. For the same reason
    // load() must not run between reserve() and add(): a picture written in between is not in the
    // list yet.
    sweep();
    // The larger value wins: kept ids 3 and 7 give 8, a stored next of 12 raises it to 12, and a
    // missing or negative one leaves 8. Thumbnail and package names are built from the id, so a
    // reused id would reuse file names.
    nextId_ = std::max<std::uint64_t>(
        nextId_, std::uint64_t(std::max<qint64>(0, index.value(QLatin1String("next")).toInteger())));
    // A missing version reads as 0. Such an index is put in order once, oldest first and then kept
    // items to the front: created 5 kept, 3 unkept, 4 kept becomes 4, 5, 3. Saving writes version
    // 2, so later loads leave the user's own order alone.
    if (index.value(QLatin1String("version")).toInt() < 2) {
        std::stable_sort(
            items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.created < b.created; });
        std::stable_partition(items_.begin(), items_.end(), [](const Item& item) { return item.kept; });
        save();
    } else if (rewrite) {
        save();
    }
}

void Store::sweep() const
{
    // What a process killed between a picture's write and the index's left.
    QSet<QString> named;
    for (const Item& item : items_) {
        for (const QString* path : {&item.file, &item.thumb, &item.project}) {
            if (!path->isEmpty())
                named.insert(QFileInfo(*path).fileName());
        }
    }
    removeFilesIn(folder_, [&named](const QFileInfo& entry) {
        const QString name = entry.fileName();
        const QString target = atomicWriteTargetOf(name);
        // A store name goes only when no item uses it, but what an interrupted write left goes
        // even when its target is in use.
        return (isStoreFileName(name) && !named.contains(name)) || target == QLatin1String("index.json")
            || isStoreFileName(target);
    });
}

unsigned Store::save()
{
    if (!makeDataFolder(folder_))
        return pf::error::pathNotFound;
    QJsonArray array;
    // The array order is the order on the line. Bare file names are written, and load() joins them
    // to its own folder.
    for (const Item& item : items_) {
        QJsonObject o{{QLatin1String("id"), qint64(item.id)}, {QLatin1String("file"), QFileInfo(item.file).fileName()},
            {QLatin1String("thumb"), QFileInfo(item.thumb).fileName()}, {QLatin1String("w"), item.size.width()},
            {QLatin1String("h"), item.size.height()}, {QLatin1String("created"), qint64(item.created)},
            {QLatin1String("kept"), item.kept}};
        if (!item.project.isEmpty())
            o.insert(QLatin1String("project"), QFileInfo(item.project).fileName());
        array.append(o);
    }
    const QByteArray bytes = QJsonDocument(
        QJsonObject{{QLatin1String("version"), 2}, {QLatin1String("next"), qint64(nextId_)},
            {QLatin1String("items"),
                array}}).toJson(QJsonDocument::Compact);
    return pf::writeFileAtomically(QFile::encodeName(folder_ + QLatin1String("/index.json")).toStdString(),
        std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

Item Store::reserve(QSize size, bool withProject, std::int64_t created)
{
    Item item;
    // The id is used up even if the item is never added; gaps do no harm.
    item.id = nextId_++;
    item.size = size;
    item.created = created;
    const QString name = defaultFileName(QDateTime::fromMSecsSinceEpoch(created), [this](const QString& candidate) {
        const QString path = folder_ + QLatin1Char('/') + candidate;
        // The picture may not be written yet, so a look at the disk alone could give the same name
        // to two reservations made in the same second.
        return QFileInfo::exists(path) || QFileInfo(path).isSymLink() || reserved_.contains(path);
    });
    if (!name.isEmpty()) {
        item.file = folder_ + QLatin1Char('/') + name;
        reserved_.append(item.file);
    }
    item.thumb = folder_ + QStringLiteral("/thumb-%1.png").arg(item.id);
    if (withProject)
        item.project = folder_ + QStringLiteral("/project-%1.qxedit").arg(item.id);
    return item;
}

QList<Item> Store::add(const Item& item, unsigned* saveError)
{
    // Released even when the item is refused below.
    reserved_.removeAll(item.file);
    if (saveError)
        *saveError = 0;
    if (item.id == 0 || item.file.isEmpty() || indexOf(item.id) >= 0)
        return {};
    const QList<Item> before = items_;
    items_.append(item);
    // The new item counts as well: if it is unkept and has the earliest creation time, it is
    // itself the one dropped.
    const QList<Item> dropped = trim();
    const unsigned error = save();
    if (saveError)
        *saveError = error;
    if (error != 0) {
        // The index on the disk still names the line as it was: so does the store.
        items_ = before;
        return {};
    }
    // Deleted only now, because until the save succeeded the index on disk still named these
    // files.
    for (const Item& gone : dropped)
        deleteFiles(gone);
    return dropped;
}

// Also serves after a refused add(): the files of an item that does not hang are deleted, while
// those of a hanging id stay.
void Store::unreserve(const Item& item)
{
    reserved_.removeAll(item.file);
    if (indexOf(item.id) < 0)
        deleteFiles(item);
}

bool Store::remove(std::uint64_t id)
{
    const int i = indexOf(id);
    if (i < 0)
        return false;
    deleteFiles(items_[i]);
    items_.removeAt(i);
    save();
    return true;
}

void Store::clear(bool all)
{
    const qsizetype before = items_.size();
    items_.removeIf([this, all](const Item& item) {
        if (!all && item.kept)
            return false;
        deleteFiles(item);
        return true;
    });
    // The size changes exactly when something was removed, so an unchanged line is not written
    // again.
    if (items_.size() != before)
        save();
}

bool Store::setKept(std::uint64_t id, bool kept)
{
    const int i = indexOf(id);
    if (i < 0)
        return false;
    if (items_[i].kept == kept)
        return true;
    if (kept) {
        const auto count = std::count_if(items_.begin(), items_.end(), [](const Item& item) { return item.kept; });
        if (count >= maxKept)
            return false;
        Item item = items_.takeAt(i);
        item.kept = true;
        int at = 0;
        // Finds the place after the last kept item. With A and B kept and C and D not, keeping D
        // takes it out, gives position 2 and leaves A, B, D, C.
        for (qsizetype j = 0; j < items_.size(); ++j) {
            if (items_[j].kept)
                at = int(j) + 1;
        }
        items_.insert(at, item);
    } else {
        // The item stays where it is and nothing is trimmed here, so the unkept count may exceed
        // the limit until the next add() or setLimit().
        items_[i].kept = false;
    }
    save();
    return true;
}

bool Store::move(std::uint64_t id, int index)
{
    const int i = indexOf(id);
    if (i < 0)
        return false;
    // The list holds at least the found item, so the upper bound is never below 0. With five
    // items, index 99 becomes 4.
    const int to = std::clamp(index, 0, int(items_.size()) - 1);
    if (to == i)
        return false;
    items_.move(i, to);
    save();
    return true;
}

QList<Item> Store::setLimit(int n)
{
    // A limit of 0 becomes 1 and 80 becomes 50. The index does not store it, so a new Store starts
    // from defaultLimit.
    limit_ = std::clamp(n, 1, maxLimit);
    const QList<Item> dropped = trim();
    if (!dropped.isEmpty())
        save();
    for (const Item& gone : dropped)
        deleteFiles(gone);
    return dropped;
}

QList<Item> Store::trim()
{
    QList<Item> dropped;
    auto unkept = std::count_if(items_.begin(), items_.end(), [](const Item& item) { return !item.kept; });
    // Age decides, not position: with a limit of 2 and unkept items created at 30, 10 and 20, the
    // one from 10 goes. On equal times the leftmost goes. The limit is at least 1, so inside the
    // loop an unkept item exists and oldest cannot stay -1.
    while (unkept > limit_) {
        int oldest = -1;
        for (qsizetype i = 0; i < items_.size(); ++i) {
            if (!items_[i].kept && (oldest < 0 || items_[i].created < items_[oldest].created))
                oldest = int(i);
        }
        dropped.append(items_.takeAt(oldest));
        --unkept;
    }
    return dropped;
}

} // namespace qx::capture::line
