/*
 * Applies and reverts edits to a Document and reports the area and the kinds of data they touched.
 * An edit to items, numbering or series takes a ChangeSnapshot first, changes the document, and
 * hands both to makeChange, which joins the old and new areas; document replacement and cropping
 * build their Change directly. Item commands look their targets up by id at the time they run, and
 * an id that is gone is skipped. UndoStack holds one command list split by appliedCount into
 * applied and undone commands, so commands are reverted in the reverse order of their application.
 */
#include "capture/annotation/undo_commands.h"

#include "capture/annotation/hit_testing.h"
#include "capture/annotation/item_shapes.h"
#include "capture/annotation/text_layout.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>

namespace qx::capture::annot {

namespace {

// Gives tr() the context "Annotation". The QT_TRANSLATE_NOOP calls further down name the same
// context, and the two must stay equal or those labels are not found in the translations.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Annotation)
};

struct SpotlightLook {
    bool present = false;
    QRgb color = 0;
    int opacity = 0;

    bool operator==(const SpotlightLook&) const = default;
};

// The last spotlight with a non-empty rectangle decides the look, since later matches overwrite
// earlier ones. Opacity is clamped to 10..100, so changing it from 5 to 8 gives 10 both times and
// does not count as a new look.
SpotlightLook spotlightLook(const Document& document)
{
    SpotlightLook look;
    for (const Item& item : document.items) {
        if (item.kind == Kind::Spotlight && !itemRect(item).isEmpty())
            look = {true, item.style.color, std::clamp(item.style.spotlightOpacity, 10, 100)};
    }
    return look;
}

using Numbering = std::optional<QHash<std::uint32_t, int>>;

// A badge's bounds depend on the number it shows, so its value is looked up in the numbering.
// Without a numbering, or for an id not in it, the value 1 stands in.
QRectF boundsOf(const Document& document, const Item& item, const Numbering& numbering)
{
    const int value = numbering && numbering->contains(item.id) ? numbering->value(item.id) : 1;
    return itemBoundsFor(item, document.dpr, value, document.seriesFormat(item.series));
}

// An unfilled rectangle adds four border strips instead of its whole area, so its untouched inside
// is left out. With width 4, s is 7 and both sides must exceed 22; bounds of 100x60 then give two
// strips of 100x7 and two of 7x46. The side strips start below the top one, so they do not overlap
// it. Smaller or filled items add their full bounds.
void addDirtyRects(QList<QRectF>& list, const Item& item, const QRectF& b)
{
    const double s = item.style.width + 3;
    if (item.kind == Kind::Rect && item.style.fill == Fill::None && b.width() > 2 * s + 8 && b.height() > 2 * s + 8) {
        list.append(QRectF(b.left(), b.top(), b.width(), s));
        list.append(QRectF(b.left(), b.bottom() - s, b.width(), s));
        list.append(QRectF(b.left(), b.top() + s, s, b.height() - 2 * s));
        list.append(QRectF(b.right() - s, b.top() + s, s, b.height() - 2 * s));
        return;
    }
    list.append(b);
}

// Covers each number badge in the document, not just the edited ones, because one edit can change
// the values that other badges show.
QRectF numberRegion(const Document& document, const Numbering& numbering)
{
    QRectF region;
    for (const Item& item : document.items) {
        if (item.kind == Kind::Number)
            region |= boundsOf(document, item, numbering);
    }
    return region;
}

bool touchesNumber(const Document& document, const QList<std::uint32_t>& ids)
{
    const ItemIndex index(document);
    return std::any_of(ids.begin(), ids.end(), [&](std::uint32_t id) {
        const Item* item = index.find(document, id);
        return item && item->kind == Kind::Number;
    });
}

// Numbering the whole document is skipped unless the edit can renumber badges or one of the ids is
// itself a badge, whose bounds need its value.
Numbering numberingFor(const Document& document, const QList<std::uint32_t>& ids, bool numbers)
{
    if (numbers || touchesNumber(document, ids))
        return numberValues(document);
    return std::nullopt;
}

// State from before an edit that can't be recovered afterwards. It must be taken before the
// document is touched; makeChange then measures the same ids again and compares.
struct ChangeSnapshot {
    QList<std::uint32_t> ids;
    bool numbers = false;
    QList<QRect> redactionRects;
    SpotlightLook spotlight;
    QRectF dirty;
    QList<QRectF> rects;
    QRectF numberRegion;
};

// Adds the bounds of every existing id to dirty and its strips to rects.
void addItemAreas(const Document& document, const QList<std::uint32_t>& ids, const Numbering& numbering, QRectF& dirty,
    QList<QRectF>& rects)
{
    const ItemIndex index(document);
    for (std::uint32_t id : ids) {
        if (const Item* item = index.find(document, id)) {
            const QRectF b = boundsOf(document, *item, numbering);
            dirty |= b;
            addDirtyRects(rects, *item, b);
        }
    }
}

ChangeSnapshot snapshot(const Document& document, QList<std::uint32_t> ids, bool numbers)
{
    ChangeSnapshot s;
    s.ids = std::move(ids);
    s.numbers = numbers;
    s.redactionRects = redactionRects(document);
    s.spotlight = spotlightLook(document);
    const Numbering numbering = numberingFor(document, s.ids, numbers);
    addItemAreas(document, s.ids, numbering, s.dirty, s.rects);
    if (numbers)
        s.numberRegion = numberRegion(document, numbering);
    return s;
}

// Call this after the edit, with the snapshot taken before it. Starting from the old areas and
// adding the new ones covers both where an item was and where it is now. An item that was added or
// removed contributes just the side on which it exists.
Change makeChange(const ChangeSnapshot& s, const Document& document)
{
    Change change;
    change.ids = s.ids;
    change.dirty = s.dirty;
    QList<QRectF> r = s.rects;
    // Recomputed rather than kept from the snapshot, since the edit may have changed the values
    // and with them the badge sizes.
    const Numbering numbering = numberingFor(document, s.ids, s.numbers);
    addItemAreas(document, s.ids, numbering, change.dirty, r);
    if (s.numbers) {
        change.numbers = true;
        const QRectF n = s.numberRegion | numberRegion(document, numbering);
        change.dirty |= n;
        r.append(n);
    }
    const QList<QRect> now = redactionRects(document);
    // If the redaction list differs at all, both old and new rectangles are added, including those
    // that did not move.
    if (now != s.redactionRects) {
        change.redactions = true;
        for (const QList<QRect>* list : {&s.redactionRects, &now}) {
            for (const QRect& rect : *list) {
                change.dirty |= QRectF(rect);
                r.append(QRectF(rect));
            }
        }
    }
    // A changed look affects the picture outside the spotlight's own bounds too, so the whole
    // canvas is reported.
    if (spotlightLook(document) != s.spotlight) {
        const QRectF canvas(QPointF(0, 0), QSizeF(document.canvas));
        change.dirty |= canvas;
        r.append(canvas);
    }
    // Separate rectangles are kept if their summed area is under half of the enclosing one. A
    // 10x10 item moved from (0,0) to (90,90) sums to 200 against 10000 / 2, so they stay; restyled
    // in place it sums to 200 against 50, and rects stays empty, which leaves dirty to describe
    // the change. Overlaps are counted twice in the sum.
    if (r.size() >= 2) {
        double area = 0;
        for (const QRectF& rect : r)
            area += rect.width() * rect.height();
        if (area < change.dirty.width() * change.dirty.height() / 2)
            change.rects = r;
    }
    return change;
}

bool anyNumber(const QList<Item>& items)
{
    return std::any_of(items.begin(), items.end(), [](const Item& item) { return item.kind == Kind::Number; });
}

QList<std::uint32_t> idsOf(const QList<Item>& items)
{
    QList<std::uint32_t> ids;
    for (const Item& item : items)
        ids.append(item.id);
    return ids;
}

void removeById(Document& document, std::uint32_t id)
{
    const int index = document.indexOf(id);
    if (index >= 0)
        document.items.removeAt(index);
}

// Pairs ids and styles by position, so both lists must be in the same order. If one is shorter,
// the surplus of the other is ignored.
Change restyle(Document& document, const QList<std::uint32_t>& ids, const QList<Style>& styles)
{
    const ChangeSnapshot s = snapshot(document, ids, false);
    const ItemIndex index(document);
    for (qsizetype i = 0; i < std::min(ids.size(), styles.size()); ++i) {
        if (Item* item = index.find(document, ids[i]))
            item->style = styles[i];
    }
    return makeChange(s, document);
}

// Overwrites the whole item, id included. The target must carry the same id, because makeChange
// finds the new area by looking up the old one.
Change reshape(Document& document, std::uint32_t id, const Item& target, bool numbers)
{
    const ChangeSnapshot s = snapshot(document, {id}, numbers);
    if (Item* item = document.findItem(id))
        *item = target;
    return makeChange(s, document);
}

// Takes no snapshot and reports everything as changed. The ids and sizes of the old document are
// read before the assignment overwrites them. The area spans both canvases: 800x600 replaced by
// 600x900 gives 800x900.
Change replace(Document& document, const Document& target)
{
    Change change;
    change.ids = idsOf(document.items);
    for (std::uint32_t id : idsOf(target.items)) {
        if (!change.ids.contains(id))
            change.ids.append(id);
    }
    change.dirty = QRectF(0, 0, std::max(document.canvas.width(), target.canvas.width()),
        std::max(document.canvas.height(), target.canvas.height()));
    change.numbers = change.redactions = change.crop = true;
    document = target;
    return change;
}

// If an id occurs twice the later entry wins, the same choice SetSeries::set makes. The pointer
// goes into document.series, so it must not be used after that list changes.
const Series* lastSeries(const Document& document, std::uint32_t id)
{
    const Series* found = nullptr;
    for (const Series& s : document.series) {
        if (s.id == id)
            found = &s;
    }
    return found;
}

} // namespace

