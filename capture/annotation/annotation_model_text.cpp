// AnnotationModel: typing texts and badge notes, the text box geometry and
// the number value box.

#include "capture/annotation/annotation_model.h"

#include "capture/annotation/annotation_model_state.h"
#include "capture/annotation/hit_testing.h"
#include "capture/util/capture_util.h"

#include <cmath>

namespace qx::capture {

using namespace annot;

namespace {

QString normalizedText(QString text)
{
    // Paragraph and line separators become plain newlines. Dropping carriage returns afterwards
    // turns a CR LF pair into one newline, not two.
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    text.replace(QChar(0x2028), QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return limitedItemText(std::move(text));
}

Item textItemWith(const Style& style)
{
    // A throwaway item, used to ask for the effective stroke of a style when the text being typed
    // has no item yet.
    Item item;
    item.kind = Kind::Text;
    item.style = style;
    return item;
}

} // namespace

// Opening an edit.

void AnnotationModel::openEdit(TextEdit edit)
{
    // Each opening gets a new token, so two edits of the same item can be told apart.
    edit.token = std::uint32_t(++m_state->editCounter);
    // An invalid size makes textRect() measure the text itself until the text box reports one.
    edit.contentSize = QSize(-1, -1);
    // An edit still open is overwritten here without being committed, so it has to be finished
    // beforehand.
    m_textEdit = std::move(edit);
    m_selection.clear();
    m_numberEdit.reset();
}

void AnnotationModel::beginText(QPoint point)
{
    TextEdit edit;
    edit.at = clampInto(point, drawingArea());
    edit.style = styleForItem(m_toolStyles, Kind::Text, m_document.dpr);
    openEdit(std::move(edit));
}

void AnnotationModel::editText(const Item& item, QPoint press)
{
    TextEdit edit;
    edit.id = item.id;
    edit.at = item.points.isEmpty() ? QPoint() : floorPoint(item.points.first());
    edit.text = item.text;
    // The click is kept relative to the text's corner: a press at (130, 45) on a text at (100, 40)
    // becomes (30, 5).
    edit.click = press - edit.at;
    edit.style = item.style;
    openEdit(std::move(edit));
    // Sent after the edit is open, so whoever repaints the item already finds it being edited.
    emit changed(itemBounds(m_document, item));
}

void AnnotationModel::editNote(const Item& badge, QPoint press)
{
    TextEdit edit;
    edit.id = badge.id;
    edit.at = badgeLayoutOf(badge).noteOrigin;
    edit.text = badge.text;
    // A press with a negative x means the note was opened without a click on it, and that is
    // passed on as (-1, -1).
    edit.click = press.x() < 0 ? QPoint(-1, -1) : press - edit.at;
    edit.style = badge.style;
    edit.note = true;
    openEdit(std::move(edit));
    emit changed(itemBounds(m_document, badge));
}

// Geometry.

Style AnnotationModel::editingStyle() const
{
    if (!m_textEdit)
        return {};
    // For an existing item the style is read from the document each time, so a restyle during
    // typing shows at once. A new text, or one whose item is gone, uses the edit's own copy.
    if (m_textEdit->id != 0) {
        if (const Item* item = m_document.findItem(m_textEdit->id))
            return item->style;
    }
    return m_textEdit->style;
}

BadgeLayout AnnotationModel::badgeLayoutOf(const Item& badge) const
{
    // The number is needed because the layout depends on the text shown in the badge; 1 stands in
    // if the badge has none.
    const int value = m_state->numbers.of(m_document).value(badge.id, 1);
    return badgeLayout(badge, value, m_document.dpr, m_document.seriesFormat(badge.series));
}

QRect AnnotationModel::textRect() const
{
    if (!m_textEdit)
        return {};
    if (m_textEdit->note) {
        const Item* badge = m_document.findItem(m_textEdit->id);
        if (!badge)
            return {};
        const int px = std::max(1, badge->style.fontPx);
        // Notes are measured without bold whatever the badge's style says, matching what
        // buildEditing() reports.
        const QSize size = textMetrics(m_textEdit->text, px, false).size;
        // An empty note still gets a width of half the font size, 10 pixels at font 20, so there
        // is something to show and hit.
        return QRect(badgeLayoutOf(*badge).noteOrigin,
            QSize(std::max(size.width(), std::max(1, px / 2)), std::max(size.height(), 1)));
    }
    const Style style = editingStyle();
    const int px = std::max(1, style.fontPx);
    const QSize measured = m_textEdit->contentSize;
    // A size reported by the text box wins over the model's own measurement.
    const QSize size
        = measured.isValid() && !measured.isEmpty() ? measured : textMetrics(m_textEdit->text, px, style.bold).size;
    return QRect(m_textEdit->at, QSize(std::max(size.width(), std::max(1, px / 2)), std::max(size.height(), 1)));
}

QRect AnnotationModel::textFrameRect() const
{
    if (!m_textEdit)
        return {};
    const QRect words = textRect();
    if (m_textEdit->note)
        return words;
    const Style style = editingStyle();
    const int px = std::max(1, style.fontPx);
    const int pad = style.boxed ? roundHalfAway(0.3 * px) : textItemWith(style).effectiveTextStroke();
    // The gap is 4 view pixels for boxed text and 6 otherwise, never under 2 canvas pixels. Boxed
    // at font 20 with a view pixel of 1, the padding is 6 and the frame lies 10 pixels outside the
    // words.
    const int e = pad + std::max(2, int(std::lround(viewPixel() * (style.boxed ? 4 : 6))));
    return words.adjusted(-e, -e, e, e);
}

bool AnnotationModel::onTextFrame(QPoint p) const
{
    if (!m_textEdit || m_textEdit->note)
        return false;
    const int grip = gripRadius();
    // The hot zone is a ring: the frame widened by the grip, without the words themselves, where a
    // press belongs to the text.
    return textFrameRect().adjusted(-grip, -grip, grip, grip).contains(p) && !textRect().contains(p);
}

bool AnnotationModel::borderHot() const
{
    if (!m_textEdit || m_textEdit->note)
        return false;
    // While the text is dragged the border stays hot, even if the pointer gets ahead of the frame.
    if (m_gesture == MoveText)
        return true;
    // The position reported by the text box goes first, and the hover point is the fallback.
    const QPoint q = m_state->editPointer.x() >= 0 ? m_state->editPointer : m_state->hoverPoint;
    return q.x() >= 0 && onTextFrame(q);
}

bool AnnotationModel::onNote(const Item& badge, QPoint p) const
{
    if (badge.kind != Kind::Number)
        return false;
    const BadgeLayout layout = badgeLayoutOf(badge);
    const QPointF c = pixelCenter(QPointF(p));
    // Where note and badge overlap, the badge wins, so the point does not count as on the note.
    return !layout.noteRect.isEmpty() && QRectF(layout.noteRect).contains(c) && !layout.badge.contains(c);
}

bool AnnotationModel::hitsSelected(QPoint p) const
{
    if (m_selection.isEmpty() || m_textEdit)
        return false;
    // Numbers are taken from the whole document, because a badge tested alone would be counted
    // without the ones before it.
    const QHash<std::uint32_t, int> shown = numberValues(m_document);
    const ItemIndex index(m_document);
    for (std::uint32_t id : m_selection) {
        const Item* item = index.find(m_document, id);
        if (!item)
            continue;
        // Each selected item is tested in a document of its own, so an item lying above it can't
        // take the hit.
        Document alone;
        alone.canvas = m_document.canvas;
        alone.dpr = m_document.dpr;
        alone.series = m_document.series;
        Item copy = *item;
        if (copy.kind == Kind::Number)
            copy.pinned = shown.value(id, 1);
        alone.items = {copy};
        if (itemAt(alone, QPointF(p), 4 * viewPixel()) == id)
            return true;
    }
    return false;
}

// The editing and value box maps.

QVariantMap AnnotationModel::editing() const
{
    return buildEditing();
}

QVariantMap AnnotationModel::buildEditing() const
{
    if (!m_textEdit)
        return {};
    const TextEdit& edit = *m_textEdit;
    QVariantMap map{{QStringLiteral("id"), int(edit.id)}, {QStringLiteral("token"), int(edit.token)},
        {QStringLiteral("text"), edit.text}, {QStringLiteral("clickX"), edit.click.x()},
        {QStringLiteral("clickY"), edit.click.y()}};
    if (edit.note) {
        const Item* badge = m_document.findItem(edit.id);
        if (!badge)
            return {};
        const QPoint origin = badgeLayoutOf(*badge).noteOrigin;
        const int px = std::max(1, badge->style.fontPx);
        // Measured with an empty string because only the line height and ascent are used, and
        // these come from the font.
        const TextMetrics metrics = textMetrics(QString(), px, false);
        const QString colour = hexColorText(badge->inkColor());
        map.insert({{QStringLiteral("x"), origin.x()}, {QStringLiteral("y"), origin.y()},
            {QStringLiteral("fontPx"), px}, {QStringLiteral("bold"), false}, {QStringLiteral("boxed"), false},
            {QStringLiteral("color"), colour}, {QStringLiteral("fill"), colour}, {QStringLiteral("pad"), 0},
            {QStringLiteral("radius"), 0}, {QStringLiteral("pitch"), metrics.lineHeight},
            {QStringLiteral("ascent"), metrics.ascent}, {QStringLiteral("number"), true}});
        return map;
    }
    const Style s = editingStyle();
    const int px = std::max(1, s.fontPx);
    const TextMetrics metrics = textMetrics(QString(), px, s.bold);
    const Item text = textItemWith(s);
    // Boxed text takes a contrasting ink on a fill of the chosen colour; at font 20 its padding is
    // 6 and its corner radius 5.
    map.insert({{QStringLiteral("x"), edit.at.x()}, {QStringLiteral("y"), edit.at.y()}, {QStringLiteral("fontPx"), px},
        {QStringLiteral("bold"), s.bold}, {QStringLiteral("boxed"), s.boxed},
        {QStringLiteral("color"), hexColorText(s.boxed ? contrastColor(s.color) : s.color)},
        {QStringLiteral("fill"), hexColorText(s.color)}, {QStringLiteral("pad"), s.boxed ? roundHalfAway(0.3 * px) : 0},
        {QStringLiteral("radius"), s.boxed ? 0.25 * px : 0.0}, {QStringLiteral("pitch"), metrics.lineHeight},
        {QStringLiteral("ascent"), metrics.ascent}, {QStringLiteral("stroke"), text.effectiveTextStroke()},
        {QStringLiteral("strokeColor"), hexColorText(text.effectiveTextStrokeColor())},
        {QStringLiteral("borderHot"), borderHot()}});
    return map;
}

QVariantMap AnnotationModel::numberEditMap() const
{
    const Item* badge = m_numberEdit ? m_document.findItem(*m_numberEdit) : nullptr;
    if (!badge || badge->kind != Kind::Number || badge->points.isEmpty())
        return {};
    // "value" is the number the user pinned, or -1 for automatic counting; "shown" is the number
    // the badge displays either way.
    return {{QStringLiteral("id"), int(badge->id)}, {QStringLiteral("x"), badge->points.first().x()},
        {QStringLiteral("y"), badge->points.first().y()}, {QStringLiteral("value"), badge->pinned.value_or(-1)},
        {QStringLiteral("shown"), m_state->numbers.of(m_document).value(badge->id, 1)}};
}

void AnnotationModel::closeNumberEdit()
{
    m_numberEdit.reset();
    publish();
}

// Reports of the text box.

void AnnotationModel::setEditingText(const QString& text)
{
    if (!m_textEdit)
        return;
    m_textEdit->text = normalizedText(text);
    // The published copy is updated by hand, as the text box already has this text and need not be
    // told of it through publish().
    if (!m_state->published.editing.isEmpty())
        m_state->published.editing.insert(QStringLiteral("text"), m_textEdit->text);
}

void AnnotationModel::setEditingPointer(QPoint p)
{
    State& s = *m_state;
    if (p == s.editPointer)
        return;
    // Compared with the published value, not the previous pointer, so pointer moves publish only
    // when the border's state flips.
    const bool before = s.published.editing.value(QStringLiteral("borderHot")).toBool();
    s.editPointer = p;
    if (!m_textEdit || m_textEdit->note)
        return;
    if (borderHot() != before)
        publish();
}

void AnnotationModel::setEditingContentSize(int width, int height)
{
    if (!m_textEdit || m_textEdit->note)
        return;
    // A side below 1 makes the whole size invalid, which sends textRect() back to its own
    // measurement.
    const QSize size = width >= 1 && height >= 1 ? QSize(width, height) : QSize(-1, -1);
    if (size == m_textEdit->contentSize)
        return;
    m_textEdit->contentSize = size;
    // A new size moves the frame under a resting pointer, so the border can turn hot or cold
    // without a move.
    if (m_state->hoverPoint.x() >= 0
        && m_state->published.editing.value(QStringLiteral("borderHot")).toBool() != borderHot())
        publish();
}

// Committing.

void AnnotationModel::finishEditing()
{
    finishPath(false);
    if (m_textEdit)
        commitText(m_textEdit->text);
}

CommandPtr AnnotationModel::textCommand(Document& document, const QString& text) const
{
    if (!m_textEdit)
        return nullptr;
    // Only chooses the command and leaves running it to the caller; null means there is nothing to
    // commit. Notes are stored trimmed, while texts keep their outer blanks and are trimmed just
    // to see whether they are empty.
    const TextEdit& edit = *m_textEdit;
    const QString trimmed = text.trimmed();
    if (edit.note) {
        const Item* badge = document.findItem(edit.id);
        if (!badge || trimmed == badge->text)
            return nullptr;
        return std::make_unique<Retext>(document, edit.id, trimmed);
    }
    if (edit.id != 0) {
        const Item* item = document.findItem(edit.id);
        if (!item)
            return nullptr;
        // Emptying an existing text deletes its item.
        if (trimmed.isEmpty())
            return std::make_unique<RemoveItems>(QList<std::uint32_t>{edit.id});
        // Floored as in editText(), so an item at x 10.6 opened at 10 does not seem moved when it
        // was left in place.
        const QPoint d = edit.at - (item->points.isEmpty() ? QPoint() : floorPoint(item->points.first()));
        if (d == QPoint())
            return text == item->text ? nullptr : std::make_unique<Retext>(document, edit.id, text);
        auto move = std::make_unique<MoveItems>(QList<std::uint32_t>{edit.id}, d);
        move->mergeable = false;
        if (text == item->text)
            return move;
        std::vector<CommandPtr> parts;
        parts.push_back(std::make_unique<Retext>(document, edit.id, text));
        parts.push_back(std::move(move));
        // New words and new position go into one batch, so one undo reverts both.
        return std::make_unique<Batch>(std::move(parts));
    }
    if (trimmed.isEmpty())
        return nullptr;
    Item item;
    // The id is set in advance, which lets commitText() select the new item after the command has
    // run.
    item.id = document.nextId;
    item.seq = document.nextSeq;
    item.kind = Kind::Text;
    item.points = {QPointF(edit.at)};
    item.style = edit.style;
    item.text = text;
    return std::make_unique<AddItems>(QList<Item>{item}, -1);
}

void AnnotationModel::commitText(const QString& typed)
{
    if (!m_textEdit)
        return;
    State& s = *m_state;
    if (m_gesture == MoveText) {
        m_gesture = None;
        s.gesture.dragged = false;
    }
    // The text box is about to close, so its last pointer position becomes the hover point.
    if (s.editPointer.x() >= 0) {
        s.hoverPoint = s.editPointer;
        s.editPointer = QPoint(-1, -1);
    }
    const QString text = normalizedText(typed);
    if (m_textEdit->note) {
        commitNote(text);
        return;
    }
    std::uint32_t id = m_textEdit->id;
    const Item* item = id != 0 ? m_document.findItem(id) : nullptr;
    // The bounds are taken before the command changes the item, since the old spot has to be
    // repainted too.
    const QRectF old = item ? itemBounds(m_document, *item) : QRectF();
    CommandPtr command = textCommand(m_document, text);
    // For id 0 textCommand() builds nothing but AddItems, and the cast depends on that.
    if (command && id == 0)
        id = static_cast<const AddItems&>(*command).items.first().id;
    // textCommand() reads the open edit, so it can be closed only after the command is built.
    m_textEdit.reset();
    if (command) {
        Change change = m_undoStack.run(std::move(command), m_document, s.now());
        change.dirty |= old;
        if (!change.rects.isEmpty() && !old.isEmpty())
            change.rects.append(old);
        applyChange(change);
    } else if (!old.isEmpty()) {
        // Nothing changed in the document, but the item has to be drawn again now that its edit is
        // closed.
        emit changed(old);
    }
    m_selection.clear();
    // The lookup leaves the selection empty when the text was deleted by emptying it.
    if (id != 0 && m_document.findItem(id))
        m_selection = {id};
    publish();
}

void AnnotationModel::commitNote(const QString& text)
{
    State& s = *m_state;
    const QString trimmed = text.trimmed();
    const std::uint32_t id = m_textEdit->id;
    const Item* badge = m_document.findItem(id);
    const QRectF old = badge ? itemBounds(m_document, *badge) : QRectF();
    m_textEdit.reset();
    CommandPtr held;
    // A pending command is taken only if it added this very badge; one for another badge stays
    // where it is.
    if (auto* pending = static_cast<AddItems*>(s.gesture.pendingNumber.get());
        pending && !pending->items.isEmpty() && pending->items.first().id == id)
        held = std::move(s.gesture.pendingNumber);
    if (badge && trimmed != badge->text) {
        if (held) {
            // The badge is already in the document, so the note is applied directly and also
            // written into the held command. That command is then added to the stack without being
            // run again, and one undo removes badge and note together.
            Retext retext(m_document, id, trimmed);
            Change change = retext.apply(m_document);
            change.dirty |= old;
            static_cast<AddItems&>(*held).items.first().text = trimmed;
            applyChange(change);
            m_undoStack.add(std::move(held), s.now());
        } else {
            execute(std::make_unique<Retext>(m_document, id, trimmed));
        }
    } else {
        if (!old.isEmpty())
            emit changed(old);
        // Even with no new note the badge must reach the undo stack, or adding it could not be
        // undone.
        if (held)
            m_undoStack.add(std::move(held), s.now());
    }
    m_selection.clear();
    if (m_document.findItem(id))
        m_selection = {id};
    publish();
}

} // namespace qx::capture
