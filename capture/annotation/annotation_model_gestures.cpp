// AnnotationModel: pointer gestures and drawing, paths, double clicks,
// colour picking and the pointer queries.

#include "capture/annotation/annotation_model.h"

#include "capture/annotation/annotation_model_state.h"
#include "capture/annotation/hit_testing.h"
#include "capture/util/capture_geometry.h"
#include "capture/util/capture_util.h"

#include <cmath>

namespace qx::capture {

using namespace annot;

namespace {

int manhattan(QPoint a, QPoint b)
{
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

bool isLineKind(Kind kind)
{
    return kind == Kind::Arrow || kind == Kind::Line;
}

bool isBezier(const Item& item)
{
    return isLineKind(item.kind) && item.style.lineMode == LineMode::Bezier;
}

// Tests for a purely horizontal or vertical run, so a straight diagonal gives false. An empty list
// gives true, because first() is reached only inside the loop.
bool allOnOneLine(const QList<QPointF>& points)
{
    bool sameX = true, sameY = true;
    for (const QPointF& p : points) {
        sameX = sameX && p.x() == points.first().x();
        sameY = sameY && p.y() == points.first().y();
    }
    return sameX || sameY;
}

// The repaint area of a growing stroke: only its new end.
std::optional<QRectF> strokeDirtyRect(const Item& before, const Item& after)
{
    // Returning nullopt tells applyDrawDrag to keep the full change area. That happens for very
    // short strokes, and when the style differs, since then the whole stroke looks different.
    if (before.points.size() <= 2 || after.points.size() <= 2 || !(before.style == after.style))
        return std::nullopt;
    // k becomes the length of the prefix both strokes share. If ten points grow to eleven with the
    // first ten unchanged, k is 10 and the box below covers points 8, 9 and 10, so the segment
    // leading into the change is repainted too.
    qsizetype k = 0;
    while (k < before.points.size() && k < after.points.size() && before.points[k] == after.points[k])
        ++k;
    if (k < 2 || allOnOneLine(before.points) || allOnOneLine(after.points))
        return std::nullopt;
    double left = before.points[k - 2].x(), right = left, top = before.points[k - 2].y(), bottom = top;
    for (const QList<QPointF>* list : {&before.points, &after.points}) {
        for (qsizetype i = k - 2; i < list->size(); ++i) {
            const QPointF& p = (*list)[i];
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    }
    const QRectF box(QPointF(left, top), QPointF(right, bottom));
    // Half the stroke width reaches out on each side of the points, and 2 more pixels give a
    // margin. Width 6 grows the box by 5, and widths below 2 count as 1 and grow it by 2.5.
    const int w = after.style.width;
    const double grow = (w < 2 ? 1 : w) / 2.0 + 2;
    return box.adjusted(-grow, -grow, grow, grow);
}

} // namespace

// Gives the number of document pixels behind one pixel of the view, which the grab and snap
// distances here are multiplied by so they stay about the same size on screen. With ratio 2 and
// zoom 0.5 the result is 4. The lower bound of 0.01 keeps a zoom of zero from dividing by zero.
double AnnotationModel::viewPixel() const
{
    const double r = m_viewRatio > 0 ? m_viewRatio : m_document.dpr;
    return r / std::max(m_viewZoom, 0.01);
}

int AnnotationModel::dragThreshold() const
{
    // Compared with a Manhattan distance, so a step of (1, 2) already counts as 3. At ratio 1 the
    // threshold is 3 at zoom 1, while at zoom 4 it rounds 0.75 to 1, which lets a single document
    // pixel be dragged when magnified.
    return std::max(int(std::lround(3 * viewPixel())), m_viewZoom <= 1 ? 2 : 1);
}

int AnnotationModel::gripRadius() const
{
    // At high zoom the product rounds to 0, for example 6 / 16 at ratio 1, so the minimum of 1
    // keeps handles reachable.
    return std::max(int(std::lround(6 * viewPixel())), 1);
}

// The editor may draw on the whole canvas, otherwise drawing is confined to the crop. Drawing
// gestures clamp their points to this area, whereas handle drags use the full canvas.
QRect AnnotationModel::drawingArea() const
{
    return m_editor ? QRect(QPoint(0, 0), m_document.canvas) : m_document.crop;
}

QPoint AnnotationModel::clampInto(QPoint point, const QRect& area) const
{
    // An empty QRect has its right edge left of its left edge, which std::clamp does not allow, so
    // the point is returned unchanged. For other areas the limits are inclusive pixels: a width of
    // 100 from 0 allows 0 to 99.
    if (area.isEmpty())
        return point;
    return QPoint(std::clamp(point.x(), area.left(), area.right()), std::clamp(point.y(), area.top(), area.bottom()));
}

// Floors to a whole pixel before clamping and only then goes back to the pixel centre. Clamping
// the fractional value directly would mix centre coordinates with the integer edges of QRect.
QPointF AnnotationModel::centred(QPointF point, const QRect& area) const
{
    return pixelCenter(QPointF(clampInto(floorPoint(point), area)));
}

std::optional<std::uint32_t> AnnotationModel::hitTest(QPoint point) const
{
    return itemAt(m_document, QPointF(point), 4 * viewPixel(), &m_state->numbers.of(m_document));
}

// A non-empty path is what marks polyline drawing. Unlike other gestures it outlives the release
// of the button, and each further press adds a vertex until the path is finished or cancelled.
bool AnnotationModel::pathActive() const
{
    return !m_state->gesture.path.isEmpty();
}

// Pressing.

bool AnnotationModel::press(QPoint point, int modifiers)
{
    // Open text, handles and the crop frame come first; selecting and drawing in pressed() run
    // only if pressControl() returns false, which means the press is still unused.
    return pressControl(point, modifiers) || pressed(point, modifiers);
}

bool AnnotationModel::pressControl(QPoint point, int modifiers)
{
    if (m_picture.isNull())
        return false;
    GestureState& g = m_state->gesture;
    // Remembers the result for one more press. When the first press of a double click commits
    // text, the second one moves that flag to previousCommittedText, where doubleClicked() finds
    // it and does not act on the item below.
    g.previousCommittedText = g.pressCommittedText;
    g.pressCommittedText = false;
    // An active path takes the press before the check for a running gesture, because
    // finishGesture() below would otherwise end the polyline at its second click.
    if (!g.path.isEmpty()) {
        addPathVertex(point, modifiers);
        return true;
    }
    if (m_gesture != None)
        finishGesture();
    m_numberEdit.reset();
    if (m_picking) {
        pickAt(point);
        return true;
    }
    // Handles of the selected item win over the crop frame where both are in reach. A miss on both
    // leaves taken false, and the press goes on to pressed().
    if (!m_textEdit) {
        bool taken = false;
        if (const int handle = selectedHandleAt(point); handle >= 0) {
            beginHandle(handle, point, modifiers);
            taken = true;
        } else if (m_editor && m_gesture == None && !m_document.crop.isEmpty()) {
            if (const int code = cropHandleAt(point); code >= 2) {
                beginCrop(code, point);
                taken = true;
            }
        }
        publish();
        return taken;
    }
    if (onTextFrame(point)) {
        // Moving the open text uses no command: the drag changes m_textEdit->at directly, and
        // textStart lets cancelGesture() put it back. An old command must be gone, or
        // finishGesture() would treat it as part of this move.
        g.command.reset();
        g.applied = g.dragged = false;
        g.textStart = m_textEdit->at;
        g.press = g.current = point;
        g.modifiers = modifiers;
        m_gesture = MoveText;
        publish();
        return true;
    }
    if (textRect().contains(point))
        return true;
    // Read before finishEditing(), since the editor may no longer exist afterwards. The later test
    // of m_textEdit covers the case where it is still open, and then the press counts as used.
    const bool wasNote = m_textEdit->note;
    g.pressCommittedText = !m_textEdit->text.trimmed().isEmpty();
    finishEditing();
    publish();
    if (m_textEdit)
        return true;
    // What closing the editor does with the press depends on what was edited. After a note the
    // same press goes on to select or draw. After plain text it is used up, unless the Text tool
    // is active and the point lies in the drawing area, where pressed() may go on to start the
    // next text.
    if (wasNote)
        return false;
    if (m_tool < 0 || tools()[m_tool].kind != Kind::Text)
        return true;
    return !drawingArea().contains(point);
}

bool AnnotationModel::pressed(QPoint point, int modifiers)
{
    if (m_picture.isNull())
        return false;
    GestureState& g = m_state->gesture;
    if (m_gesture != None)
        finishGesture();
    m_numberEdit.reset();
    // Reached with an editor still open when pressed() is called without pressControl() having
    // closed it. The press then just commits the text and starts nothing new.
    if (m_textEdit) {
        finishPath(false);
        if (m_textEdit) {
            commitText(m_textEdit->text);
            publish();
            return true;
        }
    }
    // Records whether the pressed item was already the sole selection. finishGesture() needs this
    // to tell a second click on a badge, which opens its note, from the first click that merely
    // selects it.
    g.pressWasSole = false;
    if (m_tool < 0) {
        const std::optional<std::uint32_t> hit = hitTest(point);
        // In the editor, a press on empty canvas starts a marquee and is used. Elsewhere it clears
        // the selection and returns false, so the caller may use the press for something else.
        if (!hit) {
            if (m_editor) {
                beginMarquee(point, modifiers);
                publish();
                return true;
            }
            m_selection.clear();
            publish();
            return false;
        }
        // Shift toggles: removeOne() returns false if the id was not selected, and then it is
        // appended. No move begins in this case.
        if (modifiers & Qt::ShiftModifier) {
            if (!m_selection.removeOne(*hit))
                m_selection.append(*hit);
        } else {
            // An item that is already selected keeps the whole selection, so that dragging one
            // member of a group moves all of it. Pressing an unselected item replaces the
            // selection first.
            if (!m_selection.contains(*hit))
                m_selection = {*hit};
            beginMove(m_selection, point, modifiers);
        }
        publish();
        return true;
    }
    const Kind kind = tools()[m_tool].kind;
    if (hitsSelected(point)) {
        g.pressWasSole = m_selection.size() == 1;
        beginMove(m_selection, point, modifiers);
        publish();
        return true;
    }
    if (kind == Kind::Text || kind == Kind::Number) {
        const std::optional<std::uint32_t> hit = hitTest(point);
        const Item* item = hit ? m_document.findItem(*hit) : nullptr;
        if (item && item->kind == kind) {
            // Compared before m_selection is replaced on the next line; afterwards the test would
            // hold for any pressed item.
            g.pressWasSole = m_selection == QList<std::uint32_t>{*hit};
            m_selection = {*hit};
            beginMove(m_selection, point, modifiers);
            publish();
            return true;
        }
    }
    m_selection.clear();
    if (!drawingArea().contains(point))
        emit notice(m_editor ? tr("只能在图片里画") : tr("只能在选区里画"));
    else if (kind == Kind::Text)
        beginText(point);
    else
        beginDraw(kind, point, modifiers);
    publish();
    return true;
}

// Beginning gestures.

void AnnotationModel::beginGesture(CommandPtr command, QPoint point, int modifiers)
{
    GestureState& g = m_state->gesture;
    g.command = std::move(command);
    g.press = g.current = point;
    g.modifiers = modifiers;
    g.dragged = false;
}

void AnnotationModel::beginMove(const QList<std::uint32_t>& ids, QPoint point, int modifiers)
{
    // The first id stands for the whole group as startItem; a click without movement later looks
    // at that item to decide whether to open an editor.
    const Item* item = ids.isEmpty() ? nullptr : m_document.findItem(ids.first());
    if (!item)
        return;
    GestureState& g = m_state->gesture;
    auto move = std::make_unique<MoveItems>(ids, QPoint());
    move->mergeable = false;
    g.startItem = *item;
    g.moved = ids;
    beginGesture(std::move(move), point, modifiers);
    // A move by (0, 0) equals the present document, so it counts as applied without running it.
    // reapply() can then revert and apply from the first real step on.
    g.applied = true;
    m_gesture = Move;
}

void AnnotationModel::beginHandle(int handle, QPoint point, int modifiers)
{
    const Item* item = m_selection.size() == 1 ? m_document.findItem(m_selection.first()) : nullptr;
    if (!item)
        return;
    GestureState& g = m_state->gesture;
    // Before and after start out equal, so the reshape counts as applied at once, and
    // finishGesture() drops it if the two still match at the end.
    auto reshape = std::make_unique<Reshape>(item->id, *item, *item);
    reshape->mergeable = false;
    g.startItem = *item;
    g.handle = handle;
    // grab is the handle's own position, and the drag adds the pointer's travel to it, so pressing
    // slightly off the handle does not make it jump. A corner at (50, 50) pressed at (53, 51) and
    // dragged to (63, 61) goes to (60, 60).
    if (item->hasPointHandles()) {
        g.grab = handle >= 0 && handle < item->points.size() ? floorPoint(item->points[handle]) : QPoint();
    } else if (item->kind == Kind::Number) {
        g.grab = item->points.size() >= 2 ? floorPoint(item->points[1]) : QPoint();
    } else {
        const QRect r = itemRect(*item);
        const int left = r.x(), top = r.y();
        // The far edge is the last pixel inside, so x 10 with width 5 gives 14. Widths and heights
        // below 2 use the near edge.
        const int right = r.width() >= 2 ? r.x() + r.width() - 1 : r.x();
        const int bottom = r.height() >= 2 ? r.y() + r.height() - 1 : r.y();
        // Handles run clockwise from the top left, and each pair says whether to use the right and
        // the bottom edge. Handles in the middle of a side borrow a corner on that side: handle 1
        // takes the top right and handle 7 the bottom left.
        static constexpr std::array<std::pair<bool, bool>, 8> corners{{{false, false}, {true, false}, {true, false},
            {true, true}, {true, true}, {true, true}, {false, true}, {false, true}}};
        const auto [useRight, useBottom] = corners[std::clamp(handle, 0, 7)];
        g.grab = QPoint(useRight ? right : left, useBottom ? bottom : top);
    }
    beginGesture(std::move(reshape), point, modifiers);
    g.applied = true;
    m_gesture = Handle;
}

void AnnotationModel::beginCrop(int code, QPoint point)
{
    GestureState& g = m_state->gesture;
    // Each drag step computes the crop from this starting rectangle and the total travel, so being
    // stopped at the canvas edge does not distort later steps.
    g.cropStart = m_document.crop;
    g.handle = code;
    beginGesture(std::make_unique<SetCrop>(m_document, m_document.crop), point, 0);
    g.applied = true;
    m_gesture = Crop;
}

void AnnotationModel::beginMarquee(QPoint point, int modifiers)
{
    GestureState& g = m_state->gesture;
    // With Shift the current selection becomes the base that the marquee adds to. The base is also
    // what cancelGesture() restores, so without Shift a cancelled marquee leaves nothing selected.
    if (modifiers & Qt::ShiftModifier) {
        g.marqueeBase = m_selection;
    } else {
        g.marqueeBase.clear();
        m_selection.clear();
    }
    g.marquee = QRect(point, QSize(1, 1));
    // There is no command, as selecting does not change the document. finishGesture() therefore
    // stops early and records no undo step.
    beginGesture(nullptr, point, modifiers);
    g.applied = false;
    m_gesture = Marquee;
}

void AnnotationModel::beginDraw(Kind kind, QPoint point, int modifiers)
{
    GestureState& g = m_state->gesture;
    const QRect area = drawingArea();
    QPoint p = point;
    if (isLineKind(kind))
        p = snapToLineEnds(clampInto(point, area), 0, modifiers);
    const QPoint start = clampInto(p, area);
    Item item;
    item.id = m_document.nextId;
    item.seq = m_document.nextSeq;
    item.kind = kind;
    item.style = styleForItem(m_toolStyles, kind, m_document.dpr);
    // Lines start with two equal points and freehand kinds with a single one, while boxes start as
    // a rectangle of one pixel. finishDraw() relies on this: a line whose first two points are
    // still equal has not been drawn.
    const QPointF c = pixelCenter(QPointF(start));
    const QList<QPointF> box = rectPoints(QRect(start, QSize(1, 1)));
    switch (kind) {
    case Kind::Rect:
    case Kind::Ellipse:
        item.points = box;
        break;
    case Kind::Arrow:
    case Kind::Line:
        item.points = {c, c};
        break;
    case Kind::Pen:
        item.points = {c};
        break;
    case Kind::Marker:
        item.points = item.style.markerMode == MarkerMode::Rectangle ? box
            : item.style.markerMode == MarkerMode::Line              ? QList<QPointF>{c, c}
                                                                     : QList<QPointF>{c};
        break;
    case Kind::Text:
        item.points = {c};
        break;
    case Kind::Number:
        item.points = {c};
        item.series = m_document.currentSeries;
        break;
    case Kind::Redact:
        item.seed = newRedactionSeed();
        if (item.style.shape == RedactShape::Box) {
            item.points = box;
            item.style.width = 6;
        } else {
            item.points = {c};
        }
        break;
    case Kind::Spotlight:
        item.points = item.style.spotlightShape == SpotlightShape::Freehand ? QList<QPointF>{c} : box;
        // Searches from the end, so a new spotlight takes colour and opacity from the last one in
        // the list and not from the tool style. With no earlier spotlight the tool style stays.
        for (qsizetype i = m_document.items.size() - 1; i >= 0; --i) {
            const Item& other = m_document.items[i];
            if (other.kind == Kind::Spotlight) {
                item.style.color = other.style.color;
                item.style.spotlightOpacity = other.style.spotlightOpacity;
                break;
            }
        }
        break;
    }
    // The sampler thins the points of pens, markers and freehand spotlights. Brush redactions
    // bypass it in addFreehandPoint(), so they need no sampler here.
    if (item.isFreehand() && !item.isBrushRedaction())
        g.sampler = StrokeSampler(item.points.first(), 4 * viewPixel(), 4 * viewPixel());
    g.startItem = item;
    beginGesture(std::make_unique<AddItems>(QList<Item>{item}, -1), point, modifiers);
    // The item stays out of the document until the drag passes the threshold, so a plain click
    // with a box tool needs nothing undone. Polylines and numbers are the exceptions below: both
    // exist from the first press.
    g.applied = false;
    m_gesture = Draw;
    if (isLineKind(kind) && item.style.lineMode == LineMode::Polyline) {
        g.path = {c};
        applyChange(g.command->apply(m_document));
        g.applied = true;
        m_selection = {item.id};
        emit notice(kind == Kind::Arrow ? tr("单击添加节点 · 双击/回车结束，箭头在最后一点 · 退格撤回 · Esc 取消")
                                        : tr("单击添加节点 · 点击起点闭合 · 双击/回车结束 · 退格撤回 · Esc 取消"));
    } else if (kind == Kind::Number) {
        applyChange(g.command->apply(m_document));
        g.applied = true;
    }
}

// Dragging.

void AnnotationModel::pointerDrag(QPoint point, int modifiers)
{
    GestureState& g = m_state->gesture;
    // Marquee and MoveText are the two gestures that work without a command; for the others a
    // missing command means there is nothing to drag.
    if (m_gesture == None || (!g.command && m_gesture != Marquee && m_gesture != MoveText))
        return;
    g.current = point;
    g.modifiers = modifiers;
    // Once set, dragged stays set for the rest of the gesture, so the item can be brought back to
    // its start and still follow the pointer.
    if (!g.dragged && manhattan(g.current, g.press) >= dragThreshold())
        g.dragged = true;
    applyDrag();
    publish();
}

// The edit must come between revert and apply, because revert has to undo the values that were
// applied. Joining both changes repaints the old place as well as the new one.
void AnnotationModel::reapply(Command& command, const std::function<void()>& edit)
{
    Change change = command.revert(m_document);
    edit();
    change.unite(command.apply(m_document));
    applyChange(change);
}

void AnnotationModel::applyDrag()
{
    GestureState& g = m_state->gesture;
    const QRect whole(QPoint(0, 0), m_document.canvas);
    switch (m_gesture) {
    case Move: {
        auto& move = static_cast<MoveItems&>(*g.command);
        const QPoint delta = g.current - g.press;
        // The delta is the whole travel since the press, not the step since the last event, and an
        // unchanged delta skips the revert and repaint.
        if (!g.dragged || delta == move.delta)
            return;
        reapply(move, [&] { move.delta = delta; });
        return;
    }
    case MoveText:
        if (g.dragged && m_textEdit)
            m_textEdit->at = g.textStart + (g.current - g.press);
        return;
    case Handle: {
        if (!g.dragged)
            return;
        auto& reshape = static_cast<Reshape&>(*g.command);
        QPoint p = clampInto(g.grab + (g.current - g.press), whole);
        bool shift = g.modifiers & Qt::ShiftModifier;
        // Line ends may snap to other lines, but Bezier handles above 1 are control points and
        // stay free. When a snap moves the point, Shift is dropped, since forcing an angle would
        // pull the end off its target.
        if (isLineKind(g.startItem.kind) && !(isBezier(g.startItem) && g.handle > 1)) {
            const QPoint snapped = clampInto(snapToLineEnds(p, g.startItem.id, g.modifiers), whole);
            shift = shift && snapped == p;
            p = snapped;
        }
        // Computed from the item as it was at the press, so clamping and rounding do not build up
        // over a long drag.
        const Item after = dragHandle(g.startItem, g.handle, QPointF(p), shift);
        if (after == reshape.after)
            return;
        reapply(reshape, [&] { reshape.after = after; });
        return;
    }
    case Crop: {
        if (!g.dragged)
            return;
        auto& crop = static_cast<SetCrop&>(*g.command);
        const QRect rect = dragRect(g.cropStart, SelectionHandle(g.handle), g.current - g.press, whole);
        if (rect == crop.after)
            return;
        reapply(crop, [&] { crop.after = rect; });
        return;
    }
    case Marquee:
        g.marquee = rectFromPoints(g.press, g.current);
        // Rebuilt from the base on each step, so items the rectangle no longer touches drop out
        // again. Base items are skipped in the loop, which keeps their ids from appearing twice.
        m_selection = g.marqueeBase;
        if (g.dragged) {
            DocumentBounds boundsOf(m_document);
            for (const Item& item : m_document.items) {
                if (!g.marqueeBase.contains(item.id) && boundsOf(item).intersects(QRectF(g.marquee)))
                    m_selection.append(item.id);
            }
        }
        return;
    case Draw:
        applyDrawDrag();
        return;
    default:
        return;
    }
}

void AnnotationModel::applyDrawDrag()
{
    GestureState& g = m_state->gesture;
    auto& add = static_cast<AddItems&>(*g.command);
    const Item before = add.items.first();
    Item m = before;
    const bool shift = g.modifiers & Qt::ShiftModifier;
    const QRect area = drawingArea();
    // A path shows its fixed vertices plus a floating one under the pointer. If the floating one
    // falls on the last vertex it is left out, except after the first vertex, where the doubled
    // point keeps the line at two points.
    if (!g.path.isEmpty()) {
        const QPoint v = clampInto(g.current, area);
        const QPoint snapped = clampInto(snapToLineEnds(v, before.id, g.modifiers), area);
        QPointF vertex = pixelCenter(QPointF(snapped));
        if (shift && snapped == v)
            vertex = centred(snapAngle(g.path.last(), vertex), area);
        m.points = g.path;
        if (!(g.path.size() > 1 && vertex == g.path.last()))
            m.points.append(vertex);
    } else if (before.isFreehand()) {
        // Freehand strokes build on the points gathered so far, even before the drag threshold is
        // reached, while dragShape() starts afresh from startItem each time.
        m = addFreehandPoint(before, g.current, shift);
    } else if (g.dragged) {
        m = dragShape(g.current, shift);
    }
    // Says whether the item belongs in the document after this step. Paths and numbers do from the
    // start, other kinds once the drag has begun.
    const bool should = !g.path.isEmpty() || g.dragged || before.kind == Kind::Number;
    if (m == before && should == g.applied)
        return;
    const bool wasApplied = g.applied;
    Change change;
    // The revert must run while the command still holds the old item. Only then is the new item
    // stored and, if wanted, applied, with both areas joined in one change.
    if (g.applied)
        change = add.revert(m_document);
    add.items.first() = m;
    if (should)
        change.unite(add.apply(m_document));
    g.applied = should;
    // Repainting a whole long stroke for each new point would be costly, so the change shrinks to
    // the changed end. This needs the stroke in the document both before and after; its first
    // appearance keeps the full area.
    if ((before.kind == Kind::Pen || before.kind == Kind::Marker) && wasApplied && should) {
        if (const std::optional<QRectF> dirty = strokeDirtyRect(before, m)) {
            change.dirty = *dirty;
            change.rects.clear();
        }
    }
    applyChange(change);
}

Item AnnotationModel::dragShape(QPoint point, bool shift) const
{
    const GestureState& g = m_state->gesture;
    const QRect area = drawingArea();
    const Item& start = g.startItem;
    QPoint p = clampInto(point, area);
    if (isLineKind(start.kind)) {
        const QPoint snapped = clampInto(snapToLineEnds(p, start.id, g.modifiers), area);
        shift = shift && snapped == p;
        p = snapped;
    }
    if (start.hasBoxHandles()) {
        // Shift makes a square from the longer side, limited by the room left in the direction of
        // the drag. With the area ending at (99, 59), a press at (10, 10) and a drag to (90, 30),
        // the side is 80, but only 49 pixels remain below, so the corner becomes (59, 59).
        if (shift) {
            const int dx = p.x() - g.press.x(), dy = p.y() - g.press.y();
            int side = std::max(std::abs(dx), std::abs(dy));
            if (!area.isEmpty()) {
                side = std::min({side, dx < 0 ? g.press.x() - area.left() : area.right() - g.press.x(),
                    dy < 0 ? g.press.y() - area.top() : area.bottom() - g.press.y()});
            }
            if (side < 1)
                side = 0;
            p = QPoint(g.press.x() + (dx < 0 ? -side : side), g.press.y() + (dy < 0 ? -side : side));
        }
        // Handle 4 is the corner opposite the press point in the clockwise order used by
        // beginHandle().
        return dragHandle(start, 4, QPointF(p), shift);
    }
    if (start.hasPointHandles()) {
        Item r = dragHandle(start, 1, QPointF(p), shift);
        // A new curve gets control points at one and two thirds of the chord, both pushed sideways
        // by a quarter of its length. For a chord of (90, 0) they lie at (30, 22.5) and (60, 22.5)
        // from the start, before centred() puts them on pixels inside the area.
        if (isBezier(start) && r.points.size() >= 2) {
            const QPointF a = r.points[0], e = r.points[1];
            const QPointF d = e - a;
            const QPointF bow = 0.25 * QPointF(-d.y(), d.x());
            r.points = {a, e, centred(a + d / 3 + bow, area), centred(a + 2 * d / 3 + bow, area)};
        }
        return shift ? keepInside(start, r, area) : r;
    }
    // The second point follows the pointer while the badge stays at the first. finishDraw() later
    // drops it if no arrow comes of it.
    if (start.kind == Kind::Number && !start.points.isEmpty()) {
        Item r = start;
        QPointF second = pixelCenter(QPointF(p));
        if (shift)
            second = centred(snapAngle(start.points.first(), second), area);
        r.points = {start.points.first(), second};
        return r;
    }
    return start;
}

Item AnnotationModel::addFreehandPoint(const Item& item, QPoint point, bool shift)
{
    GestureState& g = m_state->gesture;
    const QRect area = drawingArea();
    const QPoint p = clampInto(point, area);
    const bool spotlight = item.isFreehandSpotlight();
    // Brush redactions go through dragHandle() with or without Shift, pens and markers only while
    // Shift is held. Freehand spotlights ignore Shift and keep sampling.
    if (item.isBrushRedaction() || (shift && !spotlight)) {
        const bool snap = shift && !spotlight;
        Item r = dragHandle(item, 1, QPointF(p), snap);
        if (snap) {
            r = keepInside(item, r, area);
            // Restarts the sampler at the end of the straight piece, so that releasing Shift
            // continues the stroke from there and not from the last point sampled before it.
            if (!item.isBrushRedaction() && !r.points.isEmpty())
                g.sampler = StrokeSampler(r.points.last(), 4 * viewPixel(), 4 * viewPixel());
        }
        return r;
    }
    Item r = item;
    g.sampler.add(r.points, pixelCenter(QPointF(p)));
    return r;
}

Item AnnotationModel::keepInside(const Item& before, const Item& after, const QRect& area) const
{
    // With the end already inside, or no area to respect, there is nothing to shorten.
    if (area.isEmpty() || after.points.size() < 2 || area.contains(floorPoint(after.points.last())))
        return after;
    const QPointF a = after.points.first(), e = after.points.last();
    const QPointF d = e - a;
    const double length = std::hypot(d.x(), d.y());
    if (length == 0)
        return after;
    // h is the fraction of the segment that fits, the smallest over the edges it runs towards.
    // From (10.5, 10.5) to (130.5, 10.5) with right edge 99 it is 89 / 120, which puts the end at
    // 99.5. Shortening along the segment keeps the angle that Shift asked for, which clamping x
    // and y separately would not.
    double h = 1;
    if (d.x() > 0)
        h = std::min(h, (area.right() + 0.5 - a.x()) / d.x());
    if (d.x() < 0)
        h = std::min(h, (area.left() + 0.5 - a.x()) / d.x());
    if (d.y() > 0)
        h = std::min(h, (area.bottom() + 0.5 - a.y()) / d.y());
    if (d.y() < 0)
        h = std::min(h, (area.top() + 0.5 - a.y()) / d.y());
    h = std::max(h, 0.0);
    // dragHandle() snaps the shortened end again and may land just outside, so each retry takes
    // off about one more pixel of length. If eight attempts fail, the end is clamped into the area
    // and the exact angle is given up.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Item candidate = dragHandle(before, 1, a + h * d, true);
        if (candidate.points.size() >= 2 && area.contains(floorPoint(candidate.points.last())))
            return candidate;
        h = std::max(h - 1 / length, 0.0);
    }
    Item r = after;
    r.points.last() = centred(r.points.last(), area);
    return r;
}

QPoint AnnotationModel::snapToLineEnds(QPoint point, std::uint32_t excluded, int modifiers) const
{
    // Snapping happens only while Ctrl is held; otherwise the point comes back unchanged, which
    // callers read as "no snap".
    if (!(modifiers & Qt::ControlModifier))
        return point;
    const QPointF c = pixelCenter(QPointF(point));
    const double radius = 10 * viewPixel();
    std::optional<QPointF> best;
    double bestDistance = 0;
    for (const Item& item : m_document.items) {
        if (!isLineKind(item.kind) || item.id == excluded)
            continue;
        // A Bezier line keeps its two ends first and its control points after them, so only the
        // ends attract. For other lines each vertex does.
        const qsizetype count = isBezier(item) ? std::min<qsizetype>(2, item.points.size()) : item.points.size();
        for (qsizetype i = 0; i < count; ++i) {
            const double d = std::hypot(item.points[i].x() - c.x(), item.points[i].y() - c.y());
            // The closest point within 10 view pixels wins. On equal distance the later one in the
            // list replaces the earlier.
            if (d <= radius && (!best || d <= bestDistance)) {
                best = item.points[i];
                bestDistance = d;
            }
        }
    }
    return best ? floorPoint(*best) : point;
}

// Ending gestures.

void AnnotationModel::released(QPoint point)
{
    GestureState& g = m_state->gesture;
    // Releasing the button does not end a polyline; its vertices come from presses, and
    // finishPath() ends it.
    if (!g.path.isEmpty() || m_gesture == None)
        return;
    // The release may come at a point no drag event reported, so that last step is applied before
    // the gesture is closed.
    if (point != g.current) {
        g.current = point;
        if (!g.dragged && manhattan(g.current, g.press) >= dragThreshold())
            g.dragged = true;
        applyDrag();
    }
    finishGesture();
    publish();
}

void AnnotationModel::finishGesture()
{
    GestureState& g = m_state->gesture;
    g.path.clear();
    // The command is taken out and the gesture state is reset first, so that the calls further
    // down, such as opening an editor, find the model idle.
    CommandPtr command = std::move(g.command);
    const int gesture = m_gesture;
    m_gesture = None;
    bool applied = g.applied;
    g.applied = false;
    if (gesture == Draw) {
        g.current = clampInto(g.current, drawingArea());
        g.lastClickItem = 0;
    }
    const int threshold = dragThreshold();
    const int dist = manhattan(g.current, g.press);
    bool shortGesture = false;
    const Item& start = g.startItem;
    // A click with a pen or marker in freehand mode has not been applied yet. Repeating the start
    // point gives the stroke a second point, and applying it now leaves a dot.
    if (gesture == Draw && command && !applied && dist < threshold && start.isFreehand() && !start.isBrushRedaction()
        && !start.isFreehandSpotlight()) {
        auto& add = static_cast<AddItems&>(*command);
        add.items.first().points.append(start.points.first());
        applyChange(add.apply(m_document));
        applied = true;
        shortGesture = true;
    } else {
        const QPoint d = g.current - g.press;
        // A short gesture may be longer than a click. With threshold 3, a travel of (6, 6) has
        // distance 12 but stays within 6 on each axis, so it still counts as short.
        shortGesture = dist < threshold || std::max(std::abs(d.x()), std::abs(d.y())) <= 2 * threshold;
    }
    g.dragged = false;
    if (gesture == Marquee)
        g.marquee = QRect();
    // Marquee and MoveText end here, as their results are already in the selection or the open
    // editor.
    if (!command)
        return;
    // A short press with the redaction tool on detected text toggles the redaction of that whole
    // text box. Whatever the gesture drew is reverted first and leaves no undo step.
    if (shortGesture && gesture == Draw && start.kind == Kind::Redact) {
        if (const std::optional<QRect> box = textBoxAt(g.press)) {
            if (applied)
                applyChange(command->revert(m_document));
            toggleTextRedaction(*box);
            return;
        }
    }
    if (!applied)
        return;
    switch (gesture) {
    case Move: {
        // A delta of zero means the press was a click, or a drag that came back to its start.
        // There is nothing to record, and the click may open an editor instead.
        if (static_cast<MoveItems&>(*command).delta != QPoint()) {
            pushCommand(std::move(command));
            return;
        }
        const Item* item = m_document.findItem(start.id);
        const Kind tool = m_tool >= 0 ? tools()[m_tool].kind : Kind::Rect;
        if (!item || m_tool < 0)
            return;
        // A click opens text only with the Text tool, and a note only with the Number tool. For
        // numbers the press must be on the note itself or on a badge that was already the sole
        // selection, so the first click on a badge just selects it.
        if (tool == Kind::Text && item->kind == Kind::Text) {
            editText(*item, g.press);
        } else if (tool == Kind::Number && item->kind == Kind::Number) {
            const bool note = onNote(*item, g.press);
            if (g.pressWasSole || note)
                editNote(*item, note ? g.press : QPoint(-1, -1));
        }
        return;
    }
    case Handle: {
        const auto& reshape = static_cast<Reshape&>(*command);
        if (!(reshape.after == reshape.before))
            pushCommand(std::move(command));
        return;
    }
    case Crop: {
        const auto& crop = static_cast<SetCrop&>(*command);
        if (crop.after != crop.before)
            pushCommand(std::move(command));
        return;
    }
    case Draw:
        finishDraw(std::move(command), dist < threshold);
        return;
    default:
        return;
    }
}

void AnnotationModel::finishDraw(CommandPtr command, bool click)
{
    GestureState& g = m_state->gesture;
    auto& add = static_cast<AddItems&>(*command);
    const Item t = add.items.first();
    // A click leaves nothing behind except for numbers, freehand strokes and polylines. Lines with
    // equal first points and freehand spotlights enclosing no area are dropped too. They may
    // already be in the document, so they are reverted.
    const bool polyline = isLineKind(t.kind) && t.style.lineMode == LineMode::Polyline;
    const bool discard = (click && t.kind != Kind::Number && !t.isFreehand() && !polyline)
        || (isLineKind(t.kind) && t.points.size() >= 2 && t.points[0] == t.points[1])
        || (t.isFreehandSpotlight() && (click || freehandSpotlightPath(t).boundingRect().isEmpty()));
    if (discard) {
        applyChange(add.revert(m_document));
        return;
    }
    Item n = t;
    // If the pointer ended so close that no arrow is drawn, the second point is removed and the
    // number is stored as a plain badge.
    if (t.kind == Kind::Number && t.points.size() == 2 && !numberArrow(t, badgeLayoutOf(t).badge))
        n.points.resize(1);
    if (t.isBrushRedaction() || t.isFreehandSpotlight())
        n.points = simplifyPolyline(n.points, 0.75);
    // The command holds the item it added, so changing the points has to go through reapply() to
    // keep the command and the document equal.
    if (!(n == t))
        reapply(add, [&] { add.items.first() = n; });
    // Remembers what a single click placed, so that doubleClicked() can undo it when the click
    // turns out to be the first half of a double click.
    if (click && (n.kind == Kind::Number || n.points.size() == 1))
        g.lastClickItem = n.id;
    if (n.isBrushRedaction()) {
        Change change;
        change.ids = {n.id};
        change.dirty = QRectF(itemRect(n));
        change.redactions = true;
        applyChange(change);
    }
    if (n.kind == Kind::Number) {
        // The new number is held back from the history while its note is being typed. An earlier
        // one still waiting is pushed first, which keeps the undo steps in the order the badges
        // were placed.
        if (g.pendingNumber)
            pushCommand(std::move(g.pendingNumber));
        g.pendingNumber = std::move(command);
        m_selection = {n.id};
        if (const Item* badge = m_document.findItem(n.id))
            editNote(*badge, QPoint(-1, -1));
        return;
    }
    pushCommand(std::move(command));
    m_selection = {n.id};
}

// Puts back what the gesture changed and records no undo step. The selection is pruned after the
// revert, because a polyline is selected as soon as it begins and its item is gone once the
// command is undone.
void AnnotationModel::cancelGesture()
{
    GestureState& g = m_state->gesture;
    g.path.clear();
    if (m_gesture == None)
        return;
    CommandPtr command = std::move(g.command);
    if (m_gesture == Marquee) {
        m_selection = g.marqueeBase;
        g.marquee = QRect();
    }
    if (m_gesture == MoveText && m_textEdit)
        m_textEdit->at = g.textStart;
    m_gesture = None;
    if (g.applied && command)
        applyChange(command->revert(m_document));
    g.applied = g.dragged = false;
    pruneSelection();
    publish();
}

// Paths.

void AnnotationModel::addPathVertex(QPoint point, int modifiers)
{
    GestureState& g = m_state->gesture;
    const QRect area = drawingArea();
    const QPoint p = clampInto(point, area);
    const Item& item = static_cast<AddItems&>(*g.command).items.first();
    // Pressing near the first vertex closes a line, provided it has at least three vertices.
    // Arrows do not close, since their head belongs at the last point.
    if (item.kind == Kind::Line && g.path.size() > 2) {
        const QPointF d = QPointF(p) - g.path.first();
        if (std::hypot(d.x(), d.y()) <= gripRadius()) {
            finishPath(true);
            return;
        }
    }
    const QPoint snapped = clampInto(snapToLineEnds(p, item.id, modifiers), area);
    QPointF vertex = pixelCenter(QPointF(snapped));
    if ((modifiers & Qt::ShiftModifier) && snapped == p)
        vertex = centred(snapAngle(g.path.last(), vertex), area);
    // A press on the last vertex adds nothing, so the second press of a double click does not
    // leave a doubled point at the end.
    if (vertex != g.path.last())
        g.path.append(vertex);
    g.current = floorPoint(vertex);
    g.modifiers = modifiers;
    applyDrag();
    publish();
}

bool AnnotationModel::finishPath(bool closed)
{
    GestureState& g = m_state->gesture;
    if (g.path.isEmpty())
        return false;
    // A single vertex makes no line, so finishing is the same as cancelling. True is still
    // returned, because there was a path to end.
    if (g.path.size() == 1) {
        cancelGesture();
        return true;
    }
    auto& add = static_cast<AddItems&>(*g.command);
    Change change;
    if (g.applied)
        change = add.revert(m_document);
    // Storing the fixed vertices removes the floating one that followed the pointer.
    // finishGesture() then needs applied to be true, or it would leave the command unrecorded.
    add.items.first().points = g.path;
    add.items.first().closed = closed && g.path.size() > 2;
    change.unite(add.apply(m_document));
    applyChange(change);
    g.applied = true;
    finishGesture();
    publish();
    return true;
}

// Double clicks.

bool AnnotationModel::doubleClicked(QPoint point, bool inSelection)
{
    GestureState& g = m_state->gesture;
    if (!g.path.isEmpty()) {
        finishPath(false);
        return true;
    }
    if (m_picture.isNull())
        return false;
    bool toolClick = inSelection && m_tool >= 0;
    const bool previous = g.previousCommittedText;
    g.previousCommittedText = false;
    // The first press closed a text that had content, so this double click was meant for leaving
    // the editor and does nothing more.
    if (previous && inSelection)
        return true;
    if (m_textEdit) {
        // An empty new text is what the first click of the Text tool opens. It is closed so that
        // the double click can go on to the item below; with any other open editor the double
        // click ends here.
        if (!(toolClick && !m_textEdit->note && m_textEdit->id == 0 && m_textEdit->text.isEmpty()))
            return true;
        finishPath(false);
        commitText(m_textEdit->text);
        toolClick = true;
    }
    if (toolClick && g.lastClickItem != 0 && hitTest(point) == g.lastClickItem) {
        // The second press of this double click may have begun a move of the
        // badge; drop it so the undo reaches the badge the first click placed.
        if (m_gesture != None)
            cancelGesture();
        m_numberEdit.reset();
        undo();
    }
    g.lastClickItem = 0;
    const std::optional<std::uint32_t> hit = hitTest(point);
    // Over no item, the double click counts as used only if a tool is active and the point is
    // outside the selection.
    if (!hit)
        return m_tool >= 0 && !inSelection;
    const Item* item = m_document.findItem(*hit);
    if (!item || (item->kind != Kind::Text && item->kind != Kind::Number))
        return true;
    if (m_gesture != None)
        cancelGesture();
    // Looked up again because cancelGesture() may have changed the document, and the earlier
    // pointer may not be valid after that.
    item = m_document.findItem(*hit);
    if (!item)
        return true;
    if (item->kind == Kind::Text) {
        editText(*item, point);
    } else if (onNote(*item, point)) {
        // On a number, the place decides: the note opens its text, while the badge is selected and
        // its number becomes editable.
        editNote(*item, point);
    } else {
        m_selection = {item->id};
        m_numberEdit = item->id;
    }
    publish();
    return true;
}

// Colour picking.

void AnnotationModel::pickColor(bool on)
{
    if (m_picture.isNull() || on == m_picking)
        return;
    // Picking starts only when no gesture is running and the panel has a target to receive the
    // colour. Turning it off needs neither.
    if (on && (m_gesture != None || !panelTarget()))
        return;
    m_picking = on;
    publish();
}

void AnnotationModel::pickAt(QPoint point)
{
    // One press ends picking even when it misses the canvas, in which case no colour is set.
    m_picking = false;
    if (QRect(QPoint(0, 0), m_document.canvas).contains(point)) {
        // Text being edited is left out of the composed pixel. A new text with id 0 has no item to
        // hide, and notes are not hidden.
        std::optional<std::uint32_t> hidden;
        if (m_textEdit && !m_textEdit->note && m_textEdit->id != 0)
            hidden = m_textEdit->id;
        QImage pixel;
        // Composes just this one pixel, so the colour includes the annotations drawn over the
        // picture. Alpha is forced to opaque, and a failed composition gives black.
        m_compositor.compose(m_document, m_picture, outputRect(), QRect(point, QSize(1, 1)), &pixel, hidden);
        const QRgb colour = pixel.isNull() ? 0xFF000000 : (pixel.pixel(0, 0) | 0xFF000000);
        setPanel(QVariantMap{{QStringLiteral("color"), hexColorText(colour)}});
    }
    publish();
}

// Pointer queries.

int AnnotationModel::itemHandleCursor(const Item& item, int handle)
{
    if (item.hasPointHandles() && item.points.size() > 2)
        return Qt::SizeAllCursor;
    if (item.hasPointHandles() && item.points.size() == 2) {
        const QPointF d = item.points[1] - item.points[0];
        // Folds the direction into 0 to 180 degrees, since a line looks the same from both ends.
        // As y grows downwards, (10, 10) gives 45 and the falling diagonal cursor, while (10, -10)
        // gives 135 and the rising one.
        const double a = std::fmod(std::atan2(d.y(), d.x()) * 180 / M_PI + 180, 180);
        if (a < 22.5 || a >= 157.5)
            return Qt::SizeHorCursor;
        if (a < 67.5)
            return Qt::SizeFDiagCursor;
        if (a < 112.5)
            return Qt::SizeVerCursor;
        return Qt::SizeBDiagCursor;
    }
    switch (handle) {
    case 0:
    case 4:
        return Qt::SizeFDiagCursor;
    case 1:
    case 5:
        return Qt::SizeVerCursor;
    case 2:
    case 6:
        return Qt::SizeBDiagCursor;
    case 3:
    case 7:
        return Qt::SizeHorCursor;
    default:
        return Qt::SizeAllCursor;
    }
}

// Returns -1 where the model has no cursor to suggest. The tests follow the order in which a press
// is handled, so the cursor shows what a press there would do; reordering one without the other
// would make it mislead.
int AnnotationModel::cursorAt(QPoint point) const
{
    if (m_picture.isNull())
        return -1;
    const GestureState& g = m_state->gesture;
    switch (m_gesture) {
    case Move:
    case MoveText:
        return Qt::SizeAllCursor;
    case Handle:
        // Uses the item as it was at the press, so the cursor does not change direction while a
        // line end is swung round.
        return itemHandleCursor(g.startItem, g.handle);
    case Crop:
        return handleCursor(SelectionHandle(g.handle));
    case Draw:
    case Marquee:
        return Qt::CrossCursor;
    default:
        break;
    }
    if (m_picking)
        return Qt::CrossCursor;
    const bool textTool = m_tool >= 0 && tools()[m_tool].kind == Kind::Text;
    if (m_textEdit && !m_textEdit->note) {
        if (onTextFrame(point))
            return Qt::SizeAllCursor;
        if (textRect().contains(point) || (textTool && drawingArea().contains(point)))
            return Qt::IBeamCursor;
        return -1;
    }
    if (m_textEdit && m_textEdit->note && textRect().contains(point))
        return Qt::IBeamCursor;
    if (const int handle = selectedHandleAt(point); handle >= 0) {
        if (const Item* item = m_document.findItem(m_selection.first()))
            return itemHandleCursor(*item, handle);
    }
    if (const int code = cropHandleAt(point); code != 0)
        return handleCursor(SelectionHandle(code));
    if (m_tool >= 0) {
        const Kind kind = tools()[m_tool].kind;
        if (hitsSelected(point))
            return Qt::SizeAllCursor;
        if (kind == Kind::Text || kind == Kind::Number) {
            const std::optional<std::uint32_t> hit = hitTest(point);
            const Item* item = hit ? m_document.findItem(*hit) : nullptr;
            if (item && item->kind == kind)
                return Qt::SizeAllCursor;
        }
        if (drawingArea().contains(point))
            return kind == Kind::Text ? Qt::IBeamCursor : Qt::CrossCursor;
        return -1;
    }
    return hitTest(point) ? int(Qt::SizeAllCursor) : -1;
}

std::pair<int, QRgb> AnnotationModel::brushCursor(QPoint point) const
{
    // The brush outline replaces a plain cross, so it disappears wherever cursorAt() offers
    // something else, such as a move or a handle. Width 0 means no outline.
    if (m_picking || m_gesture == Marquee || m_tool < 0 || cursorAt(point) != Qt::CrossCursor)
        return {0, 0};
    const Kind kind = tools()[m_tool].kind;
    const ToolStyle& style = toolStyle(m_toolStyles, kind);
    if (kind == Kind::Pen)
        return {style.width, style.color | 0xFF000000};
    if (kind == Kind::Marker && style.markerMode == MarkerMode::Freehand)
        return {style.width, (style.color & 0x00FFFFFF) | 0x80000000};
    if (kind == Kind::Redact && style.shape == RedactShape::Brush)
        return {style.width, 0x80808080};
    return {0, 0};
}

void AnnotationModel::hover(QPoint point)
{
    State& s = *m_state;
    // Repeated events at the same point are ignored. The redaction tool publishes on each real
    // move, while open text publishes only when its border changes between hot and not hot, which
    // avoids needless updates.
    if (point == s.hoverPoint)
        return;
    s.hoverPoint = point;
    if (m_tool >= 0 && tools()[m_tool].kind == Kind::Redact) {
        publish();
        return;
    }
    if (m_textEdit && !m_textEdit->note
        && borderHot() != s.published.editing.value(QStringLiteral("borderHot")).toBool())
        publish();
}

bool AnnotationModel::hitsContent(QPoint point) const
{
    if (m_picture.isNull() || m_gesture != None)
        return false;
    return onTextFrame(point) || selectedHandleAt(point) >= 0 || cropHandleAt(point) != 0;
}

int AnnotationModel::selectedHandleAt(QPoint point) const
{
    // Handles exist for a single selected item and are out of reach while text is edited. The
    // nearest one within the grip radius wins, and on equal distance the lower index is kept.
    if (m_selection.size() != 1 || m_textEdit)
        return -1;
    const Item* item = m_document.findItem(m_selection.first());
    if (!item)
        return -1;
    const QPointF c = pixelCenter(QPointF(point));
    const QList<QPointF> handles = handlePoints(*item);
    int best = -1;
    double bestDistance = 0;
    for (qsizetype i = 0; i < handles.size(); ++i) {
        const double d = std::hypot(handles[i].x() - c.x(), handles[i].y() - c.y());
        if (d <= gripRadius() && (best < 0 || d < bestDistance)) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

int AnnotationModel::cropHandleAt(QPoint point) const
{
    const QRect& crop = m_document.crop;
    if (!m_editor || m_gesture != None || m_textEdit || crop.isEmpty())
        return 0;
    // Inside the crop, an active tool or an item under the pointer has priority over the frame.
    // Just outside it the frame can still be grabbed.
    if (crop.contains(point) && (m_tool >= 0 || hitTest(point)))
        return 0;
    const int code = int(handleAt(crop, point, gripRadius()));
    return code < 2 ? 0 : code;
}

QRectF AnnotationModel::gestureBounds() const
{
    const GestureState& g = m_state->gesture;
    QRectF bounds;
    switch (m_gesture) {
    case MoveText:
        bounds = QRectF(textFrameRect());
        break;
    case Draw:
        if (g.command) {
            const Item& item = static_cast<const AddItems&>(*g.command).items.first();
            // Before it is applied, a drawn item is not part of the document, so its bounds are
            // worked out from the item alone.
            bounds = g.applied ? itemBounds(m_document, item)
                               : itemBoundsFor(item, m_document.dpr, 1, NumberFormat::Arabic);
        }
        break;
    case Move:
        if (g.command) {
            DocumentBounds boundsOf(m_document);
            const ItemIndex index(m_document);
            for (std::uint32_t id : g.moved) {
                if (const Item* item = index.find(m_document, id))
                    bounds |= boundsOf(*item);
            }
        }
        break;
    case Handle:
        if (g.command) {
            if (const Item* item = m_document.findItem(g.startItem.id))
                bounds = itemBounds(m_document, *item);
        }
        break;
    default:
        return {};
    }
    // Without a command there is no gesture to bound, MoveText excepted. Empty bounds fall back to
    // one pixel at the pointer, so the margin below still gives a usable area.
    if (m_gesture != MoveText && !g.command)
        return {};
    if (bounds.isEmpty())
        bounds = QRectF(QPointF(g.current), QSizeF(1, 1));
    const double grow = 16 * m_document.dpr;
    return bounds.adjusted(-grow, -grow, grow, grow);
}

std::optional<QList<RedactLine>> AnnotationModel::scannedLinesFor(const QRect& rect) const
{
    const SmartState& s = m_state->smart;
    // The scan is reusable only for exactly the same rectangle, with no annotations and no text
    // being edited. An empty list differs from nullopt: it means the scan ran and holds no lines.
    if (!s.scanned || s.scannedRect != rect || !m_document.items.isEmpty() || m_textEdit)
        return std::nullopt;
    return s.scanLines;
}

QPoint AnnotationModel::inputAnchor() const
{
    // A negative x marks the edit pointer as unset, and then the last hovered point serves as the
    // anchor.
    if (m_textEdit && m_state->editPointer.x() >= 0)
        return m_state->editPointer;
    return m_state->hoverPoint;
}

} // namespace qx::capture
