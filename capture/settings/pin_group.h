#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace qx::capture {

// The user's pin groups and which of them is shown. The default group has the
// empty id and is never stored; at most 20 custom groups "g<n>" follow it.
class PinGroups {
public:
    static constexpr int maxGroups = 20;
    static constexpr int maxNameLength = 32;

    struct Group {
        QString id;
        QString name;
        bool operator==(const Group&) const = default;
    };

    struct Added {
        QString id;
        QString name;
        bool ok = false;
    };

    // Replaces the groups with those of a stored JSON array; keeps showAll.
    void load(const QString& json);
    // Compact JSON array of {"id","name"}; empty without custom groups.
    QString toJson() const;

    const std::vector<Group>& groups() const { return groups_; }
    // The default group first, then the custom groups.
    QList<Group> entries() const;
    bool exists(const QString& id) const;
    QString normalise(const QString& id) const;
    bool isShown(const QString& id) const;
    QString name(const QString& id) const;
    static QString allName();

    QString current() const { return current_; }
    bool showAll() const { return showAll_; }
    // "*" while all groups are shown, else the current id.
    QString currentKey() const;
    void setCurrent(const QString& key);
    void select(const QString& id);
    void setShowAll(bool on) { showAll_ = on; }
    std::optional<QString> next() const;

    // The simplified name, or empty with the problem in `error`.
    QString validateName(const QString& name, const QString& leaveOut, QString* error = nullptr) const;
    Added add(const QString& name, QString* error = nullptr);
    bool remove(const QString& id);
    bool rename(const QString& id, const QString& name, QString* error = nullptr);
    QString suggestedName() const;

private:
    int indexOf(const QString& id) const; // -1 when no custom group has it

    std::vector<Group> groups_;
    QString current_;
    bool showAll_ = false;
    int nextNumber_ = 1;
};

} // namespace qx::capture
