// AnnotationModel: the selection, its operations, the stacking order and the
// keyboard.

#include "capture/annotation/annotation_model.h"

#include "capture/annotation/annotation_model_state.h"
#include "capture/annotation/hit_testing.h"

namespace qx::capture {

using namespace annot;

namespace {

// Reports the selection, runs the operations on it and maps keys to them. The selection is a list
// of item ids that are looked up in the document when needed, so an id without an item is
// tolerated. Selecting all, deleting, duplicating and reordering refuse to run without a picture
// or during a gesture, end open path and text work, and then act on the document. keyPressed first
// handles an open path and a held Shift, then chooses an action and runs it only if no gesture is
// active.
constexpr int shiftBit = Qt::ShiftModifier;
constexpr int controlBit = Qt::ControlModifier;
constexpr int altMetaBits = Qt::AltModifier | Qt::MetaModifier;

QVariantMap pointMap(const QPointF& p)
{
    return {{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}};
}

} // namespace

QVariantList AnnotationModel::selectionList() const
{
    QVariantList list;
    // While text is being edited the list is empty, so no frame or handles are reported alongside
    // the editor.
    if (m_textEdit)
        return list;
    DocumentBounds boundsOf(m_document);
    const ItemIndex index(m_document);
    for (std::uint32_t id : m_selection) {
        const Item* item = index.find(m_document, id);
        if (!item)
            continue;
        const QRectF bounds = boundsOf(*item);
        const bool curve
            = (item->kind == Kind::Arrow || item->kind == Kind::Line) && item->style.lineMode == LineMode::Bezier;
        QVariantList handles;
        // Handles are given for a single selected item. With several selected, each entry still
        // has its bounds but an empty handle list.
        if (m_selection.size() == 1) {
            const QList<QPointF> points = handlePoints(*item);
            for (qsizetype i = 0; i < points.size(); ++i) {
                QVariantMap handle = pointMap(points[i]);
                handle.insert(QStringLiteral("index"), uint(i));
                // On a Bezier arrow or line the points from index 2 on are marked as control
                // points, and the first two are not.
                handle.insert(QStringLiteral("control"), curve && i > 1);
                handles.append(handle);
            }
        }
        list.append(QVariantMap{{QStringLiteral("id"), uint(item->id)}, {QStringLiteral("kind"), uint(item->kind)},
            {QStringLiteral("x"), bounds.x()}, {QStringLiteral("y"), bounds.y()},
            {QStringLiteral("width"), bounds.width()}, {QStringLiteral("height"), bounds.height()},
            {QStringLiteral("box"), item->hasBoxHandles()}, {QStringLiteral("curve"), curve},
            {QStringLiteral("handles"), handles}});
    }
    return list;
}

void AnnotationModel::selectAll()
{
    if (m_picture.isNull() || m_gesture != None)
        return;
    endPathAndText();
    m_selection.clear();
    // The ids are read after open work has ended, so they match the document as it stands at that
    // moment.
    for (const Item& item : m_document.items)
        m_selection.append(item.id);
    publish();
}

void AnnotationModel::deleteSelection()
{
    if (m_picture.isNull() || m_gesture != None)
        return;
    endPathAndText();
    if (!m_selection.isEmpty()) {
        // The selection is emptied before the items go, so it never names removed items. A number
        // edit open on one of them is closed for the same reason.
        const QList<std::uint32_t> ids = std::exchange(m_selection, {});
        if (m_numberEdit && ids.contains(*m_numberEdit))
            m_numberEdit.reset();
        execute(std::make_unique<RemoveItems>(ids));
    }
    publish();
}

void AnnotationModel::duplicateSelection()
{
    if (m_picture.isNull() || m_gesture != None)
        return;
    endPathAndText();
    if (m_selection.isEmpty())
        return;
    const int offset = std::max(4, scaled(12, m_document.dpr));
    QList<Item> copies;
    // Walks the document rather than the selection, so the copies keep the stacking order of their
    // originals whatever order they were selected in.
    for (const Item& item : m_document.items) {
        if (!m_selection.contains(item.id))
            continue;
        Item copy = translatedItem(item, QPoint(offset, offset));
        // The ids are worked out ahead of the command so that the copies can be selected: with
        // nextId at 20, three copies get 20, 21 and 22. Nothing may take an id in between.
        copy.id = m_document.nextId + std::uint32_t(copies.size());
        copy.seq = m_document.nextSeq + std::uint32_t(copies.size());
        // A copied badge gives up its pinned number, so it does not repeat the original's. A
        // copied redaction likewise gets a new seed.
        copy.pinned.reset();
        if (copy.kind == Kind::Redact)
            copy.seed = newRedactionSeed();
        copies.append(copy);
    }
    auto add = std::make_unique<AddItems>(copies, -1);
    add->label = tr("复制");
    m_selection.clear();
    for (const Item& copy : copies)
        m_selection.append(copy.id);
    execute(std::move(add));
    publish();
}

// Says whether the one selected item can move a step within its own band. Redactions fill the
// indexes from 0 up to their count, and other items run from third to the end. With 2 redactions,
// the one at index 1 can go down but not up. Spotlights cannot be moved.
bool AnnotationModel::canReorder(int direction) const
{
    if (m_selection.size() != 1)
        return false;
    const Item* item = m_document.findItem(m_selection.first());
    if (!item || item->kind == Kind::Spotlight)
        return false;
    const int i = m_document.indexOf(item->id);
    const int redactions = m_document.redactionCount();
    const int third = firstAboveRedactions(m_document);
    const int n = int(m_document.items.size());
    const bool redaction = item->kind == Kind::Redact;
    if (direction < 1)
        return redaction ? i > 0 : i > third;
    return redaction ? i < redactions - 1 : i < n - 1;
}

void AnnotationModel::reorder(int direction, bool toEnd)
{
    if (m_picture.isNull() || m_gesture != None)
        return;
    endPathAndText();
    // Checked after open work has ended, since that may alter the selection or the indexes. The
    // target below stays inside the item's band when moving down, and -1 asks for the upper end.
    if (canReorder(direction)) {
        const std::uint32_t id = m_selection.first();
        const Item* item = m_document.findItem(id);
        const int i = m_document.indexOf(id);
        int target;
        if (direction >= 1)
            target = toEnd ? -1 : i + 1;
        else
            target = toEnd ? (item->kind == Kind::Redact ? 0 : firstAboveRedactions(m_document)) : i - 1;
        execute(std::make_unique<Reorder>(id, target));
    }
    publish();
}

// Expects a picture, a selection and no running gesture. keyPressed checks all three before it
// calls this.
void AnnotationModel::nudge(QPoint delta)
{
    execute(std::make_unique<MoveItems>(m_selection, delta));
    publish();
}

int AnnotationModel::toolForKey(int key) const
{
    const QList<ToolInfo>& table = tools();
    for (int index = 0; index < int(table.size()); ++index) {
        const ToolInfo& info = table[index];
        // A digit outside 1 to 9 means that the tool has none, and the letter is tried instead.
        // The first match in table order wins.
        if (info.digit >= 1 && info.digit <= 9 && key == Qt::Key_0 + info.digit)
            return index;
        const QChar upper = info.letter.toUpper();
        // Qt numbers its letter keys in a row from Key_A, so C is Key_A + 2. Letters outside A to
        // Z would give a wrong key and are skipped.
        if (upper < QLatin1Char('A') || upper > QLatin1Char('Z') || key != Qt::Key_A + (upper.unicode() - 'A'))
            continue;
        if (!letterTaken(key))
            return index;
    }
    return -1;
}

// Undoes one layer per press: number edit, gesture, text, colour picking, tool, then selection.
// Returns false when nothing was left to close, so the caller can act on the key itself.
bool AnnotationModel::escapePressed(bool dropTool)
{
    if (m_picture.isNull())
        return false;
    if (m_numberEdit) {
        m_numberEdit.reset();
        publish();
        return true;
    }
    if (m_gesture != None) {
        cancelGesture();
        return true;
    }
    if (m_textEdit) {
        finishPath(false);
        // Checked again because finishing the path may already have closed the edit.
        if (m_textEdit)
            commitText(m_textEdit->text);
        return true;
    }
    if (m_picking) {
        pickColor(false);
        return true;
    }
    if (dropTool && m_tool >= 0) {
        m_selection.clear();
        setTool(-1);
        publish();
        return true;
    }
    if (!m_selection.isEmpty()) {
        m_selection.clear();
        publish();
        return true;
    }
    return false;
}

// Returns true when the key was used up. While text is being edited all keys are declined, so they
// stay with the editor.
bool AnnotationModel::keyPressed(int key, int modifiers)
{
    if (m_picture.isNull() || m_textEdit)
        return false;
    GestureState& g = m_state->gesture;
    const bool control = modifiers & controlBit;
    const bool shift = modifiers & shiftBit;
    const bool altMeta = modifiers & altMetaBits;
    // An open path takes these keys first. Backspace would otherwise delete the selection instead
    // of going to undo.
    if (!g.path.isEmpty() && !altMeta) {
        if ((control && !shift && key == Qt::Key_Z)
            || (!control && (key == Qt::Key_Backspace || key == Qt::Key_Delete))) {
            undo();
            return true;
        }
        if (!control && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            finishPath(false);
            return true;
        }
    }
    // Shift pressed in mid-drag is added to the gesture and the drag is applied again, so its
    // effect shows without a mouse move. The key is still reported as unused.
    if (m_gesture != None && key == Qt::Key_Shift) {
        g.modifiers |= Qt::ShiftModifier;
        applyDrag();
        publish();
        return false;
    }
    // Has to come before the tool lookup, because toolForKey does not look at modifiers and could
    // take B for a tool.
    if (key == Qt::Key_B && shift && !control && !altMeta) {
        smartRedact();
        return true;
    }
    if (altMeta)
        return false;

    // Each action says whether it had something to act on.
    std::function<bool()> action;
    if (control) {
        if (key == Qt::Key_A && !shift)
            action = [this] {
                if (m_document.items.isEmpty())
                    return false;
                selectAll();
                return true;
            };
        else if (key == Qt::Key_D && !shift)
            action = [this] {
                if (m_selection.isEmpty())
                    return false;
                duplicateSelection();
                return true;
            };
        else if (key == Qt::Key_Z)
            action = [this, shift] {
                shift ? redo() : undo();
                return true;
            };
        else if (key == Qt::Key_Y && !shift)
            action = [this] {
                redo();
                return true;
            };
        else if (key == Qt::Key_BracketLeft || key == Qt::Key_BraceLeft || key == Qt::Key_BracketRight
            || key == Qt::Key_BraceRight) {
            // Shift with a bracket arrives as a brace on many keyboard layouts, so both spellings
            // are accepted and a brace counts as a move to the end.
            const int direction = key == Qt::Key_BracketLeft || key == Qt::Key_BraceLeft ? -1 : +1;
            const bool toEnd = shift || key == Qt::Key_BraceLeft || key == Qt::Key_BraceRight;
            action = [this, direction, toEnd] {
                if (m_selection.size() != 1)
                    return false;
                reorder(direction, toEnd);
                return true;
            };
        }
    } else {
        // Tools come before the other plain keys, so a key assigned to a tool does not reach the
        // cases below. Pressing the key of the active tool puts the tool away.
        const int tool = toolForKey(key);
        if (tool >= 0)
            action = [this, tool] {
                setTool(m_tool == tool ? -1 : tool);
                return true;
            };
        else if (key == Qt::Key_I)
            action = [this] {
                if (!panelTarget())
                    return false;
                pickColor(!m_picking);
                return true;
            };
        else if ((key == Qt::Key_BracketLeft || key == Qt::Key_BracketRight) && !shift)
            action = [this, key] { return stepSize(key == Qt::Key_BracketLeft ? -1 : +1, 1); };
        else if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
            action = [this] {
                if (m_selection.isEmpty())
                    return false;
                deleteSelection();
                return true;
            };
        else if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
            const int s = shift ? 10 : 1;
            const QPoint delta = key == Qt::Key_Left ? QPoint(-s, 0)
                : key == Qt::Key_Right               ? QPoint(s, 0)
                : key == Qt::Key_Up                  ? QPoint(0, -s)
                                                     : QPoint(0, s);
            action = [this, delta] {
                if (m_selection.isEmpty())
                    return false;
                nudge(delta);
                return true;
            };
        }
    }
    if (!action)
        return false;
    // A known key pressed during a gesture is used up without running, so it neither changes the
    // document in mid-drag nor reaches another handler.
    if (m_gesture != None)
        return true;
    return action();
}

} // namespace qx::capture
