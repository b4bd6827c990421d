// AnnotationModel: one-click redaction of the sensitive text a scan found,
// and hiding single recognised lines with the Redact tool.

#include "capture/annotation/annotation_model.h"

#include "capture/annotation/annotation_model_state.h"
#include "capture/annotation/hit_testing.h"
#include "capture/annotation/sensitive_text.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegion>

#include <cmath>

namespace qx::capture {

using namespace annot;

namespace {

// The margin, in logical pixels, read around the area whose text is hidden: a
// line the area's edge cuts through is read whole there, and its box cut back.
constexpr double readingMargin = 48;

// The area read for the text of `area`: it and the margin around it, on the canvas.
QRect readRectFor(const QRect& area, const Document& document)
{
    // The margin is given in logical pixels, so it grows with the scale: at dpr 1.5 it is 72
    // canvas pixels on each side. At the canvas edge less is added, so the read area's corner
    // can't be had by subtracting the margin.
    const int margin = int(std::lround(readingMargin * document.dpr));
    return area.adjusted(-margin, -margin, margin, margin).intersected(QRect(QPoint(0, 0), document.canvas));
}

bool redactToolChosen(int tool)
{
    // The range test comes first because tools() is indexed by it; a negative tool simply counts
    // as not Redact.
    return tool >= 0 && tool < int(tools().size()) && tools()[tool].kind == Kind::Redact;
}

qint64 area(const QRect& r)
{
    // One factor is widened before multiplying, so a large rectangle can't overflow int. The empty
    // test also keeps two negative sides from giving a positive area.
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

// The area of the union of rectangles that lies inside box.
qint64 coveredArea(const QList<QRect>& rects, const QRect& box)
{
    // A region merges overlaps, so a spot under two redactions counts once.
    QRegion covered;
    for (const QRect& r : rects)
        covered += r.intersected(box);
    qint64 total = 0;
    for (const QRect& r : covered)
        total += area(r);
    return total;
}

} // namespace

void AnnotationModel::setSmartHooks(SmartHooks hooks)
{
    m_state->smart.hooks = std::move(hooks);
}

Style AnnotationModel::smartTextStyle(int height) const
{
    Style style = styleForItem(m_toolStyles, Kind::Redact, m_document.dpr);
    style.shape = RedactShape::Box;
    style.width = 6;
    // The cell grows with the line, so that large letters are not left readable: a box 60 high
    // needs at least 18. Equal heights give equal styles under the same tool settings, which
    // textTargetHidden() and toggleTextRedaction() rely on.
    style.cell = std::max(style.cell, int(std::lround(0.3 * height)));
    return style;
}

void AnnotationModel::smartStart(bool apply)
{
    SmartState& s = m_state->smart;
    if (m_picture.isNull() || !s.hooks.scan || s.scanBusy)
        return;
    const QRect whole(QPoint(0, 0), m_document.canvas);
    const QRect area = m_document.crop.isEmpty() ? whole : m_document.crop.intersected(whole);
    if (area.isEmpty())
        return;
    s.timer.stop();
    // Kept with the scan because its results are mapped back through this rectangle, even if the
    // crop has changed by then.
    s.scannedRect = area;
    s.scanBusy = true;
    s.applyAfter = apply;
    // The answer may come late: the ticket tells whether a reset happened meanwhile, and the
    // guarded pointer whether the model still exists.
    const int ticket = s.ticket;
    QPointer<AnnotationModel> guard(this);
    s.hooks.scan(m_picture, readRectFor(area, m_document), m_document.dpr, [guard, ticket](RedactScan scan) {
        if (guard)
            guard->smartScanned(ticket, std::move(scan));
    });
    publish();
}

void AnnotationModel::smartScanned(int ticket, RedactScan scan)
{
    SmartState& s = m_state->smart;
    // A stale answer must leave scanBusy alone, since the flag may now belong to a newer scan.
    if (ticket != s.ticket)
        return;
    s.scanBusy = false;
    s.scanned = true;
    // What was read around the area comes back to the area: the boxes cut to it,
    // the lines that lie in it in its own pixels.
    const QPoint read = readRectFor(s.scannedRect, m_document).topLeft();
    const RedactRules rules = s.hooks.rules ? s.hooks.rules() : RedactRules{};
    QList<QRect> found;
    for (const SensitiveBox& box : scanSensitive(scan.lines, rules, scan.picture)) {
        // Boxes go from the read picture to the canvas, then are cut. With the area at x 100 and
        // the read picture at x 52, a box from x 10, 100 wide, lands on 62 to 162 and keeps its
        // last 62 columns.
        const QRect r = box.rect.translated(read).intersected(s.scannedRect);
        if (!r.isEmpty())
            found.append(r);
    }
    s.foundBoxes = found;
    s.leftBoxes.reset();
    // Lines are stored relative to the area's corner, unlike foundBoxes, which are on the canvas.
    // With a full margin of 48 the shift is (-48, -48).
    const QPointF shift = read - s.scannedRect.topLeft();
    const QRectF area(QPointF(0, 0), QSizeF(s.scannedRect.size()));
    s.scanLines.clear();
    for (RedactLine& line : scan.lines) {
        line.corners.translate(shift);
        // The centre decides for lines, so a line mostly in the margin can't be clicked, though a
        // sensitive box cut from it is still kept.
        if (area.contains(line.corners.boundingRect().center()))
            s.scanLines.append(std::move(line));
    }
    // The wish is cleared as it is taken, or a later rescan would carry it on and hide text nobody
    // asked for.
    const bool apply = std::exchange(s.applyAfter, false);
    qInfo("Screen capture: smart redaction found %d places in %d lines", int(smartRects().size()),
        int(s.scanLines.size()));
    if (apply) {
        smartRedact();
    } else if (redactToolChosen(m_tool) && !s.scanLines.isEmpty() && !s.hintShown) {
        s.hintShown = true;
        emit notice(tr("点一下文字就能打码，再点一下取消"));
    }
    publish();
}

void AnnotationModel::smartReset()
{
    SmartState& s = m_state->smart;
    s.timer.stop();
    if (s.scanBusy && s.hooks.cancel)
        s.hooks.cancel();
    // Raising the ticket is what disowns a running scan; the cancel hook is optional and may not
    // be set.
    ++s.ticket;
    s.scanBusy = s.scanned = s.applyAfter = false;
    s.scanLines.clear();
    s.scanPicture = QImage();
    s.foundBoxes.reset();
    s.leftBoxes.reset();
    s.scannedRect = QRect();
}

void AnnotationModel::smartRescan()
{
    // A hide asked for while the old area was read is still wanted in the new one.
    const bool apply = m_state->smart.applyAfter;
    // This clears applyAfter too, hence the copy taken before it.
    smartReset();
    SmartState& s = m_state->smart;
    if (m_picture.isNull() || !s.hooks.scan)
        return;
    // A wanted hide neither waits for the timer nor asks autoScan.
    if (apply) {
        smartStart(true);
        return;
    }
    // With no autoScan hook, scanning counts as wanted. If the hook declines, the Redact tool
    // alone still keeps it going, as its text clicks need the lines.
    if (s.hooks.autoScan && !s.hooks.autoScan() && !redactToolChosen(m_tool))
        return;
    s.timer.start();
}

void AnnotationModel::dropLeftBoxes()
{
    // The cached list does not notice changes to the document, so it has to be dropped when
    // redactions change; smartRects() then rebuilds it from foundBoxes without a new scan.
    m_state->smart.leftBoxes.reset();
}

QList<QRect> AnnotationModel::smartRects() const
{
    const SmartState& s = m_state->smart;
    if (!s.scanned || !s.foundBoxes)
        return {};
    if (!s.leftBoxes) {
        const QList<QRect> redactions = redactionRects(m_document);
        QList<QRect> left;
        for (const QRect& box : *s.foundBoxes) {
            // A box counts as hidden from 80 percent coverage, compared in whole numbers. For 100
            // by 20 pixels, 1600 covered pixels are enough and 1599 leave it in the list.
            if (coveredArea(redactions, box) * 10 < area(box) * 8)
                left.append(box);
        }
        s.leftBoxes = left;
    }
    return *s.leftBoxes;
}

int AnnotationModel::smartFound() const
{
    const int found = int(smartRects().size());
    // No scan yet and nothing left to hide both give -1.
    return found < 1 ? -1 : found;
}

bool AnnotationModel::smartBusy() const
{
    // A scan that nobody waits for is not reported as busy.
    return m_state->smart.scanBusy && m_state->smart.applyAfter;
}

void AnnotationModel::smartRedact()
{
    if (m_picture.isNull())
        return;
    endPathAndText();
    SmartState& s = m_state->smart;
    if (s.scanned) {
        // Places already covered are left out, so a second click does not stack redactions on
        // them.
        const QList<QRect> boxes = smartRects();
        if (boxes.isEmpty()) {
            emit notice(tr("没找到要打码的内容"));
            return;
        }
        QList<Item> items;
        for (const QRect& box : boxes) {
            Item item;
            item.kind = Kind::Redact;
            item.style = smartTextStyle(box.height());
            item.seed = newRedactionSeed();
            item.points = rectPoints(box);
            items.append(item);
        }
        QElapsedTimer timer;
        timer.start();
        // One command carries all the boxes, so a single undo takes them off together.
        auto add = std::make_unique<AddItems>(items, -1);
        add->label = QCoreApplication::translate("Annotation", "智能打码");
        m_selection.clear();
        execute(std::move(add));
        QString text = tr("已打码 %1 处 · Ctrl+Z 撤销").arg(boxes.size());
        if (!s.tailShown) {
            text += tr(" · 自动找的可能有漏，发出去前再看一眼");
            s.tailShown = true;
        }
        emit notice(text);
        qInfo("Screen capture: smart redaction hid %d places (%lld ms to put them on)", int(boxes.size()),
            qlonglong(timer.elapsed()));
        publish();
        return;
    }
    if (s.scanBusy) {
        // The running scan is reused: smartScanned() sees the flag and calls this method again,
        // then with scanned set.
        s.applyAfter = true;
    } else {
        smartStart(true);
        // smartStart() gives up silently, for instance without a scan hook or with an empty area,
        // so the flag is checked before promising a result.
        if (!s.scanBusy) {
            emit notice(tr("没找到要打码的内容"));
            return;
        }
    }
    emit notice(tr("正在识别文字…"));
    publish();
}

std::optional<QRect> AnnotationModel::textBoxAt(QPoint p) const
{
    const SmartState& s = m_state->smart;
    if (!s.scanned || !s.scannedRect.contains(p))
        return std::nullopt;
    const QPoint origin = s.scannedRect.topLeft();
    // The point is moved into the area's own pixels and to the pixel's centre: (110, 60) with the
    // area at (100, 50) becomes (10.5, 10.5).
    const QPointF q(p.x() - origin.x() + 0.5, p.y() - origin.y() + 0.5);
    for (const RedactLine& line : s.scanLines) {
        if (!line.corners.containsPoint(q, Qt::OddEvenFill))
            continue;
        QRect b = line.corners.boundingRect().toAlignedRect();
        // The box is padded by 12 percent of its height, at least 2 pixels: height 20 gives 2,
        // height 40 gives 5. The final cut keeps it inside the scanned area.
        const int d = std::max(2, int(std::lround(0.12 * b.height())));
        b = b.adjusted(-d, -d, d, d).translated(origin).intersected(s.scannedRect);
        if (!b.isEmpty())
            return b;
    }
    return std::nullopt;
}

QRectF AnnotationModel::textTarget() const
{
    const State& s = *m_state;
    const QPoint hover = s.hoverPoint;
    // No text is offered during a gesture, typing or picking, nor where the pointer is on a handle
    // or a selected item, which take precedence over the text below.
    if (m_picture.isNull() || !redactToolChosen(m_tool) || m_gesture != None || m_textEdit || m_picking || hover.x() < 0
        || selectedHandleAt(hover) != -1 || cropHandleAt(hover) != 0 || hitsSelected(hover))
        return {};
    const std::optional<QRect> box = textBoxAt(hover);
    return box ? QRectF(*box) : QRectF();
}

bool AnnotationModel::textTargetHidden() const
{
    const QRectF target = textTarget();
    if (target.isEmpty())
        return false;
    const QRect box = target.toRect();
    const Item* r = redactionAt(box);
    // The style must match as well. After the tool's settings change, an old box no longer counts
    // as hidden, and toggling it restyles it instead of removing it.
    return r && r->style == smartTextStyle(box.height());
}

const Item* AnnotationModel::redactionAt(const QRect& box) const
{
    for (const Item& item : m_document.items) {
        // Only an identical rectangle matches; a redaction that merely covers the text is not
        // found.
        if (item.kind == Kind::Redact && item.style.shape == RedactShape::Box && itemRect(item) == box)
            return &item;
    }
    return nullptr;
}

void AnnotationModel::toggleTextRedaction(const QRect& box)
{
    m_selection.clear();
    const Style style = smartTextStyle(box.height());
    // A box is added if none lies exactly here, removed if it has the current style, and otherwise
    // brought to that style.
    if (const Item* r = redactionAt(box)) {
        if (r->style == style) {
            auto remove = std::make_unique<RemoveItems>(QList<std::uint32_t>{r->id});
            remove->label = QCoreApplication::translate("Annotation", "取消打码");
            execute(std::move(remove));
        } else {
            auto restyle = std::make_unique<Restyle>(m_document, QList<std::uint32_t>{r->id}, QList<Style>{style});
            restyle->mergeable = false;
            execute(std::move(restyle));
        }
        return;
    }
    Item item;
    item.kind = Kind::Redact;
    item.style = style;
    item.seed = newRedactionSeed();
    item.points = rectPoints(box);
    auto add = std::make_unique<AddItems>(QList<Item>{item}, -1);
    add->label = QCoreApplication::translate("Annotation", "文字打码");
    execute(std::move(add));
}

} // namespace qx::capture