QList<QRectF> Change::regions() const
{
    if (!rects.isEmpty())
        return rects;
    if (!dirty.isEmpty())
        return {dirty};
    return {};
}

// The rects are joined before dirty grows, because regions() falls back to dirty when this side
// has no rects; the other order would add the other change's area to that fallback. If neither
// side has rects, the list stays empty and the united dirty speaks for both.
void Change::unite(const Change& other)
{
    for (std::uint32_t id : other.ids) {
        if (!ids.contains(id))
            ids.append(id);
    }
    if (!rects.isEmpty() || !other.rects.isEmpty())
        rects = regions() + other.regions();
    dirty |= other.dirty;
    numbers = numbers || other.numbers;
    redactions = redactions || other.redactions;
    crop = crop || other.crop;
}

bool Command::mergeWith(const Command&)
{
    return false;
}

AddItems::AddItems(QList<Item> items, int index)
    : Command(Text::tr("添加"))
    , items(std::move(items))
    , index(index)
{
}

// Ids are given out on the first run and stored in the command's own items. A redo finds them set
// and inserts the same ids, so later commands that refer to them still match.
Change AddItems::apply(Document& document)
{
    // First pass over items that already have an id, so that new ids land above them. With nextId
    // 5 and item ids 0 and 9, the counter rises to 10, the first item gets 10, and nextId ends at
    // 11.
    std::uint32_t seq = document.nextSeq, id = document.nextId;
    for (const Item& item : items) {
        if (item.id != 0) {
            seq = std::max(seq, item.seq + 1);
            id = std::max(id, item.id + 1);
        }
    }
    for (Item& item : items) {
        if (item.id == 0) {
            item.id = id++;
            item.seq = seq++;
        }
    }
    // Needs the final ids, so it comes after numbering, yet before the first insert. The counters
    // are saved here too, ahead of the loop that raises them.
    const ChangeSnapshot s = snapshot(document, idsOf(items), anyNumber(items));
    savedNextId = document.nextId;
    savedNextSeq = document.nextSeq;
    for (qsizetype k = 0; k < items.size(); ++k) {
        const Item& item = items[k];
        // A negative index is passed on as -1 for each item; otherwise item k aims at index + k,
        // which keeps the items in their given order. The document may still clamp the position by
        // kind.
        const int at = document.clampInsertIndex(item.kind, index < 0 ? -1 : index + int(k));
        document.items.insert(at, item);
        document.nextId = std::max(document.nextId, item.id + 1);
        document.nextSeq = std::max(document.nextSeq, item.seq + 1);
    }
    return makeChange(s, document);
}

