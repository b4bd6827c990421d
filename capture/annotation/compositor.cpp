/*
 * Paints an annotation document over a base picture for one region: the base, then the items in
 * list order, with the spotlights as one layer before the first item that is neither a redaction
 * nor a spotlight. Recipes, patches, masks, text layers and stroke cells share one
 * least-recently-used cache with a budget in bytes, and each is checked against the inputs it was
 * made from before it is used again. composeWithin may stop at a deadline; the next call must then
 * bring the same document, target, region and progress.
 */
#include "capture/annotation/compositor.h"

#include "capture/annotation/drawing_recipe.h"
#include "capture/annotation/glyph_layers.h"
#include "capture/annotation/hit_testing.h"
#include "capture/annotation/item_shapes.h"
#include "capture/annotation/redaction.h"
#include "capture/annotation/text_layout.h"
#include "capture/annotation/undo_commands.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <list>

namespace qx::capture::annot {

namespace {

// Keeps beside the image the inputs it was made from. The cache key holds just the item's id, so
// these are compared to find out whether the image still holds.
struct PatchEntry {
    Item item;
    QRect clip;
    QRect area; // the image covers the item's part inside it, and serves any area within
    // QImage::cacheKey of the base, which changes when its pixels are changed, so a patch of an
    // older base is not used.
    std::int64_t baseKey = 0;
    QList<Item> redactions;
    // The redaction drawn after the item that was left out of those covering
    // it, being edited.
    std::optional<std::uint32_t> hiddenAbove;
    QImage image;
};

struct MaskEntry {
    QRect rect;
    QList<Item> redactions;
    QImage mask;
};

// How a cell of a tiled stroke, or a part of a dense one, is drawn.
struct CellEntry {
    // The key of a cell is a 32-bit hash, so the serial and the area are kept to tell apart two
    // cells that share one.
    std::uint64_t serial = 0;
    QRect area;
    CellShape cell;
    QImage mask;
};

// A dense stroke's cell is drawn in parts this wide, each a step of its own.
constexpr int densePart = 64;

// One of the pointers is set, by the class in the key. They are shared, so a value that is evicted
// while a caller still draws with it lives on until the caller lets go.
struct CacheEntry {
    std::uint64_t cost = 0;
    std::shared_ptr<const Recipe> recipe;
    std::shared_ptr<const PatchEntry> patch;
    std::shared_ptr<const MaskEntry> mask;
    std::shared_ptr<const TextLayer> textLayer;
    std::shared_ptr<const CellEntry> cell;
    std::list<std::uint64_t>::iterator position;
};

// What an entry costs beyond its value's own estimate: the entry, its
// record and its places in the table and the list.
constexpr std::uint64_t entryOverhead = sizeof(CacheEntry) + 128;

// What a compose needs of a whole document, worked out once for each version
// of its items: the badges' numbers, the redactions (one list, so that the
// patches made for them are checked at a glance) and where each item can
// draw.
struct DocumentIndex {
    // Shares the document's list: any change to it then makes a new one.
    QList<Item> items;
    QList<Series> series;
    double dpr = 1.0;
    QHash<std::uint32_t, int> numbers;
    // The number format of each series the badges name.
    QHash<std::uint32_t, NumberFormat> formats;
    QList<Item> redactions;
    // The place of each redaction in that list by its id (the first of equal ids).
    QHash<std::uint32_t, qsizetype> redactionAt;
    // Runs parallel to `items`: reach[i] belongs to items[i].
    std::vector<QRect> reach;
};

// How many of the redactions drawn after a patch are looked at for what
// they cover of it.
constexpr qsizetype coverLookup = 256;

// The upper half is the class, the lower half an id or a hash: key(2, 7) is 0x200000007, and
// shifting it right by 32 gives the 2 back. The classes are 1 recipe, 2 patch over the visible
// area, 3 mask, 4 text layer, 5 patch over the focus alone, 6 stroke cell or part.
constexpr std::uint64_t key(std::uint64_t cls, std::uint32_t low)
{
    return (cls << 32) | low;
}

} // namespace

class Compositor::Private {
public:
    explicit Private(std::int64_t budget)
        : budget(budget)
    {
    }

