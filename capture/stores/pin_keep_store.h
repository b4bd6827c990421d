#pragma once

// The kept pins on disk: "index.json" with one record a pin and the files of
// each pin's picture and texts, all inside the store's own folder. New files
// always get new names; files leave the folder only after the index that
// drops them was saved.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace qx::capture::pinkeep {

struct State {
    QPoint pos;
    double zoom = 1.0;
    double fitZoom = 1.0;
    double opacity = 1.0;
    bool topmost = true;
    bool clickThrough = false;
    bool framed = true;
    bool screenshot = true;
    bool translationShown = false;
    int form = 0; // 0 full picture, 1 tile, 2 edge tab
    QPoint tab;
    QString group;
    QString source;

    bool operator==(const State&) const = default;
};

// The five files of a pin; empty paths for files it does not have.
struct Files {
    QString picture;
    QString translated;
    QString project;
    QString text;
    QString words;

    bool operator==(const Files&) const = default;
    QStringList list() const;
};

struct Item {
    qint64 id = 0;
    State state;
    QSize size;
    qint64 created = 0;
    Files files;
};

struct Content {
    QImage picture;
    QByteArray pictureBytes; // already PNG; used instead of encoding the picture
    QImage translated;
    QByteArray project;
    QString text;
    QString words;
};

class Store {
public:
    explicit Store(const QString& folder);

    QString folder() const { return folder_; }
    bool isDirty() const { return dirty_; }

    // Reads the index and sweeps the files it does not name. An index that is
    // there but does not read sweeps nothing: the pictures and the index are
    // moved into a new "unreadable-<time>" folder (setAsideFolder) and the
    // store starts empty.
    void load();
    // Where the last load set the files of an unreadable index aside; empty when it did not.
    QString setAsideFolder() const { return setAside_; }
    // Writes the index when dirty; true when nothing is left to write.
    bool save();
    // The Win32 error number of the last index write, 0 when it worked.
    unsigned saveError() const { return saveError_; }

    qint64 add(const State& state, QSize pictureSize, qint64 created);
    bool change(qint64 id, const State& state);
    Files fileNames(qint64 id, const Content& content);
    void updateFiles(qint64 id, const Files& files, QSize pictureSize);
    bool remove(qint64 id);
    void clear();
    Item* find(qint64 id);
    const std::vector<Item>& items() const { return items_; }
    void discardFiles(const Files& files);
    void removeFiles(const Files& files);

private:
    void saveThenRemove(const QList<Files>& dropped);
    void setAsideUnreadable();

    QString folder_;
    std::vector<Item> items_;
    qint64 nextId_ = 1;
    qint64 nextFile_ = 1;
    bool dirty_ = false;
    unsigned saveError_ = 0;
    QString setAside_;
    // Files the index no longer names, removed once a save has succeeded.
    QList<Files> dropped_;
};

// Whether anything stands where the folder's index goes, readable or not.
bool hasIndex(const QString& folder);
// Writes a pin's files. Without its picture nothing is kept and the result is
// false, with the Win32 error number in `errorOut` when given; a part that
// fails is removed and its path cleared, the rest is kept.
bool writeFiles(Files& files, const Content& content, unsigned* errorOut = nullptr);
bool writeAtomically(const QString& path, const QByteArray& bytes, unsigned* errorOut = nullptr);
Content readFiles(const Files& files);
QImage readKeptPicture(const QString& path);
bool removeIfPinFile(const QString& folder, const QString& path);
bool isPinFileName(const QString& name);
QPoint placeRestored(const QRect& pinRect, const QList<QRect>& screens);

} // namespace qx::capture::pinkeep
