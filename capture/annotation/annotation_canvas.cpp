/*
 * Puts the work in two steps: updatePolish composes tile images from the model's document, and
 * updatePaintNode turns the images flagged for upload into scene-graph nodes. Changes to the
 * document, the viewport or the mode mark tiles dirty or ask for a polish, while a new scale or
 * filter goes straight to the nodes without composing anything. The two steps share the tile list,
 * the draw order and the copied live stroke. Freed tiles leave their nodes behind until the next
 * sync, which m_resetNodes tells to throw them away.
 */
#include "capture/annotation/annotation_canvas.h"

#include "capture/annotation/annotation_model.h"
#include "capture/annotation/canvas_tiles.h"
#include "capture/annotation/hit_testing.h"
#include "capture/annotation/item_shapes.h"
#include "capture/annotation/text_layout.h"

#include <QElapsedTimer>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGTransformNode>

#include <algorithm>

namespace qx::capture {

namespace {

// Searches from the last item back and returns null when the id is gone. The pointer goes into the
// document's own list, so it must not be kept past a change to that list.
const annot::Item* findFromTop(const annot::Document& document, std::uint32_t id)
{
    for (qsizetype i = document.items.size() - 1; i >= 0; --i) {
        if (document.items[i].id == id)
            return &document.items[i];
    }
    return nullptr;
}

// Records the duration of one sync when a statistics burst is active,
// however the sync ends.
struct SyncSample {
    // Held by reference, so the statistics must outlive the sync that is being timed.
    CanvasStatistics& stats;
    QElapsedTimer timer;