    // Gives the index of the document, made anew when the list's data pointer, the series or the
    // scale differ. Comparing the pointer is enough for the items, as the index holds a share of
    // the list and a write has to detach from it. The reference is good until the next call or
    // clear().
    const DocumentIndex& indexOf(const Document& d)
    {
        if (index && index->items.constData() == d.items.constData() && index->items.size() == d.items.size()
            && index->series == d.series && index->dpr == d.dpr)
            return *index;
        auto next = std::make_unique<DocumentIndex>();
        next->items = d.items;
        next->series = d.series;
        next->dpr = d.dpr;
        next->numbers = numberValues(d);
        next->redactions = redactionItems(d);
        if (index && index->redactions == next->redactions) {
            // Taking over the old list, though the new one is equal, keeps its data shared with
            // the patches that hold it, so comparing them needs no walk through the items. The
            // places in redactionAt fit it too.
            next->redactions = index->redactions;
            next->redactionAt = index->redactionAt;
        } else {
            next->redactionAt.reserve(next->redactions.size());
            // Goes backwards, since insert replaces: of equal ids the first in the list is written
            // last and stays.
            for (qsizetype i = next->redactions.size() - 1; i >= 0; --i)
                next->redactionAt.insert(next->redactions[i].id, i);
        }
        // An item that did not change keeps its reach.
        QHash<std::uint32_t, qsizetype> before;
        if (index) {
            before.reserve(index->items.size());
            for (qsizetype i = 0; i < index->items.size(); ++i)
                before.insert(index->items[i].id, i);
        }
        next->reach.resize(size_t(d.items.size()));
        for (qsizetype i = 0; i < d.items.size(); ++i) {
            const Item& item = d.items[i];
            const int number = item.kind == Kind::Number ? next->numbers.value(item.id, 1) : 0;
            NumberFormat format = NumberFormat::Arabic;
            if (item.kind == Kind::Number) {
                const auto known = next->formats.constFind(item.series);
                // The document is asked once for each series; later badges of it read the format
                // from the table.
                format = known != next->formats.constEnd() ? *known : d.seriesFormat(item.series);
                next->formats.insert(item.series, format);
            }
            if (index) {
                // The same place is tried first, then the id. With item 3 of 10 removed, items 0
                // to 2 are found in place and the rest through `before`.
                const qsizetype j
                    = i < index->items.size() && index->items[i].id == item.id ? i : before.value(item.id, -1);
                if (j >= 0 && index->items[j] == item
                    && (item.kind != Kind::Number
                        || (index->numbers.value(item.id, 1) == number
                            && index->formats.value(item.series) == format))) {
                    next->reach[size_t(i)] = index->reach[size_t(j)];
                    continue;
                }
            }
            next->reach[size_t(i)] = itemReach(item, d.dpr, number, format);
        }
        index = std::move(next);
        return *index;
    }

    // A cell's shape (or the pieces near it), or with `pieces` a part's mask.
    std::shared_ptr<const CellEntry> cellDrawing(
        const TiledStroke& stroke, const QRect& area, const QList<qsizetype>* pieces = nullptr)
    {
        // Whole cells and parts of dense ones share this class, and it is their width (256 or 64)
        // that keeps a cell and the part at its corner from taking each other's entry.
        const std::uint64_t k = key(6, std::uint32_t(qHashMulti(0, stroke.serial, area.x(), area.y(), area.width())));
        if (const CacheEntry* e = lookup(k); e && e->cell && e->cell->serial == stroke.serial && e->cell->area == area)
            return e->cell;
        auto built = std::make_shared<CellEntry>();
        built->serial = stroke.serial;
        built->area = area;
        if (pieces)
            built->mask = denseStrokeMask(stroke, *pieces, area);
        else
            built->cell = annot::cellShape(stroke, area);
        CacheEntry entry;
        // A cell that has neither a shape nor a mask still costs 8 bytes for each piece number it
        // lists, besides the fixed part.
        entry.cost = (built->cell.shape ? built->cell.shape->cost : 0) + 8 * std::uint64_t(built->cell.pieces.size())
            + std::uint64_t(built->mask.sizeInBytes()) + sizeof(CellEntry) + entryOverhead;
        entry.cell = built;
        insert(k, std::move(entry));
        return built;
    }

