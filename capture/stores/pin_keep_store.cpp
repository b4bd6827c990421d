/*
 * Keeps pins across runs as an index plus separate picture, project and text files, with Store
 * holding the records in memory. A new pin goes through Store::add for an id, Store::fileNames for
 * fresh paths, writeFiles for the bytes and Store::updateFiles, which puts those paths in the
 * record and saves. Replaced or removed files wait in dropped_ until save has no unwritten index
 * left. Store::load rebuilds the records, checks each value it reads and sweeps leftovers.
 * Store::change only marks the index dirty, so a save has to follow it.
 */
#include "capture/stores/pin_keep_store.h"

#include "capture/stores/picture_alpha.h"
#include "capture/stores/pin_history.h"
#include "capture/stores/store_paths.h"
#include "qx/platform/files.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <sys/stat.h>

namespace qx::capture::pinkeep {

namespace {

namespace pf = qx::platform;

// Read caps of 64 MiB, 2 GiB, 256 MiB and 4 MiB. The picture cap is one more than a 32-bit int can
// hold, so these have to stay 64-bit.
constexpr qint64 maxIndexBytes = 67108864;
constexpr qint64 maxPictureBytes = 2147483648;
constexpr qint64 maxProjectBytes = 268435456;
constexpr qint64 maxTextBytes = 4194304;

// Twenty digits leave room for the 19 of the largest qint64. The "-t" marks the files of a
// translation. Loading, sweeping and removing all rely on this pattern, so a new kind of file has
// to be added here as well as in Store::fileNames.
const QRegularExpression& pinFilePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^pin-\\d{1,20}-\\d{1,20}(-t)?\\.(png|qxedit|txt)$"));
    return pattern;
}

constexpr qint64 lastNumber = std::numeric_limits<qint64>::max();

// Takes the counter's number and moves it on; past the last number it wraps
// to 1, skipping numbers still in use, so every name keeps the file pattern.
qint64 takeNumber(qint64& next, const std::function<bool(qint64)>& used)
{
    // With next at 5 and 5 in use, the first round moves next to 6 and the second returns 6,
    // leaving 7. Zero or negative counters start at 1.
    for (;;) {
        const qint64 n = std::max<qint64>(1, next);
        next = n < lastNumber ? n + 1 : 1;
        if (!used(n))
            return n;
    }
}

// Pin 7 with number 12 gives "pin-7-12" in the folder; the caller adds the ending.
QString fileBase(const QString& folder, qint64 id, qint64 number)
{
    return folder + QStringLiteral("/pin-%1-%2").arg(id).arg(number);
}

// A temporary file an interrupted atomic write of the store left behind.
bool isLeftTemporary(const QString& name)
{
    const QString file = atomicWriteTargetOf(name);
    return file == QLatin1String("index.json") || isPinFileName(file);
}

// A new owner-only folder "unreadable-<time>" in the store's folder.
QString makeAsideFolder(const QString& folder)
{
    const QString base = folder + QStringLiteral("/unreadable-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // mkdir both tests and claims the name, so two folders made in the same second become "-2",
    // "-3" and so on. An error other than an existing name would recur with each suffix, so it
    // ends the search with an empty result.
    for (int n = 1; n < 100; ++n) {
        const QString aside = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
        if (::mkdir(QFile::encodeName(aside).constData(), 0700) == 0)
            return aside;
        if (errno != EEXIST)
            break;
    }
    return {};
}

QString indexPath(const QString& folder)
{
    return folder + QLatin1String("/index.json");
}

// Unknown or missing text reads as the full picture. The words have to match those of formText, or
// a saved form is lost on the next load.
int formOf(const QString& text)
{
    if (text == QLatin1String("tile"))
        return 1;
    if (text == QLatin1String("edge"))
        return 2;
    return 0;
}

QString formText(int form)
{
    return form == 1 ? QStringLiteral("tile") : form == 2 ? QStringLiteral("edge") : QStringLiteral("full");
}

// Files are stored by bare name and joined to the folder again in Store::load, so the index holds
// no absolute path. Keys for empty parts are left out, which load reads as parts the pin does not
// have.
QJsonObject itemJson(const Item& item)
{
    const State& s = item.state;
    QJsonObject o{{QLatin1String("id"), item.id}, {QLatin1String("picture"), QFileInfo(item.files.picture).fileName()},
        {QLatin1String("w"), item.size.width()}, {QLatin1String("h"), item.size.height()},
        {QLatin1String("created"), item.created}, {QLatin1String("x"), s.pos.x()}, {QLatin1String("y"), s.pos.y()},
        {QLatin1String("zoom"), s.zoom}, {QLatin1String("fitZoom"), s.fitZoom}, {QLatin1String("opacity"), s.opacity},
        {QLatin1String("topmost"), s.topmost}, {QLatin1String("clickThrough"), s.clickThrough},
        {QLatin1String("framed"), s.framed}, {QLatin1String("screenshot"), s.screenshot},
        {QLatin1String("form"), formText(s.form)}};
    // The tab position is written for an edge tab only; a pin in another form loads with its tab
    // at 0,0.
    if (s.form == 2) {
        o.insert(QLatin1String("tabX"), s.tab.x());
        o.insert(QLatin1String("tabY"), s.tab.y());
    }
    if (!s.group.isEmpty())
        o.insert(QLatin1String("group"), s.group);
    if (!s.source.isEmpty())
        o.insert(QLatin1String("source"), s.source);
    if (!item.files.translated.isEmpty()) {
        o.insert(QLatin1String("translated"), QFileInfo(item.files.translated).fileName());
        o.insert(QLatin1String("translationShown"), s.translationShown);
    }
    const struct {
        const char* key;
        const QString& path;
    } optional[] = {{"project", item.files.project}, {"text", item.files.text}, {"words", item.files.words}};
    for (const auto& file : optional) {
        if (!file.path.isEmpty())
            o.insert(QLatin1String(file.key), QFileInfo(file.path).fileName());
    }
    return o;
}

} // namespace

QStringList Files::list() const
{
    QStringList paths;
    for (const QString* path : {&picture, &translated, &project, &text, &words}) {
        if (!path->isEmpty())
            paths.append(*path);
    }
    return paths;
}

bool isPinFileName(const QString& name)
{
    return pinFilePattern().match(name).hasMatch();
}

bool hasIndex(const QString& folder)
{
    return entryExists(indexPath(folder));
}

bool writeAtomically(const QString& path, const QByteArray& bytes, unsigned* errorOut)
{
    const pf::ErrorCode code = pf::writeFileAtomically(
        QFile::encodeName(path).toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (errorOut)
        *errorOut = code;
    return code == pf::error::success;
}

// The picture goes first because a pin cannot exist without it; a failure there ends the call
// before the other parts are tried. Paths of failed parts are cleared in the caller's Files, so
// the record made from it names only what was written.
bool writeFiles(Files& files, const Content& content, unsigned* errorOut)
{
    const auto failed = [errorOut](unsigned code) {
        if (errorOut)
            *errorOut = code;
        return false;
    };
    if (files.picture.isEmpty())
        return failed(pf::error::invalidParameter);
    if (!makeDataFolder(QFileInfo(files.picture).path()))
        return failed(pf::error::pathNotFound);
    const QByteArray picture = content.pictureBytes.isEmpty() ? encodePng(content.picture) : content.pictureBytes;
    if (picture.isEmpty())
        return failed(pf::error::notEnoughMemory);
    if (!writeAtomically(files.picture, picture, errorOut))
        return false;
    // The paths are references into `files`, so clearing one below changes the caller's copy. Only
    // the translation needs bytes: an empty encoding means it failed, while an empty project or
    // text can still be written.
    struct {
        QString& path;
        QByteArray bytes;
        bool needsBytes;
    } parts[] = {
        {files.translated, files.translated.isEmpty() ? QByteArray() : encodePng(content.translated), true},
        {files.project, content.project, false},
        {files.text, content.text.toUtf8(), false},
        {files.words, content.words.toUtf8(), false},
    };
    for (auto& part : parts) {
        if (part.path.isEmpty())
            continue;
        // The pin is kept without a part that fails; its path is dropped.
        if ((part.needsBytes && part.bytes.isEmpty()) || !writeAtomically(part.path, part.bytes)) {
            QFile::remove(part.path);
            part.path.clear();
        }
    }
    return true;
}

QImage readKeptPicture(const QString& path)
{
    const QByteArray bytes = readFileUpTo(path, maxPictureBytes);
    return bytes.isEmpty() ? QImage() : dropOpaqueAlpha(decodePng(bytes));
}

// A pin whose picture does not read comes back wholly empty, so callers can test the picture
// alone.
Content readFiles(const Files& files)
{
    Content content;
    content.picture = readKeptPicture(files.picture);
    if (content.picture.isNull())
        return {};
    // A translation has to cover the picture exactly; one of another size is dropped, and the
    // words that belong to it are then not read either.
    content.translated = readKeptPicture(files.translated);
    if (content.translated.size() != content.picture.size())
        content.translated = QImage();
    content.project = readFileUpTo(files.project, maxProjectBytes);
    content.text = QString::fromUtf8(readFileUpTo(files.text, maxTextBytes));
    if (!content.translated.isNull())
        content.words = QString::fromUtf8(readFileUpTo(files.words, maxTextBytes));
    return content;
}

// Two checks have to pass before a file goes: its name fits the pin pattern, and
// removeFileInFolder finds it directly in the folder.
bool removeIfPinFile(const QString& folder, const QString& path)
{
    return !path.isEmpty() && isPinFileName(QFileInfo(path).fileName()) && removeFileInFolder(folder, path);
}

// Keeps the saved position while enough of the pin shows on one screen, otherwise moves it fully
// onto the nearest one. With no screens or an empty rectangle there is nothing to measure against,
// so the position is returned unchanged.
QPoint placeRestored(const QRect& pinRect, const QList<QRect>& screens)
{
    if (screens.isEmpty() || pinRect.isEmpty())
        return pinRect.topLeft();
    // At least 64 by 64 pixels have to show, or the full side of a pin smaller than that. The
    // parts on several screens are not added up.
    const int needW = std::min(pinRect.width(), 64);
    const int needH = std::min(pinRect.height(), 64);
    for (const QRect& screen : screens) {
        const QRect shown = screen.intersected(pinRect);
        if (shown.width() >= needW && shown.height() >= needH)
            return pinRect.topLeft();
    }
    const QPoint centre = pinRect.center();
    const QRect* nearest = nullptr;
    qint64 best = 0;
    for (const QRect& screen : screens) {
        // Each term is zero while the centre lies within the screen's span on that axis, so this
        // is the squared distance to the screen's edge. It is held in 64 bits because the squares
        // can exceed an int. On a tie the earlier screen stays.
        const qint64 dx = std::max({screen.left() - centre.x(), 0, centre.x() - screen.right()});
        const qint64 dy = std::max({screen.top() - centre.y(), 0, centre.y() - screen.bottom()});
        const qint64 distance = dx * dx + dy * dy;
        if (!nearest || distance < best) {
            nearest = &screen;
            best = distance;
        }
    }
    const QRect& s = *nearest;
    // A 300 by 200 pin at 2500,100 on a single 1920 by 1080 screen at 0,0 lands at 1620,100:
    // right() is 1919, and 1919 - 300 + 1 is 1620. The inner max handles a pin larger than the
    // screen, which then starts at the screen's left or top edge.
    return {std::min(std::max(pinRect.left(), s.left()), std::max(s.left(), s.right() - pinRect.width() + 1)),
        std::min(std::max(pinRect.top(), s.top()), std::max(s.top(), s.bottom() - pinRect.height() + 1))};
}

Store::Store(const QString& folder)
    : folder_(QDir::cleanPath(folder))
{
}

// Starts from a clean state, so it can be called again, but records not yet saved and removals
// still waiting in dropped_ are forgotten.
void Store::load()
{
    items_.clear();
    dropped_.clear();
    nextId_ = 1;
    nextFile_ = 1;
    dirty_ = false;
    setAside_.clear();

    const QJsonDocument document = QJsonDocument::fromJson(readFileUpTo(indexPath(folder_), maxIndexBytes));
    // A missing index and one that cannot be read both give no object; only the existence check
    // tells them apart. A missing one counts as an empty list, and the sweep below then removes
    // the pin files in the folder.
    if (!document.isObject() && entryExists(indexPath(folder_))) {
        setAsideUnreadable();
        save();
        return;
    }
    const QJsonObject index = document.object();
    QSet<qint64> ids;
    QSet<QString> named;
    for (const QJsonValue& value : index.value(QLatin1String("items")).toArray()) {
        const QJsonObject o = value.toObject();
        Item item;
        item.id = o.value(QLatin1String("id")).toInteger();
        const QString picture = o.value(QLatin1String("picture")).toString();
        item.size = QSize(o.value(QLatin1String("w")).toInt(), o.value(QLatin1String("h")).toInt());
        item.files.picture = folder_ + QLatin1Char('/') + picture;
        // A record needs a positive id not seen before, a picture name of the store's own form, a
        // non-empty size and a real file. The name check also keeps out slashes, so a record
        // cannot point outside the folder. Of two records with one id, the first wins.
        bool keep = item.id > 0 && !ids.contains(item.id) && isPinFileName(picture) && !item.size.isEmpty()
            && isRegularFile(item.files.picture);
        const struct {
            const char* key;
            QString* path;
        } optional[] = {{"translated", &item.files.translated}, {"project", &item.files.project},
            {"text", &item.files.text}, {"words", &item.files.words}};
        for (const auto& file : optional) {
            const QString name = o.value(QLatin1String(file.key)).toString();
            if (name.isEmpty())
                continue;
            // A malformed name discards the whole record, while a well-formed name whose file is
            // gone only costs the pin that part. Both mark the index dirty so that it is rewritten
            // without them.
            if (!isPinFileName(name)) {
                keep = false;
                break;
            }
            *file.path = folder_ + QLatin1Char('/') + name;
            if (!isRegularFile(*file.path)) {
                file.path->clear();
                dirty_ = true;
            }
        }
        if (!keep) {
            dirty_ = true;
            continue;
        }
        State& s = item.state;
        item.created = o.value(QLatin1String("created")).toInteger(0);
        s.pos = QPoint(o.value(QLatin1String("x")).toInt(0), o.value(QLatin1String("y")).toInt(0));
        // Values out of range are pulled to the nearest bound, so a stored zoom of 0 becomes 0.01
        // and one of 100 becomes 64. Missing values take the defaults of State.
        s.zoom = std::clamp(o.value(QLatin1String("zoom")).toDouble(1.0), 0.01, 64.0);
        s.fitZoom = std::clamp(o.value(QLatin1String("fitZoom")).toDouble(1.0), 0.01, 1.0);
        s.opacity = std::clamp(o.value(QLatin1String("opacity")).toDouble(1.0), 0.1, 1.0);
        s.topmost = o.value(QLatin1String("topmost")).toBool(true);
        s.clickThrough = o.value(QLatin1String("clickThrough")).toBool(false);
        s.framed = o.value(QLatin1String("framed")).toBool(true);
        s.screenshot = o.value(QLatin1String("screenshot")).toBool(true);
        s.form = formOf(o.value(QLatin1String("form")).toString());
        s.tab = QPoint(o.value(QLatin1String("tabX")).toInt(0), o.value(QLatin1String("tabY")).toInt(0));
        s.group = o.value(QLatin1String("group")).toString();
        s.source = o.value(QLatin1String("source")).toString();
        // Without its translated picture a pin cannot show a translation, so the flag stays false
        // whatever the index says.
        if (!item.files.translated.isEmpty())
            s.translationShown = o.value(QLatin1String("translationShown")).toBool(false);
        for (const QString& path : item.files.list())
            named.insert(QFileInfo(path).fileName());
        ids.insert(item.id);
        // The counter ends above each kept id: a stored nextId of 5 beside a pin with id 9 gives
        // 10. The last number is not increased, as that would overflow; takeNumber wraps from
        // there.
        nextId_ = std::max(nextId_, item.id < lastNumber ? item.id + 1 : lastNumber);
        items_.push_back(item);
    }
    nextId_ = std::max(nextId_, index.value(QLatin1String("nextId")).toInteger(0));
    nextFile_ = std::max(nextFile_, index.value(QLatin1String("nextFile")).toInteger(0));

    // Names were collected from accepted records only, so files of discarded records go too,
    // unless an accepted one shares them. Other names in the folder are left alone.
    removeFilesIn(folder_, [&named](const QFileInfo& entry) {
        const QString name = entry.fileName();
        return (isPinFileName(name) && !named.contains(name)) || isLeftTemporary(name);
    });
    save();
}

// Leaves the index dirty in each case, so that the save following it in load writes a new, empty
// one.
void Store::setAsideUnreadable()
{
    // The index says nothing about the files then: none is swept. When there
    // are pictures, they go aside whole with the index, for the person.
    const QStringList names
        = QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const bool pictures
        = std::any_of(names.begin(), names.end(), [](const QString& name) { return isPinFileName(name); });
    dirty_ = true;
    if (!pictures)
        return;
    const QString aside = makeAsideFolder(folder_);
    if (aside.isEmpty()) {
        qWarning().noquote() << "Screen capture: kept pins cannot be set aside in" << folder_;
        return;
    }
    int moved = 0;
    for (const QString& name : names) {
        // Index, pin files and leftover temporaries move; anything else in the folder stays,
        // including earlier aside folders.
        if (name != QLatin1String("index.json") && !isPinFileName(name) && !isLeftTemporary(name))
            continue;
        const pf::ErrorCode code
            = pf::moveFileNoReplace(QFile::encodeName(folder_ + QLatin1Char('/') + name).toStdString(),
                QFile::encodeName(aside + QLatin1Char('/') + name).toStdString());
        moved += code == pf::error::success;
    }
    qWarning().noquote() << "Screen capture: the kept pins' index does not read;" << moved << "files set aside in"
                         << aside;
    setAside_ = aside;
}

bool Store::save()
{
    // Records without a picture live in memory only and are skipped. The counters are written
    // along with the records, so numbers of removed pins are not handed out again after a restart.
    if (dirty_) {
        QJsonArray array;
        for (const Item& item : items_) {
            if (!item.files.picture.isEmpty())
                array.append(itemJson(item));
        }
        const QJsonObject index{{QLatin1String("version"), 1}, {QLatin1String("nextId"), nextId_},
            {QLatin1String("nextFile"), nextFile_}, {QLatin1String("items"), array}};
        // Set beforehand to cover a folder that cannot be made; once the write is reached it
        // stores its own result here, success included. On failure dirty_ and dropped_ stay as
        // they are, so a later save tries again.
        saveError_ = pf::error::pathNotFound;
        if (!makeDataFolder(folder_)
            || !writeAtomically(indexPath(folder_), QJsonDocument(index).toJson(QJsonDocument::Compact), &saveError_))
            return false;
        dirty_ = false;
    }
    // Reached only when the index on disk no longer names these files. Removing them earlier could
    // leave a saved record pointing at a missing picture after a crash.
    const QList<Files> dropped = std::exchange(dropped_, {});
    for (const Files& files : dropped)
        removeFiles(files);
    return true;
}

// The files are queued first, so if the save fails they wait for the next successful one.
void Store::saveThenRemove(const QList<Files>& dropped)
{
    dropped_.append(dropped);
    save();
}

// Does not mark the index dirty, since a record without a picture is not written; updateFiles does
// that once the files exist.
qint64 Store::add(const State& state, QSize pictureSize, qint64 created)
{
    Item item;
    item.id = takeNumber(nextId_, [this](qint64 id) { return find(id) != nullptr; });
    item.state = state;
    item.size = pictureSize;
    item.created = created;
    items_.push_back(item);
    return item.id;
}

// False for an unknown id or an equal state. It does not write, so a run of changes, such as a pin
// being dragged, can share one save.
bool Store::change(qint64 id, const State& state)
{
    Item* item = find(id);
    if (!item || item->state == state)
        return false;
    item->state = state;
    if (!item->files.picture.isEmpty())
        dirty_ = true;
    return true;
}

// Each call takes a new number, so writing new content leaves the files named by the saved index
// untouched until updateFiles switches over. Only paths are made here, one for each part that has
// content.
Files Store::fileNames(qint64 id, const Content& content)
{
    const Item* owner = find(id);
    const qint64 number = takeNumber(nextFile_, [&](qint64 n) {
        // The dot ends the number: without it, number 1 would also match "pin-7-12.png".
        return owner && owner->files.picture.startsWith(fileBase(folder_, id, n) + QLatin1Char('.'));
    });
    const QString base = fileBase(folder_, id, number);
    Files files;
    files.picture = base + QLatin1String(".png");
    if (!content.translated.isNull())
        files.translated = base + QLatin1String("-t.png");
    if (!content.project.isEmpty())
        files.project = base + QLatin1String(".qxedit");
    if (!content.text.isEmpty())
        files.text = base + QLatin1String(".txt");
    if (!content.words.isEmpty())
        files.words = base + QLatin1String("-t.txt");
    return files;
}

void Store::updateFiles(qint64 id, const Files& files, QSize pictureSize)
{
    Item* item = find(id);
    // The pin may have been removed while its files were being written; nothing would name them,
    // so they are deleted at once.
    if (!item) {
        removeFiles(files);
        return;
    }
    // With equal paths the old set is the new one, and queuing it for removal would delete the
    // files in use.
    if (item->files == files)
        return;
    const Files old = std::exchange(item->files, files);
    item->size = pictureSize;
    dirty_ = true;
    saveThenRemove({old});
}

// The paths are copied before the erase, which destroys the record. A pin that never had a picture
// is not in the index, so its removal needs no write.
bool Store::remove(qint64 id)
{
    const auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& item) { return item.id == id; });
    if (it == items_.end())
        return false;
    const Files files = it->files;
    if (!files.picture.isEmpty())
        dirty_ = true;
    items_.erase(it);
    saveThenRemove({files});
    return true;
}

void Store::clear()
{
    // Written even when no record had a picture, so that the counters stay
    // past every name handed out and a store opened here later takes new ones.
    dirty_ = true;
    QList<Files> dropped;
    for (const Item& item : items_)
        dropped.append(item.files);
    items_.clear();
    saveThenRemove(dropped);
}

// The pointer goes into the vector and is valid only until a record is added or removed or the
// store is loaded again.
Item* Store::find(qint64 id)
{
    const auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& item) { return item.id == id; });
    return it == items_.end() ? nullptr : &*it;
}

// For files written but perhaps not taken over by a record. The whole set of five paths is
// compared, so a set differing in one path counts as not named.
void Store::discardFiles(const Files& files)
{
    const bool named
        = std::any_of(items_.begin(), items_.end(), [&files](const Item& item) { return item.files == files; });
    if (!named)
        removeFiles(files);
}

// Deletes at once, without looking at the index, so the caller has to know that no saved record
// still needs these files.
void Store::removeFiles(const Files& files)
{
    for (const QString& path : files.list())
        removeIfPinFile(folder_, path);
}

} // namespace qx::capture::pinkeep