    explicit SyncSample(CanvasStatistics& stats)
        : stats(stats)
    {
        timer.start();
    }
    ~SyncSample()
    {
        // The flag is read at the end, and the destructor runs on the early return of
        // updatePaintNode as well.
        if (stats.active)
            stats.syncNs.append(timer.nsecsElapsed());
    }
};

} // namespace

AnnotationCanvas::AnnotationCanvas(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode for the item.
    setFlag(ItemHasContents);
    // Restarted by viewport changes in limited mode, so it fires 400 ms after the last one and
    // closes a burst that no later polish would end.
    m_statsTimer.setSingleShot(true);
    m_statsTimer.setInterval(statisticsDelayMs);
    connect(&m_statsTimer, &QTimer::timeout, this, [this] {
        if (m_stats.active && m_model)
            logStatistics();
    });
}

AnnotationCanvas::~AnnotationCanvas() = default;

void AnnotationCanvas::setModel(AnnotationModel* model)
{
    if (model == m_model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (model) {
        connect(model, &AnnotationModel::changed, this, qOverload<const QRectF&>(&AnnotationCanvas::markDirty));
        // The QPointer is already null when destroyed is emitted, so the polish asked for here
        // takes the branch without a model and frees the tiles.
        connect(model, &QObject::destroyed, this, [this] {
            markAllDirty();
            polish();
        });
        connect(model, &AnnotationModel::gestureChanged, this, &AnnotationCanvas::onGestureChanged);
    }
    // A new picture of the same size keeps the tile grid, so without this the old model's tiles
    // would stay on screen.
    markAllDirty();
    polish();
    emit modelChanged();
}

void AnnotationCanvas::setScaleX(double scale)
{
    if (scale == m_scaleX)
        return;
    m_scaleX = scale;
    // Tile images are in picture pixels and do not depend on the scale; only the node rectangles
    // have to be set again, so no polish is needed.
    m_scaleDirty = true;
    update();
    emit scaleChanged();
}

void AnnotationCanvas::setScaleY(double scale)
{
    if (scale == m_scaleY)
        return;
    m_scaleY = scale;
    m_scaleDirty = true;
    update();
    emit scaleChanged();
}

void AnnotationCanvas::setSparse(bool on)
{
    if (on == m_sparse)
        return;
    m_sparse = on;
    // Switching either way needs a look at each tile: those without annotations lose their image
    // in sparse mode and need one again in full mode.
    markAllDirty();
    polish();
    emit sparseChanged();
}

void AnnotationCanvas::setLimited(bool on)
{
    if (on == m_limited)
        return;
    m_limited = on;
    markAllDirty();
    polish();
    emit limitedChanged();
}

void AnnotationCanvas::setViewport(const QRectF& rect)
{
    if (rect.topLeft() == m_viewport.topLeft() && rect.size() == m_viewport.size()) // fuzzy comparisons
        return;
    m_viewport = rect;
    // Only limited mode draws by viewport. In full mode the new rectangle is merely read by the
    // next polish, to decide which tiles come first.
    if (m_limited) {
        m_statsTimer.start();
        polish();
    }
    emit viewportChanged();
}

void AnnotationCanvas::setLinear(bool on)
{
    if (on == m_linear)
        return;
    m_linear = on;
    m_filterDirty = true;
    update();
    emit linearChanged();
}

void AnnotationCanvas::setLive(bool on)
{
    if (on == m_live)
        return;
    m_live = on;
    polish();
    emit liveChanged();
}

void AnnotationCanvas::markDirty(const QRectF& rect)
{
    // Counts up even when the rectangle lies outside the picture, so tiles half drawn from the
    // older document start again. An empty rectangle stands for the whole picture.
    ++m_changes;
    if (rect.isEmpty()) {
        markAllDirty();
        polish();
        return;
    }
    markDirty(rect.toAlignedRect());
}

void AnnotationCanvas::markDirty(const QRect& rect)
{
    // Here an empty rectangle means nothing to do, unlike in the QRectF overload, and m_changes is
    // left alone.
    const QRect clipped = rect.intersected(QRect(QPoint(0, 0), m_pictureSize));
    if (clipped.isEmpty() || m_columns == 0)
        return;
    markTiles(clipped);
    polish();
}

AnnotationCanvas::TileState AnnotationCanvas::tileState(int index) const
{
    TileState state;
    if (index < 0 || size_t(index) >= m_tiles.size())
        return state;
    state.hasImage = m_tiles[size_t(index)].hasImage;
    state.dirty = m_tiles[size_t(index)].dirty;
    state.drawing = m_tiles[size_t(index)].drawing;
    // The node list is resized only in a sync, so it can be shorter than the tile list after a
    // polish has built a new grid.
    if (size_t(index) < m_nodes.size() && m_nodes[size_t(index)]) {
        state.node = true;
        state.nodeRect = m_nodes[size_t(index)]->rect();
    }
    return state;
}

void AnnotationCanvas::markAllDirty()
{
    // The images stay, so the old content remains visible until each tile has been drawn again.
    for (Tile& tile : m_tiles)
        tile.dirty = true;
    ++m_changes;
    // A redraw asked for while another is being timed keeps the first start time, but its frame
    // count begins again.
    if (!m_redrawTimer.isValid())
        m_redrawTimer.start();
    m_redrawFrames = 0;
}

void AnnotationCanvas::markTiles(const QRect& rect)
{
    const QRect clipped = rect.intersected(QRect(QPoint(0, 0), m_pictureSize));
    if (clipped.isEmpty() || m_columns == 0)
        return;
    // QRect's right and bottom are inclusive: x from 250 to 260 gives columns 0 and 1, while a
    // rectangle ending at 255 touches column 0 alone. The clipping above keeps the indexes inside
    // the grid.
    for (int r = clipped.top() / tileSize; r <= clipped.bottom() / tileSize; ++r) {
        for (int c = clipped.left() / tileSize; c <= clipped.right() / tileSize; ++c)
            m_tiles[size_t(r * m_columns + c)].dirty = true;
    }
}

void AnnotationCanvas::itemChange(ItemChange change, const ItemChangeData& value)
{
    // The window is null when the item leaves a scene, and then there is nothing to draw for.
    if (change == ItemSceneChange && value.window) {
        markAllDirty();
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void AnnotationCanvas::releaseResources()
{
    releaseTiles();
}

void AnnotationCanvas::releaseTiles()
{
    if (m_tiles.empty() && !m_pictureSize.isValid())
        return;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<Tile>().swap(m_tiles);
    // An invalid size differs from that of a real picture, so the next polish with a picture
    // builds the grid again.
    m_pictureSize = QSize();
    m_columns = 0;
    m_rows = 0;
    // The nodes belong to the scene graph and may not be deleted here; the next updatePaintNode
    // does it.
    m_resetNodes = true;
}

void AnnotationCanvas::onGestureChanged()
{
    if (m_live)
        polish();
    if (m_stats.active && m_model && !m_model->gestureActive())
        logStatistics();
}

void AnnotationCanvas::logStatistics()
{
    const QString line = m_stats.finish(m_model ? m_model->compositor().patchBuilds() : 0);
    if (!line.isEmpty())
        qInfo("%s", qPrintable(line));
}

bool AnnotationCanvas::softwareRenderer() const
{
    const QQuickWindow* w = window();
    // Without a window the answer is false.
    return w && w->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
}

QRect AnnotationCanvas::tileRect(int index) const
{
    // Needs a grid with at least one column. The last column and row are cut to the picture: at a
    // width of 1000 there are 4 columns, and column 3 starts at 768 and is 232 wide.
    const int c = index % m_columns;
    const int r = index / m_columns;
    return QRect(c * tileSize, r * tileSize, std::min(tileSize, m_pictureSize.width() - c * tileSize),
        std::min(tileSize, m_pictureSize.height() - r * tileSize));
}

QRectF AnnotationCanvas::nodeRect(int index) const
{
    const QRect t = tileRect(index);
    // Both corners are scaled from picture coordinates, so neighbours compute their shared edge
    // from the same product. At scale 0.3, column 0 ends and column 1 starts at 76.8, and no gap
    // opens between them.
    return QRectF(QPointF(t.left() * m_scaleX, t.top() * m_scaleY),
        QPointF((t.left() + t.width()) * m_scaleX, (t.top() + t.height()) * m_scaleY));
}

// The item's bounds rounded outwards and widened by two pixels on each side, or an empty
// rectangle, which marks no tile, when the item is no longer in the document.
QRect AnnotationCanvas::grownBounds(const annot::Document& document, std::uint32_t id)
{
    const annot::Item* item = findFromTop(document, id);
    if (!item)
        return {};
    return annot::itemBoundsFor(*item, document.dpr, 1, document.seriesFormat(item->series))
        .toAlignedRect()
        .adjusted(-2, -2, 2, 2);
}

// A null image with the upload flag set makes the next sync delete the tile's node. The dirty flag
// is not touched, so a caller that wants the tile drawn again later has to set it.
void AnnotationCanvas::dropImage(Tile& tile)
{
    tile.image = QImage();
    tile.work = QImage();
    tile.drawing = false;
    tile.hasImage = false;
    tile.upload = true;
}

// Brings the grid, the live stroke and the draw order up to date, then composes tiles until none
// is left or the time is used up. Unfinished work carries on in a queued polish, so one call may
// leave tiles dirty or half drawn.
void AnnotationCanvas::updatePolish()
{
    AnnotationModel* model = m_model;
    if (!model || model->picture().isNull()) {
        if (m_limited && m_keptHigh > 0)
            qInfo("Annotation canvas: a view of a %d x %d picture kept at most %d tiles (the view and a ring need %d; "
                  "the picture has %d)",
                m_pictureSize.width(), m_pictureSize.height(), m_keptHigh, m_orderHigh, int(m_tiles.size()));
        m_keptHigh = 0;
        m_orderHigh = 0;
        releaseTiles();
        update();
        return;
    }

    QElapsedTimer timer;
    timer.start();
    annot::Compositor& compositor = model->compositor();
    // A burst of statistics covers a gesture, or viewport movement in limited mode until the timer
    // runs out.
    const bool sampled = model->gestureActive() || (m_limited && m_statsTimer.isActive());
    if (sampled && !m_stats.active)
        m_stats.begin(compositor.patchBuilds());

    const QImage& picture = model->picture();
    // Rounded up, so a partial tile counts: 1920 x 1080 gives (1920 + 255) / 256 = 8 columns and 5
    // rows. New tiles start out dirty.
    if (picture.size() != m_pictureSize) {
        releaseTiles();
        m_pictureSize = picture.size();
        m_columns = (m_pictureSize.width() + tileSize - 1) / tileSize;
        m_rows = (m_pictureSize.height() + tileSize - 1) / tileSize;
        m_tiles.assign(size_t(m_columns) * size_t(m_rows), Tile{});
    }
    // Textures are made either opaque or with alpha, so a change of this flag means making them
    // again.
    if (compositor.transparent != m_transparent) {
        m_transparent = compositor.transparent;
        markAllDirty();
    }

    const annot::Document& document = model->editedDocument();

    // The pen stroke drawn live, left out of the tiles.
    std::uint32_t live = 0;
    // The software renderer does not draw custom geometry, so there the stroke stays in the tiles.
    if (m_live && !softwareRenderer() && !model->pathActive()) {
        if (const std::optional<std::uint32_t> id = model->drawnItemId()) {
            const annot::Item* item = findFromTop(document, *id);
            if (item && item->kind == annot::Kind::Pen && !item->points.isEmpty())
                live = *id;
        }
    }
    // A new stroke ends any hand-over: the tiles of the previous stroke are marked so that they
    // take it in, and those of the new one so that they leave it out. When a stroke ends it
    // becomes the pending one, which the overlay keeps showing until the tiles contain it.
    if (live != m_liveId) {
        if (live) {
            if (const std::uint32_t previous = m_liveId ? m_liveId : m_pendingId)
                markTiles(grownBounds(document, previous));
            m_pendingId = 0;
            markTiles(grownBounds(document, live));
        } else if (findFromTop(document, m_liveId)) {
            m_pendingId = m_liveId;
            m_pendingRect = grownBounds(document, m_liveId);
            markTiles(m_pendingRect);
        }
        m_liveId = live;
        update();
    }
    const std::uint32_t shown = m_liveId ? m_liveId : m_pendingId;
    if (const annot::Item* item = shown ? findFromTop(document, shown) : nullptr) {
        // Copied on each polish because the stroke grows, and because updatePaintNode reads these
        // members and not the document.
        m_livePoints = item->points;
        m_liveWidth = std::max(1, item->style.width);
        m_liveColor = item->style.color;
        update();
    } else {
        m_pendingId = 0;
        if (!m_livePoints.isEmpty()) {
            m_livePoints.clear();
            update();
        }
    }

    std::optional<std::uint32_t> hidden = model->editedTextId();
    // There is one slot for a hidden item, and a text being edited takes it before the live stroke
    // does.
    if (!hidden && m_liveId)
        hidden = m_liveId;
    const std::optional<std::uint32_t> textHidden = model->editedNumberId();
    const std::optional<std::uint32_t> brushPreview = model->brushPreviewId();
    const QRect clip = model->outputRect();

    QList<QRect> content;
    if (m_sparse) {
        const QHash<std::uint32_t, int> numbers = annot::numberValues(document);
        QRect area = clip.intersected(QRect(QPoint(0, 0), m_pictureSize));
        // An empty output rectangle stands for the whole picture.
        if (clip.isEmpty())
            area = QRect(QPoint(0, 0), m_pictureSize);
        for (const annot::Item& item : document.items) {
            if (hidden && item.id == *hidden)
                continue;
            if (item.kind == annot::Kind::Spotlight) {
                // A spotlight affects the area around it too, so one that touches the output makes
                // the whole output count as content.
                if (!area.isEmpty() && annot::itemRect(item).intersects(area))
                    content.append(area);
                continue;
            }
            const int number = item.kind == annot::Kind::Number ? numbers.value(item.id, 1) : 0;
            const QRect bounds
                = annot::itemBoundsFor(item, document.dpr, number, document.seriesFormat(item.series)).toAlignedRect();
            if (!bounds.isEmpty())
                content.append(bounds);
        }
    }

    // The tiles the viewport shows are drawn first, their redaction patches
    // built for them alone; in full mode the rest follow in later polishes
    // once the shown ones took the time budget.
    const QRect shownRange = visibleTileRange(m_viewport, m_pictureSize, tileSize, 0);
    compositor.focus = shownRange.isEmpty()
        ? QRect()
        : tileRect(shownRange.top() * m_columns + shownRange.left())
              .united(tileRect(shownRange.bottom() * m_columns + shownRange.right()));
    qsizetype shownCount = 0;
    bool changedTiles = false;
    QList<int> order;
    if (m_limited) {
        const QRect range = visibleTileRange(m_viewport, m_pictureSize, tileSize, viewRing);
        order = tileOrder(range, m_columns, tileSize, m_viewport.center(), tileLimit);
        std::vector<bool> kept(m_tiles.size());
        for (int i : order)
            kept[size_t(i)] = true;
        for (size_t i = 0; i < m_tiles.size(); ++i) {
            Tile& tile = m_tiles[i];
            // A tile that leaves the ring gives up its memory and is marked dirty, so it is
            // composed again when it comes back.
            if (!kept[i] && (tile.hasImage || tile.drawing)) {
                dropImage(tile);
                tile.dirty = true;
                changedTiles = true;
            }
        }
    } else {
        order.reserve(qsizetype(m_tiles.size()));
        if (!shownRange.isEmpty()) {
            for (int j = shownRange.top(); j <= shownRange.bottom(); ++j)
                for (int i = shownRange.left(); i <= shownRange.right(); ++i)
                    order.append(j * m_columns + i);
        }
        shownCount = order.size();
        for (int i = 0; i < int(m_tiles.size()); ++i) {
            if (shownRange.isEmpty() || !shownRange.contains(i % m_columns, i / m_columns))
                order.append(i);
        }
        // With no tile known to be in view, the whole picture counts as shown, and its tiles are
        // drawn without a time limit.
        if (shownRange.isEmpty())
            shownCount = order.size();
    }

    const annot::ComposeIds ids{hidden, textHidden, brushPreview};
    // A half-drawn tile may resume only from the same document, hidden ids and clip. Otherwise one
    // image would mix two states, so the progress is cleared and composing starts over.
    if (m_changes != m_drawnChanges || ids != m_drawnIds || clip != m_drawnClip) {
        m_drawnChanges = m_changes;
        m_drawnIds = ids;
        m_drawnClip = clip;
        for (Tile& tile : m_tiles)
            tile.progress = {};
    }

    bool more = false;
    int drawn = 0;
    for (qsizetype at = 0; at < order.size(); ++at) {
        const int index = order[at];
        Tile& tile = m_tiles[size_t(index)];
        // In limited mode a tile without an image is looked at even when it is not dirty; in
        // sparse mode that repeats the content test below for tiles that were empty before.
        if (!tile.dirty && !tile.drawing && !(m_limited && !tile.hasImage))
            continue;
        // The tiles a full view shows come whole in its first frame.
        const bool whole = !m_limited && at < shownCount;
        // The test on drawn lets at least one tile advance per polish, however much time the
        // preparation took.
        if (!whole && drawn > 0 && timer.nsecsElapsed() >= drawBudgetNs) {
            more = true;
            break;
        }
        const QRect rect = tileRect(index);
        // Tiles under the stroke being handed over can wait, since the overlay still shows it.
        // After 3 ms they are passed over, even those in view, while tiles elsewhere go on.
        if (m_pendingId && drawn > 0 && timer.nsecsElapsed() >= handOverBudgetNs && rect.intersects(m_pendingRect)) {
            more = true;
            continue;
        }
        // A dirty tile starts from the beginning even if it was half drawn; one that is merely
        // unfinished keeps its progress.
        if (tile.dirty || !tile.drawing) {
            tile.dirty = false;
            tile.drawing = true;
            tile.progress = {};
        }
        if (m_sparse
            && std::none_of(content.cbegin(), content.cend(), [&](const QRect& r) { return r.intersects(rect); })) {
            tile.drawing = false;
            if (tile.hasImage) {
                dropImage(tile);
                changedTiles = true;
            }
            continue;
        }
        // After a finished draw, work shares its pixels with the shown image. Letting go of them
        // before a fresh start avoids the copy QImage would make on the first write.
        if (!tile.progress.begun && !tile.work.isDetached())
            tile.work = QImage();
        QDeadlineTimer deadline(QDeadlineTimer::Forever);
        // What is left of the 8 ms: after 5 ms the tile gets 3 ms, and never less than zero.
        if (!whole)
            deadline.setPreciseRemainingTime(0, std::max<qint64>(0, drawBudgetNs - timer.nsecsElapsed()));
        const bool done
            = compositor.composeWithin(document, picture, clip, rect, &tile.work, ids, tile.progress, deadline);
        ++drawn;
        // A tile shows once no redaction is left to draw in it, so what
        // they hide never shows.
        if (done || tile.progress.spotlights) {
            tile.image = tile.work;
            tile.hasImage = true;
            tile.upload = true;
            changedTiles = true;
        }
        if (done) {
            tile.drawing = false;
            ++m_tilesDrawn;
        } else {
            more = true;
            break;
        }
    }

    // Queued because a direct polish() from inside updatePolish would be handled before this frame
    // is synced, and the budget would no longer split the work over frames.
    const auto polishLater = [this] { QMetaObject::invokeMethod(this, &QQuickItem::polish, Qt::QueuedConnection); };
    // The overlay lets go of the stroke only when no tile is left to draw; earlier, the stroke
    // would be missing where tiles still lack it.
    if (m_pendingId) {
        if (more) {
            polishLater();
        } else {
            m_pendingId = 0;
            m_livePoints.clear();
            update();
        }
    } else if (more) {
        polishLater();
    }

    if (m_redrawTimer.isValid() && !m_tiles.empty()) {
        ++m_redrawFrames;
        if (m_limited && std::all_of(order.cbegin(), order.cend(), [this](int i) {
                const Tile& tile = m_tiles[size_t(i)];
                return !tile.dirty && !tile.drawing && tile.hasImage;
            })) {
            qInfo("Annotation canvas: drew the view of a %d x %d picture in %lld ms over %d frames",
                m_pictureSize.width(), m_pictureSize.height(), m_redrawTimer.elapsed(), m_redrawFrames);
            m_redrawTimer.invalidate();
        }
    }

    if (m_limited) {
        // Handed to updatePaintNode, which spends its upload budget in this order.
        m_order = order;
        const auto kept = std::count_if(m_tiles.cbegin(), m_tiles.cend(), [](const Tile& t) { return t.hasImage; });
        m_keptHigh = std::max(m_keptHigh, int(kept));
        m_orderHigh = std::max(m_orderHigh, int(order.size()));
    } else {
        m_order.clear();
    }

    if (sampled) {
        m_stats.polishNs.append(timer.nsecsElapsed());
        m_stats.tilesDrawn.append(drawn);
    } else if (m_stats.active) {
        // The first polish outside a gesture or movement closes the burst.
        logStatistics();
    }
    if (changedTiles || m_resetNodes)
        update();
}

// Clears the pointers without deleting anything, so it belongs with the deletion of the root node,
// which takes its children with it.
void AnnotationCanvas::forgetNodes()
{
    std::fill(m_nodes.begin(), m_nodes.end(), nullptr);
    m_overlay.forget();
}

void AnnotationCanvas::updateNode(QSGImageNode* node, int index) const
{
    // The flags are cleared once per sync, so a node passed over in that sync would keep its old
    // rectangle or filter.
    if (m_scaleDirty)
        node->setRect(nodeRect(index));
    if (m_filterDirty)
        node->setFiltering(m_linear ? QSGTexture::Linear : QSGTexture::Nearest);
}

// Runs in the scene graph's sync, while the GUI thread is blocked, so it may use the members that
// updatePolish fills without a lock.
QSGNode* AnnotationCanvas::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    const SyncSample sample(m_stats);
    // No old root means the former nodes are gone, so the stored pointers are stale and the images
    // kept in the tiles must be uploaded again.
    if (!oldNode) {
        forgetNodes();
        for (Tile& tile : m_tiles) {
            if (tile.hasImage)
                tile.upload = true;
        }
    }
    // The grid may have been rebuilt since the last sync, and then an old node's index could name
    // a different tile.
    if (m_resetNodes) {
        m_resetNodes = false;
        delete oldNode;
        oldNode = nullptr;
        forgetNodes();
    }
    QQuickWindow* w = window();
    if (m_tiles.empty() || !w) {
        delete oldNode;
        forgetNodes();
        m_nodes.clear();
        return nullptr;
    }

    QSGNode* root = oldNode ? oldNode : new QSGTransformNode;
    m_nodes.resize(m_tiles.size(), nullptr);
    const bool software = softwareRenderer();
    int made = 0;
    bool again = false;

    const auto visit = [&](int index) {
        Tile& tile = m_tiles[size_t(index)];
        QSGImageNode*& node = m_nodes[size_t(index)];
        if (!tile.upload) {
            if (node)
                updateNode(node, index);
            return;
        }
        // Only making textures counts against the budget; removing a dropped tile's node goes
        // ahead at once. A tile put off keeps its upload flag and its old node: 20 waiting tiles
        // take three syncs of 8, 8 and 4.
        if (!tile.image.isNull() && m_limited && !software && made >= uploadBudget) {
            if (node)
                updateNode(node, index);
            again = true;
            return;
        }
        tile.upload = false;
        if (node) {
            root->removeChildNode(node);
            delete node;
            node = nullptr;
        }
        if (tile.image.isNull())
            return;
        node = w->createImageNode();
        // The texture goes with its node, so deleting the node above also frees the old texture.
        node->setOwnsTexture(true);
        node->setFiltering(m_linear ? QSGTexture::Linear : QSGTexture::Nearest);
        node->setMipmapFiltering(QSGTexture::None);
        // An opaque texture is drawn without blending.
        node->setTexture(w->createTextureFromImage(
            tile.image, m_transparent ? QQuickWindow::TextureHasAlphaChannel : QQuickWindow::TextureIsOpaque));
        node->setSourceRect(QRectF(tile.image.rect()));
        node->setRect(nodeRect(index));
        root->appendChildNode(node);
        ++made;
        if (m_stats.active)
            ++m_stats.texturesMade;
    };

    if (m_limited && !m_order.isEmpty()) {
        std::vector<bool> seen(m_tiles.size());
        for (int index : m_order) {
            // The tiles may have been released since the polish that wrote this order.
            if (index < 0 || size_t(index) >= m_tiles.size())
                continue;
            seen[size_t(index)] = true;
            visit(index);
        }
        // The remaining tiles need a visit too: dropped ones to lose their nodes, others to get a
        // new scale or filter.
        for (int i = 0; i < int(m_tiles.size()); ++i) {
            if (!seen[size_t(i)])
                visit(i);
        }
    } else {
        for (int i = 0; i < int(m_tiles.size()); ++i)
            visit(i);
    }

    // update() may only be called on the GUI thread, and a sync can run on the render thread, so
    // the call is queued to the item's own thread.
    if (again)
        QMetaObject::invokeMethod(this, &QQuickItem::update, Qt::QueuedConnection);
    m_scaleDirty = false;
    m_filterDirty = false;
    // Gets the same scale as the tiles, so that the stroke lines up with them; after a hand-over
    // the point list is empty.
    m_overlay.update(root, LiveStroke{liveStrokeId(), m_livePoints, m_liveWidth, m_liveColor, m_scaleX, m_scaleY});
    return root;
}

} // namespace qx::capture