    // One recipe is kept for each item id, and a new one takes the old one's place. A recipe built
    // for a larger visible area also serves a smaller one inside it; the other inputs must be
    // equal.
    std::shared_ptr<const Recipe> recipe(
        const Item& item, double dpr, int number, NumberFormat format, const QRect& visible)
    {
        const std::uint64_t k = key(1, item.id);
        if (const CacheEntry* e = lookup(k); e && e->recipe && e->recipe->dpr == dpr && e->recipe->number == number
            && e->recipe->format == format && e->recipe->visible.contains(visible) && e->recipe->item == item)
            return e->recipe;
        // The callback puts text layers into the same cache while the recipe is being built, so no
        // pointer from an earlier lookup may be used after this call.
        auto built = buildRecipe(
            item, dpr, number, format,
            [this](const QString& text, int px, bool bold, QRgb color, int outline, const QRect& clip) {
                return textLayer(text, px, bold, color, outline, clip);
            },
            visible);
        CacheEntry entry;
        entry.cost = built->cost + sizeof(Recipe) + entryOverhead;
        entry.recipe = built;
        insert(k, std::move(entry));
        return built;
    }

    // The patch of the item over `area`, left out where the redactions drawn
    // after it (but the hidden one) cover it, as they are opaque; when
    // `region` lies inside `focus`, one over the focus part alone serves until
    // a region beyond it comes.
    std::shared_ptr<const PatchEntry> patch(const Item& item, const QImage& base, const QRect& clip, const QRect& area,
        const DocumentIndex& index, std::optional<std::uint32_t> hidden, const QRect& region, const QRect& focus)
    {
        const QList<Item>& redactions = index.redactions;
        // An id that is not among the redactions gets the place after the last one, so nothing
        // counts as drawn above it.
        const auto position = [&](std::uint32_t id) { return index.redactionAt.value(id, redactions.size()); };
        const qsizetype at = position(item.id);
        const qsizetype hiddenAt = hidden ? position(*hidden) : -1;
        // Editing a redaction drawn before this item changes nothing in the patch, so it is left
        // out of the comparison: with the item at 2, a hidden one at 5 counts and a hidden one at
        // 1 does not.
        const std::optional<std::uint32_t> hiddenAbove
            = hiddenAt > at && hiddenAt < redactions.size() ? hidden : std::nullopt;
        const std::uint64_t k = key(2, item.id);
        const auto serves = [&](const CacheEntry* e, const QRect& part) {
            return e && e->patch && e->patch->baseKey == base.cacheKey() && e->patch->clip == clip
                && e->patch->area.contains(part) && e->patch->hiddenAbove == hiddenAbove
                && e->patch->redactions == redactions && e->patch->item == item;
        };
        // The patch over the whole visible area comes first, as it serves a region in or out of
        // the focus.
        if (const CacheEntry* e = lookup(k); serves(e, area))
            return e->patch;
        const std::uint64_t fk = key(5, item.id);
        const QRect focusPart = focus.intersected(area);
        const bool inFocus = !focusPart.isEmpty() && focusPart.contains(region);
        std::shared_ptr<const PatchEntry> piece;
        // The focus part has a key of its own, so that it can be kept while no whole patch exists.
        // It is used as it is for a region inside the focus, and otherwise as the core of the
        // whole patch.
        if (const CacheEntry* e = lookup(fk); serves(e, focusPart))
            piece = e->patch;
        if (inFocus && piece)
            return piece;
        // Only the latest ones are looked at, so a build costs no more in a
        // document of thousands of redactions.
        const qsizetype from = std::max(at + 1, redactions.size() - coverLookup);
        QList<Item> above = redactions.mid(from);
        if (hiddenAbove)
            above.removeIf([&hidden](const Item& r) { return r.id == *hidden; });
        // The mask takes in all the redactions, not just those above, and the whole clip, so the
        // patches of one document share it.
        const auto m = mask(clip, redactions);
        const QRect built = inFocus ? focusPart : area;
        // `piece` is set here only when the region leaves the focus, so the pixels already made
        // are kept and just the bands around them are built.
        QImage image = piece ? patchAround(base, clip, m->mask, item, area, piece->image, above)
                             : buildPatch(base, clip, m->mask, item, built, above);
        auto entry = std::make_shared<PatchEntry>(
            PatchEntry{item, clip, built, base.cacheKey(), redactions, hiddenAbove, std::move(image)});
        // Counts patches made, not calls of buildPatch: one put together from several bands adds
        // 1.
        ++builds;
        CacheEntry cached;
        cached.cost = std::uint64_t(entry->image.sizeInBytes()) + 232 + sizeof(PatchEntry) + entryOverhead;
        cached.patch = entry;
        // The whole patch contains the focus part, so the smaller one would only take up budget.
        // `piece` holds its image until the end of the call.
        if (!inFocus)
            remove(fk);
        insert(inFocus ? fk : k, std::move(cached));
        return entry;
    }