// Putting the counters back lets the ids be handed out again. This relies on later commands having
// been undone first.
Change AddItems::revert(Document& document)
{
    const ChangeSnapshot s = snapshot(document, idsOf(items), anyNumber(items));
    for (const Item& item : items)
        removeById(document, item.id);
    document.nextId = savedNextId;
    document.nextSeq = savedNextSeq;
    return makeChange(s, document);
}

// The base class is initialised before commands, so the label is read while list still holds its
// elements.
Batch::Batch(std::vector<CommandPtr> list)
    : Command(list.empty() || !list.front() ? QString() : list.front()->label)
    , commands(std::move(list))
{
}

Change Batch::apply(Document& document)
{
    Change change;
    for (const CommandPtr& command : commands) {
        if (command)
            change.unite(command->apply(document));
    }
    return change;
}

// Runs backwards because a later command may build on an earlier one, such as moving an item that
// the batch has just added.
Change Batch::revert(Document& document)
{
    Change change;
    for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
        if (*it)
            change.unite((*it)->revert(document));
    }
    return change;
}

MoveItems::MoveItems(QList<std::uint32_t> ids, QPoint delta)
    : Command(Text::tr("移动"))
    , ids(std::move(ids))
    , delta(delta)
{
}

namespace {

Change moveBy(Document& document, const QList<std::uint32_t>& ids, const QPoint& delta)
{
    const ChangeSnapshot s = snapshot(document, ids, false);
    const ItemIndex index(document);
    for (std::uint32_t id : ids) {
        if (Item* item = index.find(document, id))
            *item = translatedItem(*item, delta);
    }
    return makeChange(s, document);
}

} // namespace

