#pragma once

// The clothesline's hung pictures on disk: "index.json", each picture's PNG,
// its stored thumbnail and its annotation package, their order on the line,
// which are kept, and how many unkept ones may hang. GUI thread only.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace qx::capture::line {

struct Item {
    std::uint64_t id = 0;
    QString file;
    QString thumb;
    QString project;
    QSize size;
    std::int64_t created = 0;
    bool kept = false;
};

class Store {
public:
    static constexpr int defaultLimit = 12;
    static constexpr int maxLimit = 50;
    static constexpr int maxKept = 12;

    explicit Store(const QString& folder);

    QString folder() const { return folder_; }
    int limit() const { return limit_; }
    const QList<Item>& items() const { return items_; }
    std::optional<Item> find(std::uint64_t id) const;

    // Reads the index, then deletes the store's files it does not name and
    // what interrupted writes left; an index that is there but does not read
    // deletes nothing.
    void load();
    // Writes the index; the Win32 error number of a failed write, 0 when it was written.
    unsigned save();
    // A new item with fresh file names; nothing is written and it does not hang
    // yet. The file is empty when no free name is left for its time.
    Item reserve(QSize size, bool withProject, std::int64_t created);
    // Hangs a written item at the right end; an item without a picture file,
    // with id 0 or an id that hangs already is refused. The pictures the limit
    // drops come back, their files deleted; `saveError` gets what save() gave
    // (0 when refused). When the index cannot be written the line stays as it
    // was and nothing is dropped.
    QList<Item> add(const Item& item, unsigned* saveError = nullptr);
    void unreserve(const Item& item);
    bool remove(std::uint64_t id);
    void clear(bool all);
    bool setKept(std::uint64_t id, bool kept);
    bool move(std::uint64_t id, int index);
    QList<Item> setLimit(int n);

private:
    int indexOf(std::uint64_t id) const;
    void sweep() const;
    void deleteFiles(const Item& item) const;
    // Deletes the item's files that no item in the line names.
    void deleteUnsharedFiles(const Item& item) const;
    // Takes the oldest unkept items above the limit out; their files stay.
    QList<Item> trim();

    QString folder_;
    QList<Item> items_;
    QStringList reserved_;
    std::uint64_t nextId_ = 1;
    int limit_ = defaultLimit;
};

bool safeName(const QString& name);
// Deletes the file only when it is a regular file directly inside the folder.
bool safeDelete(const QString& folder, const QString& path);

} // namespace qx::capture::line