    // The patch over `area` made of `inside` (the patch over a part of it)
    // and the bands around that part, each built alone: pixel for pixel the
    // patch built whole.
    static QImage patchAround(const QImage& base, const QRect& clip, const QImage& mask, const Item& item,
        const QRect& area, const QImage& inside, const QList<Item>& above)
    {
        const QRect whole = itemRect(item).intersected(area);
        // A patch image carries its place in the picture as its offset, so the rectangle it covers
        // can be read back from it.
        const QRect in(inside.offset(), inside.size());
        // Without a usable core inside the new area there is nothing to build around, and the
        // patch is built whole.
        if (whole.isEmpty() || inside.isNull() || !whole.contains(in))
            return buildPatch(base, clip, mask, item, area, above);
        QImage out(whole.size(), inside.format());
        if (out.isNull())
            return out;
        // What the redactions above cover stays transparent.
        out.fill(Qt::transparent);
        out.setOffset(whole.topLeft());
        const auto put = [&out, &whole](const QImage& part) {
            if (part.isNull())
                return;
            const QPoint at = part.offset() - whole.topLeft();
            // Rows are copied as raw bytes, which needs 4 bytes a pixel and the same format on
            // both sides, and a part that lies inside `whole`.
            const size_t bytes = size_t(part.width()) * 4;
            for (int y = 0; y < part.height(); ++y)
                std::memcpy(out.scanLine(at.y() + y) + size_t(at.x()) * 4, part.constScanLine(y), bytes);
        };
        put(inside);
        // The bands do not overlap: top and bottom run the full width, left and right only beside
        // the core. With whole 0 to 99 and the core 20 to 59 both ways, they are rows 0 to 19,
        // rows 60 to 99, and columns 0 to 19 and 60 to 99 of rows 20 to 59. A band is empty where
        // the core touches the edge.
        const QRect bands[] = {
            QRect(QPoint(whole.left(), whole.top()), QPoint(whole.right(), in.top() - 1)),
            QRect(QPoint(whole.left(), in.bottom() + 1), QPoint(whole.right(), whole.bottom())),
            QRect(QPoint(whole.left(), in.top()), QPoint(in.left() - 1, in.bottom())),
            QRect(QPoint(in.right() + 1, in.top()), QPoint(whole.right(), in.bottom())),
        };
        for (const QRect& band : bands) {
            if (band.isEmpty())
                continue;
            const QImage part = buildPatch(base, clip, mask, item, band, above);
            // A band of another format cannot be copied in by bytes, so the work so far is dropped
            // and the patch built whole.
            if (!part.isNull() && part.format() != out.format())
                return buildPatch(base, clip, mask, item, area, above);
            put(part);
        }
        return out;
    }

    // The key is fixed, so there is one mask at a time: asking for another clip or another list of
    // redactions replaces it.
    std::shared_ptr<const MaskEntry> mask(const QRect& clip, const QList<Item>& redactions)
    {
        const std::uint64_t k = key(3, 0);
        if (const CacheEntry* e = lookup(k); e && e->mask && e->mask->rect == clip && e->mask->redactions == redactions)
            return e->mask;
        auto built = std::make_shared<MaskEntry>(MaskEntry{clip, redactions, buildMask(redactions, clip)});
        CacheEntry entry;
        entry.cost = std::uint64_t(built->mask.sizeInBytes()) + 64 + sizeof(MaskEntry) + entryOverhead;
        entry.mask = built;
        insert(k, std::move(entry));
        return built;
    }