Change MoveItems::apply(Document& document)
{
    return moveBy(document, ids, delta);
}
Change MoveItems::revert(Document& document)
{
    return moveBy(document, ids, -delta);
}

// Moves add up: (3,0) followed by (2,5) becomes (5,5), and one undo takes back both. The id lists
// must match in order as well as content. The document is not touched, as the next move has
// already been applied to it.
bool MoveItems::mergeWith(const Command& next)
{
    const auto* other = dynamic_cast<const MoveItems*>(&next);
    if (!other || !mergeable || !other->mergeable || other->ids != ids)
        return false;
    delta += other->delta;
    return true;
}

RemoveItems::RemoveItems(QList<std::uint32_t> ids)
    : Command(Text::tr("删除"))
    , ids(std::move(ids))
{
}

// Positions and copies are collected afresh on each run, so a redo records the document as it is
// then. Missing ids are skipped and a repeated id is taken once.
Change RemoveItems::apply(Document& document)
{
    positions.clear();
    for (std::uint32_t id : ids) {
        const int index = document.indexOf(id);
        if (index >= 0 && !positions.contains(index))
            positions.append(index);
    }
    std::sort(positions.begin(), positions.end());
    removed.clear();
    for (int index : positions)
        removed.append(document.items[index]);
    // The removed list has to be filled by now, since it tells whether badges are affected, and
    // the items must still be in the document to be measured.
    const ChangeSnapshot s = snapshot(document, ids, anyNumber(removed));
    // Removes from the highest position down, so the remaining positions stay valid. For 1 and 3,
    // removing 1 first would shift the second item to 2.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        document.items.removeAt(*it);
    return makeChange(s, document);
}

