/*
 * Models an edit as a Command object that can write itself into a Document and take itself out
 * again, each time answering with a Change that tells the caller what to refresh. Commands keep
 * old and new values, ids or positions, filled in partly by constructors and partly by apply, so
 * revert depends on that state being recorded first. UndoStack owns the commands while the
 * Document stays with the caller, who must pass the same one to run, undo and redo.
 */
#pragma once

// Undoable changes of an annotation document, the record of what each
// application changed, and the stack that merges and limits them.

#include "capture/annotation/annotation_records.h"

#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

namespace qx::capture::annot {

struct Change {
    QList<std::uint32_t> ids;
    // Encloses the whole change. It stays empty for a pure crop change.
    QRectF dirty;
    // Finer pieces of dirty, filled in when they are worth using; empty means dirty alone counts.
    // Read both through regions().
    QList<QRectF> rects;
    bool numbers = false;
    bool redactions = false;
    bool crop = false;

    QList<QRectF> regions() const;
    void unite(const Change& other);
};

class Command {
public:
    explicit Command(QString label)
        : label(std::move(label))
    {
    }
    virtual ~Command() = default;
    virtual Change apply(Document& document) = 0;
    virtual Change revert(Document& document) = 0;
    // Called on the older command with the newer one, which is already applied. Returning true
    // means this command now covers both and the newer one can be discarded.
    virtual bool mergeWith(const Command& next);

    QString label;
};

using CommandPtr = std::unique_ptr<Command>;

class AddItems : public Command {
public:
    explicit AddItems(QList<Item> items, int index = -1);
    Change apply(Document& document) override;
    Change revert(Document& document) override;

    QList<Item> items;
    // Position of the first item, with the rest following it. A negative value leaves the choice
    // to the document.
    int index;
    // Document counters from before the insert, written by apply and put back by revert.
    std::uint32_t savedNextId = 0;
    std::uint32_t savedNextSeq = 0;
};

class Batch : public Command {
public:
    explicit Batch(std::vector<CommandPtr> commands);
    Change apply(Document& document) override;
    Change revert(Document& document) override;

    std::vector<CommandPtr> commands;
};

class MoveItems : public Command {
public:
    MoveItems(QList<std::uint32_t> ids, QPoint delta);
    Change apply(Document& document) override;
    Change revert(Document& document) override;
    bool mergeWith(const Command& next) override;

    QList<std::uint32_t> ids;
    QPoint delta;
    // Both commands must have this set to merge; clearing it keeps a move as an undo step of its
    // own.
    bool mergeable = true;
};

class RemoveItems : public Command {
public:
    explicit RemoveItems(QList<std::uint32_t> ids);
    Change apply(Document& document) override;
    Change revert(Document& document) override;

    QList<std::uint32_t> ids;
    QList<Item> removed;
    // Ascending and parallel to removed: positions[i] is where removed[i] stood before the
    // removal.
    QList<int> positions;
};

class Renumber : public Command {
public:
    // Reads the old pinned value from the document, so construct it before the change. An empty
    // pinned clears the pin.
    Renumber(const Document& document, std::uint32_t id, std::optional<int> pinned);
    Change apply(Document& document) override;
    Change revert(Document& document) override;

    std::uint32_t id;
    std::optional<int> before;
    std::optional<int> after;
};

class Reorder : public Command {
public:
    Reorder(std::uint32_t id, int to);
    Change apply(Document& document) override;
    Change revert(Document& document) override;

    std::uint32_t id;
    int from = -1;
    int to;
};

class ReplaceDocument : public Command {
public:
    ReplaceDocument(Document before, Document after);
    Change apply(Document& document) override;
    Change revert(Document& document) override;

    Document before;
    Document after;
};

class Reshape : public Command {
public:
    Reshape(std::uint32_t id, Item before, Item after);
    Change apply(Document& document) override;
    Change revert(Document& document) override;
    bool mergeWith(const Command& next) override;

    std::uint32_t id;
    Item before;
    Item after;
    bool mergeable = true;
};

class Restyle : public Command {
public:
    // Takes the old styles from the document, which must not have the new ones yet. The other
    // constructor is given both lists and needs no document.
    Restyle(const Document& document, QList<std::uint32_t> ids, QList<Style> styles);
    Restyle(QList<std::uint32_t> ids, QList<Style> before, QList<Style> after);
    Change apply(Document& document) override;
    Change revert(Document& document) override;
    bool mergeWith(const Command& next) override;

    QList<std::uint32_t> ids;
    QList<Style> before;
    QList<Style> after;
    bool mergeable = true;
};

class Retext : public Command {
public:
    Retext(const Document& document, std::uint32_t id, QString text);
    Change apply(Document& document) override;
    Change revert(Document& document) override;

    std::uint32_t id;
    QString before;
    QString after;
};

class SetCrop : public Command {
public:
    SetCrop(const Document& document, QRect crop);
    Change apply(Document& document) override;
    Change revert(Document& document) override;

    QRect before;
    QRect after;
};

class SetSeries : public Command {
public:
    SetSeries(std::uint32_t seriesId, std::optional<Series> before, std::optional<Series> after,
        std::uint32_t currentBefore, std::uint32_t currentAfter);
    Change apply(Document& document) override;
    Change revert(Document& document) override;

    std::uint32_t seriesId;
    std::optional<Series> before;
    std::optional<Series> after;
    // For both current fields, 0 means that currentSeries is not touched.
    std::uint32_t currentBefore;
    std::uint32_t currentAfter;

private:
    Change set(Document& document, const std::optional<Series>& series, std::uint32_t current) const;
};

CommandPtr newSeriesCommand(const Document& document);
CommandPtr seriesFormatCommand(const Document& document, std::uint32_t id, NumberFormat format);
CommandPtr seriesStartCommand(const Document& document, std::uint32_t id, int start);

class UndoStack {
public:
    // Applies the command and records it; now is in milliseconds, on the same clock as for add.
    Change run(CommandPtr command, Document& document, std::int64_t now);
    // Records without applying, so the document must already contain the change.
    void add(CommandPtr command, std::int64_t now);
    Change undo(Document& document);
    Change redo(Document& document);
    bool canUndo() const { return appliedCount > 0; }
    bool canRedo() const { return appliedCount < int(commands.size()); }
    QString undoLabel() const;
    QString redoLabel() const;
    void clear();
    int size() const { return int(commands.size()); }

    static constexpr int limit = 200;
    // Longest gap between two pushes that may still merge, with 700 itself included.
    static constexpr std::int64_t mergeWindowMs = 700;

private:
    void push(CommandPtr command, std::int64_t now);

    std::vector<CommandPtr> commands;
    // Commands before this index are applied, those from it on are undone. It stays within 0 and
    // commands.size().
    int appliedCount = 0;
    std::int64_t lastPush = 0;
    bool mergeOpen = false;
};

} // namespace qx::capture::annot