    std::shared_ptr<const TextLayer> textLayer(
        const QString& text, int px, bool bold, QRgb color, int outline, const QRect& visible)
    {
        // Layers that fit the visible area keep a key of their content alone,
        // so equal labels share one image.
        const std::optional<QRect> clip = textLayerClip(text, px, bold, outline, visible);
        // Null tells the caller that no layer is to be drawn.
        if (!clip)
            return nullptr;
        const TextLayerKey layerKey = textLayerKey(text, px, bold, color, outline, *clip);
        // The hash is cut to 32 bits, so two texts may share a key; the full layerKey is compared
        // below, and the later text then replaces the earlier one.
        const std::uint64_t k = key(4, std::uint32_t(qHash(layerKey)));
        if (const CacheEntry* e = lookup(k); e && e->textLayer && e->textLayer->key == layerKey)
            return e->textLayer;
        auto built = renderTextLayer(text, px, bold, color, outline, *clip);
        // A layer made of glyphs costs less to make again than to keep
        // apart: the recipe that draws it holds it, and is charged for it.
        if (built->glyphs)
            return built;
        CacheEntry entry;
        entry.cost = std::uint64_t(built->image.sizeInBytes()) + 2 * std::uint64_t(layerKey.text.size()) + 80
            + sizeof(TextLayer) + entryOverhead;
        entry.textLayer = built;
        insert(k, std::move(entry));
        return built;
    }

    // Finding an entry also makes it the most recent one. splice moves the list node without
    // making a new one, so the stored position stays good. The pointer leads into the table and
    // must not be used after an insert or a remove.
    const CacheEntry* lookup(std::uint64_t k)
    {
        const auto it = entries.find(k);
        if (it == entries.end())
            return nullptr;
        lru.splice(lru.begin(), lru, it->position);
        return &*it;
    }

    // Replaces an entry of the same key, so its cost is not counted twice, and evicts after
    // adding. A value larger than the whole budget is thrown out again at once, which is why
    // callers return their own pointer and do not look the value up.
    void insert(std::uint64_t k, CacheEntry entry)
    {
        remove(k);
        lru.push_front(k);
        entry.position = lru.begin();
        used += std::int64_t(entry.cost);
        entries.insert(k, std::move(entry));
        evict();
    }

    // Keeps the table, the list and the byte count in step; entries leave one at a time through
    // here. A key that is not there is ignored.
    void remove(std::uint64_t k)
    {
        const auto it = entries.find(k);
        if (it == entries.end())
            return;
        used -= std::int64_t(it->cost);
        lru.erase(it->position);
        entries.erase(it);
    }

    void dropClass(std::uint64_t cls)
    {
        // The keys are gathered first, as removing entries while walking the table would upset the
        // iterator.
        QList<std::uint64_t> keys;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if ((it.key() >> 32) == cls)
                keys.append(it.key());
        }
        for (std::uint64_t k : keys)
            remove(k);
    }

    // The budget and the count of builds stay, so a difference taken across a clear still comes
    // out right.
    void clear()
    {
        entries.clear();
        lru.clear();
        used = 0;
        index.reset();
    }

    void evict()
    {
        // The back of the list is the entry unused for longest. With a budget of 100 and 120 in
        // use, entries go from there until 100 or less is left.
        while (used > budget && !lru.empty())
            remove(lru.back());
    }

    std::unique_ptr<DocumentIndex> index;
    std::int64_t budget;
    // The sum of the costs of the entries in the table, in bytes; an estimate, and without the
    // index.
    std::int64_t used = 0;
    std::uint64_t builds = 0;
    QHash<std::uint64_t, CacheEntry> entries;
    std::list<std::uint64_t> lru;
};

namespace {

// Fills the target with the region's part of the base, black where the region goes beyond it. The
// rows are written as 32-bit pixels, so the target must have such a format and the region's size.
void drawBase(QImage& target, const QImage& base, const QRect& region)
{
    const QRect src = region.intersected(base.rect());
    if (src != region)
        target.fill(Qt::black);
    if (src.isEmpty())
        return;
    const QPoint at = src.topLeft() - region.topLeft();
    const QImage::Format f = base.format();
    if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied) {
        for (int y = 0; y < src.height(); ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(base.constScanLine(src.y() + y)) + src.x();
            QRgb* to = reinterpret_cast<QRgb*>(target.scanLine(at.y() + y)) + at.x();
            if (f == QImage::Format_RGB32) {
                std::memcpy(to, from, size_t(src.width()) * sizeof(QRgb));
            } else {
                // Takes the colour as it stands and makes it opaque: 0x80102030 becomes
                // 0xFF102030.
                for (int x = 0; x < src.width(); ++x)
                    to[x] = from[x] | 0xFF000000u;
            }
        }
        return;
    }
    QPainter painter(&target);
    // Other formats are left to QPainter to convert. Source mode replaces the target's pixels,
    // which may not have been filled before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, base, src);
}

} // namespace