// Inserts in ascending order, the mirror of the removal: with 1 back in place, 3 again means the
// original slot. A position past the end is cut to the list size.
Change RemoveItems::revert(Document& document)
{
    const ChangeSnapshot s = snapshot(document, ids, anyNumber(removed));
    for (qsizetype i = 0; i < removed.size(); ++i)
        document.items.insert(std::min<qsizetype>(document.items.size(), positions[i]), removed[i]);
    return makeChange(s, document);
}

Renumber::Renumber(const Document& document, std::uint32_t id, std::optional<int> pinned)
    : Command(Text::tr("改序号"))
    , id(id)
    , after(pinned)
{
    if (const Item* item = document.findItem(id))
        before = item->pinned;
}

namespace {

// Passes numbers as true because one pinned value can alter the values of other badges.
Change setPinned(Document& document, std::uint32_t id, const std::optional<int>& pinned)
{
    const ChangeSnapshot s = snapshot(document, {id}, true);
    if (Item* item = document.findItem(id))
        item->pinned = pinned;
    return makeChange(s, document);
}

} // namespace

Change Renumber::apply(Document& document)
{
    return setPinned(document, id, after);
}
Change Renumber::revert(Document& document)
{
    return setPinned(document, id, before);
}

Reorder::Reorder(std::uint32_t id, int to)
    : Command(Text::tr("调层"))
    , id(id)
    , to(to)
{
}

Change Reorder::apply(Document& document)
{
    const ChangeSnapshot s = snapshot(document, {id}, false);
    // Noted on each run for revert. It is -1 if the item is missing, and then both directions
    // leave the list alone.
    from = document.indexOf(id);
    if (from >= 0) {
        const Item item = document.items.takeAt(from);
        // The target position counts in the list without the item. Moving A in A, B, C to 2 leaves
        // B, C and gives B, C, A, unless the document clamps the position for that kind.
        document.items.insert(document.clampInsertIndex(item.kind, to), item);
    }
    return makeChange(s, document);
}

Change Reorder::revert(Document& document)
{
    const ChangeSnapshot s = snapshot(document, {id}, false);
    const int index = document.indexOf(id);
    if (index >= 0 && from >= 0) {
        const Item item = document.items.takeAt(index);
        document.items.insert(std::min<qsizetype>(document.items.size(), from), item);
    }
    return makeChange(s, document);
}

ReplaceDocument::ReplaceDocument(Document before, Document after)
    : Command(Text::tr("放弃修改"))
    , before(std::move(before))
    , after(std::move(after))
{
}

Change ReplaceDocument::apply(Document& document)
{
    return replace(document, after);
}
Change ReplaceDocument::revert(Document& document)
{
    return replace(document, before);
}

Reshape::Reshape(std::uint32_t id, Item before, Item after)
    : Command(Text::tr("改形状"))
    , id(id)
    , before(std::move(before))
    , after(std::move(after))
{
}

namespace {

// Tells whether a reshape can alter badge values: a number item must be involved, and its kind,
// series, seq or pinned value must differ. Dragging a badge changes none of these, so the other
// badges need no update.
bool reshapeNumbers(const Item& a, const Item& b)
{
    if (a.kind != Kind::Number && b.kind != Kind::Number)
        return false;
    return !(a.kind == b.kind && a.series == b.series && a.seq == b.seq && a.pinned == b.pinned);
}

} // namespace

Change Reshape::apply(Document& document)
{
    return reshape(document, id, after, reshapeNumbers(before, after));
}
Change Reshape::revert(Document& document)
{
    return reshape(document, id, before, reshapeNumbers(before, after));
}

// Keeps the first before and takes the latest after, so one undo returns to the shape from before
// the whole run of changes.
bool Reshape::mergeWith(const Command& next)
{
    const auto* other = dynamic_cast<const Reshape*>(&next);
    if (!other || !mergeable || !other->mergeable || other->id != id)
        return false;
    after = other->after;
    return true;
}