Compositor::Compositor(std::int64_t budget)
    : d(std::make_unique<Private>(budget))
{
}

Compositor::~Compositor() = default;

QImage Compositor::render(const Document& document, const QImage& base, const QRect& clip)
{
    const QRect canvas(QPoint(0, 0), document.canvas);
    if (canvas.isEmpty())
        return {};
    QRect region = document.crop.intersected(canvas);
    // A crop that is empty or misses the canvas counts as no crop.
    if (region.isEmpty())
        region = canvas;
    QImage image;
    compose(document, base, clip, region, &image);
    return image;
}

namespace {

// Paints a recipe's steps into the target of `region` (see compose). A
// dense stroke is painted in parts, from `part` on, until the deadline
// passes: false then, with `part` the parts painted.
bool paintRecipe(Compositor::Private& d, bool transparent, const QRect& focus, QPainter& painter, const Recipe& recipe,
    const QImage& base, const QRect& clip, const QRect& region, const QRect& visible, const DocumentIndex& index,
    std::optional<std::uint32_t> hidden, int& part, const QDeadlineTimer& deadline)
{
    const QTransform toTarget = QTransform::fromTranslate(-region.x(), -region.y());
    for (const RecipeOp& op : recipe.ops) {
        // A patch is made from the base's pixels, which are not under a transparent target.
        if (transparent && op.kind == RecipeOp::Patch)
            continue;
        // There is no picture below to multiply with, so such a step is laid over at 0.4 opacity
        // instead.
        if (transparent && op.mode == QPainter::CompositionMode_Multiply) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setOpacity(0.4);
        } else {
            painter.setCompositionMode(op.mode);
            painter.setOpacity(1);
        }
        switch (op.kind) {
        case RecipeOp::Rects:
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setTransform(toTarget);
            for (const QRect& r : op.rects) {
                if (r.intersects(region))
                    painter.fillRect(r, op.color);
            }
            break;
        case RecipeOp::Path:
            fillShape(painter, *op.shape, op.color, region);
            break;
        case RecipeOp::Image:
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setTransform(toTarget);
            // Any mode but SourceOver is applied to the layer put together as one image. The
            // step's own mode is asked, not the painter's, so a Multiply step faded for a
            // transparent target takes the image too.
            if (op.glyphs && op.mode == QPainter::CompositionMode_SourceOver)
                drawLayer(painter, op.offset, *op.glyphs);
            else
                painter.drawImage(op.offset, op.glyphs ? layerImage(*op.glyphs) : op.image);
            break;
        case RecipeOp::Patch: {
            // Asks for the whole visible area and not the region, so one patch serves the other
            // regions of the same view.
            const auto entry = d.patch(recipe.item, base, clip, visible, index, hidden, region, focus);
            if (!entry->image.isNull()) {
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.setTransform(toTarget);
                painter.drawImage(entry->image.offset(), entry->image);
            }
            break;
        }
        case RecipeOp::Cells: {
            // Each cell of the picture's grid is filled from its own shape,
            // clipped to it, so where cells meet nothing is filled twice.
            const QRect area = region.intersected(op.stroke->bounds);
            if (area.isEmpty())
                break;
            constexpr int cellSize = 256;
            // Rounds down to the grid, also below zero: -10 with size 256 gives -256, where an
            // integer division would give 0.
            const auto start = [](int v, int size) { return int(std::floor(v / double(size))) * size; };
            // Counts the shapes and dense parts of this stroke in the order they are walked. Those
            // below `part` were painted by an earlier call: with part 5, steps 0 to 4 are passed
            // over. The order must therefore not change between calls.
            int step = 0;
            for (int y = start(area.top(), cellSize); y <= area.bottom(); y += cellSize) {
                for (int x = start(area.left(), cellSize); x <= area.right(); x += cellSize) {
                    const QRect cell(x, y, cellSize, cellSize);
                    const QRect shown = cell.intersected(area);
                    // The full cell is asked for even if only a strip of it shows, so that
                    // neighbouring regions find the same entry.
                    const auto drawn = d.cellDrawing(*op.stroke, cell);
                    if (drawn->cell.shape) {
                        if (step++ < part)
                            continue;
                        // The clip is given in target pixels, so the painter's transform is reset
                        // before it is set.
                        painter.setTransform(QTransform());
                        painter.setClipRect(shown.translated(-region.topLeft()));
                        fillShape(painter, *drawn->cell.shape, op.color, region, shown);
                        painter.setClipping(false);
                    } else {
                        // The cell has no shape but a list of pieces near it, so it is drawn as
                        // masks of 64 by 64, on a grid of their own that does not depend on the
                        // region.
                        for (int py = start(shown.top(), densePart); py <= shown.bottom(); py += densePart) {
                            for (int px = start(shown.left(), densePart); px <= shown.right(); px += densePart) {
                                if (step++ < part)
                                    continue;
                                const QRect piece(px, py, densePart, densePart);
                                const QRect inside = piece.intersected(shown);
                                const auto mask = d.cellDrawing(*op.stroke, piece, &drawn->cell.pieces);
                                // Cuts the shown part out of the mask in the mask's own pixels:
                                // for a piece at x 128 shown from x 140, the copy starts at 12.
                                drawCoverage(painter, mask->mask.copy(inside.translated(-piece.topLeft())), op.color,
                                    region, inside);
                                // Looked at after painting, so that each call gets at least one
                                // part further even if its time is up from the start.
                                if (deadline.hasExpired()) {
                                    part = step;
                                    return false;
                                }
                            }
                        }
                    }
                }
            }
            break;
        }
        }
    }
    // The next recipe has to begin with its first step.
    part = 0;
    return true;
}

} // namespace

void Compositor::compose(const Document& document, const QImage& base, const QRect& clip, const QRect& region,
    QImage* target, std::optional<std::uint32_t> hidden, std::optional<std::uint32_t> textHidden,
    std::optional<std::uint32_t> brushPreview)
{
    ComposeProgress progress;
    // A deadline that never passes makes this finish in one call, so the progress can be dropped.
    composeWithin(document, base, clip, region, target, ComposeIds{hidden, textHidden, brushPreview}, progress,
        QDeadlineTimer(QDeadlineTimer::Forever));
}

// Returns true when there is nothing left to do, also for an empty region or an image that could
// not be made, and false when the deadline passed and it should be called again with the same
// progress.
bool Compositor::composeWithin(const Document& document, const QImage& base, const QRect& clip, const QRect& region,
    QImage* target, const ComposeIds& ids, ComposeProgress& progress, const QDeadlineTimer& deadline)
{
    if (!target || region.isEmpty())
        return true;
    const QImage::Format format = transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (!progress.begun) {
        // A target of the right size and format is painted over in place, which saves an
        // allocation for each tile drawn again.
        if (target->size() != region.size() || target->format() != format)
            *target = QImage(region.size(), format);
        if (target->isNull())
            return true;
        if (transparent)
            target->fill(Qt::transparent);
        else
            drawBase(*target, base, region);
        progress = ComposeProgress{true, false, 0, 0};
    } else if (target->size() != region.size() || target->format() != format) {
        return true;
    }

    const DocumentIndex& index = d->indexOf(document);
    QPainter painter(target);
    const QTransform toTarget = QTransform::fromTranslate(-region.x(), -region.y());
    // Patches and text layers cover no more of their items than the canvas
    // (and the region, should that reach beyond it) shows; one made for a
    // larger area serves a smaller one.
    const QRect visible = QRect(QPoint(0, 0), document.canvas).united(region);
    const auto paintSpotlights = [&] {
        // Set before the painting and kept in the progress, so a later call does not lay the
        // spotlights over the picture a second time.
        progress.spotlights = true;
        paintSpotlightLayer(
            painter, document, clip, region, ids.hidden, toTarget, [this, &document, &visible](const Item& item) {
                return d->recipe(item, document.dpr, 0, NumberFormat::Arabic, visible);
            });
    };
    for (qsizetype i = progress.next; i < document.items.size(); ++i) {
        const Item& original = document.items[i];
        // Spotlights are drawn together in their layer, and one met here does not set that layer
        // off.
        if ((ids.hidden && original.id == *ids.hidden) || original.kind == Kind::Spotlight)
            continue;
        // With a redaction, a badge and another redaction in the list, the layer comes after the
        // first redaction and before the badge; the last redaction is then drawn on top of it.
        if (!progress.spotlights && original.kind != Kind::Redact) {
            paintSpotlights();
            // What lies above the redactions may wait: the target can show.
            if (deadline.hasExpired()) {
                // Item i is not painted yet, so the next call starts with it.
                progress.next = i;
                return false;
            }
        }
        // The reach is ready in the index, so an item out of view is passed over before a recipe
        // is looked up or built.
        if (!index.reach[size_t(i)].intersects(region))
            continue;
        const int number = original.kind == Kind::Number ? index.numbers.value(original.id, 1) : 0;
        // The changes below are made to a copy. It keeps the item's id, but as recipes and patches
        // compare the whole item, one made for the altered copy is not taken for the original's.
        Item drawn = original;
        if (ids.textHidden && original.id == *ids.textHidden && !original.text.isEmpty())
            drawn.text.clear();
        // A brush redaction that blurs or smooths is drawn as a mosaic while it is previewed; the
        // index keeps its real mode.
        if (ids.brushPreview && original.id == *ids.brushPreview && original.isBrushRedaction()
            && (original.style.redact == RedactMode::Blur || original.style.redact == RedactMode::Smooth))
            drawn.style.redact = RedactMode::Mosaic;
        const auto recipe = d->recipe(drawn, document.dpr, number, document.seriesFormat(drawn.series), visible);
        if (recipe->bounds.intersects(region)
            && !paintRecipe(*d, transparent, focus, painter, *recipe, base, clip, region, visible, index, ids.hidden,
                progress.part, deadline)) {
            // The item is only partly painted: the next call comes back to it and goes on from
            // progress.part.
            progress.next = i;
            return false;
        }
        // After the last item the end is so near that it is reached even with the time up, which
        // spares the caller another call.
        if (deadline.hasExpired() && i + 1 < document.items.size()) {
            progress.next = i + 1;
            return false;
        }
    }
    // Reached with the layer still to draw when the list holds nothing but redactions, spotlights
    // and hidden items, or is empty.
    if (!progress.spotlights)
        paintSpotlights();
    progress.next = document.items.size();
    return true;
}