Restyle::Restyle(const Document& document, QList<std::uint32_t> idList, QList<Style> styles)
    : Command(Text::tr("改样式"))
    , ids(std::move(idList))
    , after(std::move(styles))
{
    const ItemIndex index(document);
    // Here ids is the member, already filled; the parameter is called idList because the
    // moved-from list would be empty. A missing item adds a default Style as a filler, which keeps
    // before aligned with ids.
    for (std::uint32_t id : ids) {
        const Item* item = index.find(document, id);
        before.append(item ? item->style : Style{});
    }
}

Restyle::Restyle(QList<std::uint32_t> ids, QList<Style> before, QList<Style> after)
    : Command(Text::tr("改样式"))
    , ids(std::move(ids))
    , before(std::move(before))
    , after(std::move(after))
{
}

Change Restyle::apply(Document& document)
{
    return restyle(document, ids, after);
}
Change Restyle::revert(Document& document)
{
    return restyle(document, ids, before);
}

bool Restyle::mergeWith(const Command& next)
{
    const auto* other = dynamic_cast<const Restyle*>(&next);
    if (!other || !mergeable || !other->mergeable || other->ids != ids)
        return false;
    after = other->after;
    return true;
}

Retext::Retext(const Document& document, std::uint32_t id, QString text)
    : Command(Text::tr("改文字"))
    , id(id)
    , after(std::move(text))
{
    if (const Item* item = document.findItem(id))
        before = item->text;
}

namespace {

Change setText(Document& document, std::uint32_t id, const QString& text)
{
    const ChangeSnapshot s = snapshot(document, {id}, false);
    if (Item* item = document.findItem(id))
        item->text = text;
    return makeChange(s, document);
}

// Sets just the crop flag and no area, so regions() comes back empty and callers have to test the
// flag.
Change cropChange()
{
    Change change;
    change.crop = true;
    return change;
}

} // namespace

Change Retext::apply(Document& document)
{
    return setText(document, id, after);
}
Change Retext::revert(Document& document)
{
    return setText(document, id, before);
}

SetCrop::SetCrop(const Document& document, QRect crop)
    : Command(Text::tr("裁剪"))
    , before(document.crop)
    , after(crop)
{
}

Change SetCrop::apply(Document& document)
{
    document.crop = after;
    return cropChange();
}

Change SetCrop::revert(Document& document)
{
    document.crop = before;
    return cropChange();
}

SetSeries::SetSeries(std::uint32_t seriesId, std::optional<Series> before, std::optional<Series> after,
    std::uint32_t currentBefore, std::uint32_t currentAfter)
    : Command(Text::tr("改序号"))
    , seriesId(seriesId)
    , before(std::move(before))
    , after(std::move(after))
    , currentBefore(currentBefore)
    , currentAfter(currentAfter)
{
}

// An empty series means the entry should not exist, so it is removed; otherwise it replaces the
// last entry with seriesId or is appended. A current of 0 leaves currentSeries as it was.
Change SetSeries::set(Document& document, const std::optional<Series>& series, std::uint32_t current) const
{
    // No item ids are needed, but numbers is true: a new start or format can change the bounds of
    // the badges, so they are measured before and after.
    const ChangeSnapshot s = snapshot(document, {}, true);
    qsizetype found = -1;
    for (qsizetype i = 0; i < document.series.size(); ++i) {
        if (document.series[i].id == seriesId)
            found = i;
    }
    if (series) {
        if (found >= 0)
            document.series[found] = *series;
        else
            document.series.append(*series);
    } else if (found >= 0) {
        document.series.removeAt(found);
    }
    if (current != 0)
        document.currentSeries = current;
    return makeChange(s, document);
}

Change SetSeries::apply(Document& document)
{
    return set(document, after, currentAfter);
}
Change SetSeries::revert(Document& document)
{
    return set(document, before, currentBefore);
}

// Picks one above the largest id, so 1 and 4 lead to 5 and an empty list to 1. The new series
// starts at 1, takes over the format of the current series and becomes current.
CommandPtr newSeriesCommand(const Document& document)
{
    std::uint32_t largest = 0;
    for (const Series& s : document.series)
        largest = std::max(largest, s.id);
    const std::uint32_t id = largest + 1;
    auto command = std::make_unique<SetSeries>(
        id, std::nullopt, Series{id, 1, document.seriesFormat(document.currentSeries)}, document.currentSeries, id);
    command->label = Text::tr("另起一组");
    return command;
}

namespace {

// A command that replaces the last series with the id by one made from it.
CommandPtr replaceSeries(
    const Document& document, std::uint32_t id, const char* label, const std::function<Series(const Series* old)>& make)
{
    const Series* old = lastSeries(document, id);
    // Copied, because the command outlives the pointer. If there was no such series, before stays
    // empty and undo removes the one that was created.
    std::optional<Series> before;
    if (old)
        before = *old;
    auto command = std::make_unique<SetSeries>(id, before, make(old), 0, 0);
    // The label arrives as a variable, which translation tools can't extract, so callers mark the
    // literal with QT_TRANSLATE_NOOP.
    command->label = Text::tr(label);
    return command;
}

} // namespace

CommandPtr seriesFormatCommand(const Document& document, std::uint32_t id, NumberFormat format)
{
    return replaceSeries(document, id, QT_TRANSLATE_NOOP("Annotation", "改序号格式"), [&](const Series* old) {
        return Series{id, old ? old->start : 1, format};
    });
}

CommandPtr seriesStartCommand(const Document& document, std::uint32_t id, int start)
{
    return replaceSeries(document, id, QT_TRANSLATE_NOOP("Annotation", "改起始值"), [&](const Series* old) {
        return Series{id, start, old ? old->format : NumberFormat::Arabic};
    });
}

// Applies before pushing, since push may fold the command into the previous one and destroy it.
Change UndoStack::run(CommandPtr command, Document& document, std::int64_t now)
{
    if (!command)
        return {};
    Change change = command->apply(document);
    push(std::move(command), now);
    return change;
}

void UndoStack::add(CommandPtr command, std::int64_t now)
{
    if (command)
        push(std::move(command), now);
}

void UndoStack::push(CommandPtr command, std::int64_t now)
{
    // Merges just into the newest command, with nothing undone, no undo or redo since the last
    // push, and a clock that has not gone back. mergeWith comes last in the test because it alters
    // the older command when it succeeds.
    if (mergeOpen && appliedCount == int(commands.size()) && appliedCount > 0 && now >= lastPush
        && now - lastPush <= mergeWindowMs && commands.back()->mergeWith(*command)) {
        // The window slides with each merge: pushes at 1000, 1600 and 2200 ms can become one step,
        // although the last is 1200 ms after the first.
        lastPush = now;
        return;
    }
    // A new edit drops the undone commands, which were recorded against a document state that no
    // longer follows.
    commands.erase(commands.begin() + appliedCount, commands.end());
    commands.push_back(std::move(command));
    // One push adds one command, so dropping the oldest is enough to return to the limit; its edit
    // stays in the document for good.
    if (int(commands.size()) > limit)
        commands.erase(commands.begin());
    appliedCount = int(commands.size());
    mergeOpen = true;
    lastPush = now;
}

Change UndoStack::undo(Document& document)
{
    if (appliedCount <= 0)
        return {};
    // Closes merging, so the next edit becomes a step of its own rather than joining a command
    // from before the undo.
    mergeOpen = false;
    --appliedCount;
    // The count is lowered first and then serves as index: with 3 applied it becomes 2, the last
    // applied command.
    return commands[appliedCount]->revert(document);
}

Change UndoStack::redo(Document& document)
{
    if (appliedCount >= int(commands.size()))
        return {};
    mergeOpen = false;
    Change change = commands[appliedCount]->apply(document);
    ++appliedCount;
    return change;
}

QString UndoStack::undoLabel() const
{
    return appliedCount > 0 ? commands[appliedCount - 1]->label : QString();
}

QString UndoStack::redoLabel() const
{
    return appliedCount < int(commands.size()) ? commands[appliedCount]->label : QString();
}

void UndoStack::clear()
{
    commands.clear();
    appliedCount = 0;
    lastPush = 0;
    mergeOpen = false;
}

} // namespace qx::capture::annot