// Drops the recipe and both patches of each changed item. Text layers and stroke cells are keyed
// by what they show and not by an item's id, so they can stay.
void Compositor::invalidate(const Change& change)
{
    for (std::uint32_t id : change.ids) {
        d->remove(key(1, id));
        d->remove(key(2, id));
        d->remove(key(5, id));
    }
    // Every patch and the mask depend on the full list of redactions, so these classes go as a
    // whole, while the recipes of other items stay.
    if (change.redactions) {
        d->dropClass(2);
        d->dropClass(3);
        d->dropClass(5);
    }
}

void Compositor::clear()
{
    d->clear();
    // These caches are kept outside this object, so they have to be emptied one by one.
    clearGeometryCaches();
    clearRecentShapes();
    clearGlyphImages();
}

std::int64_t Compositor::cacheBytes() const
{
    return d->used;
}

std::uint64_t Compositor::patchBuilds() const
{
    return d->builds;
}

// A lower budget takes effect at once, not with the next insert.
void Compositor::setBudget(std::int64_t budget)
{
    d->budget = budget;
    d->evict();
}

// Allows 8 bytes for each pixel, but no less than the default: 4000 by 3000 asks for 96,000,000
// bytes. The cast comes first so that the product is worked out in 64 bits, and a negative side
// counts as 0.
std::int64_t Compositor::budgetFor(QSize picture)
{
    return std::max<std::int64_t>(
        defaultBudget, 8 * std::int64_t(std::max(0, picture.width())) * std::max(0, picture.height()));
}

} // namespace qx::capture::annot
