/*
 * Owns an annotation session on one picture: it loads a picture or package, runs document edits
 * through the undo stack, exports the result and tells QML what changed. The entry points start,
 * resume, openDocument and clear begin with reset, which emits nothing, then install their data,
 * emit changed with a null rect and call publish. Edits pass through execute to the undo stack,
 * and the Change it returns goes to applyChange, which drops stale compositor content before
 * asking for repaints. Publish compares the live values with a cached copy and emits only the
 * signals whose values differ, so a state change stays invisible to QML until publish runs.
 */
#include "capture/annotation/annotation_model.h"

#include "capture/annotation/annotation_model_state.h"
#include "capture/annotation/hit_testing.h"
#include "capture/settings/capture_keys.h"

#include <QKeySequence>
#include <QRandomGenerator>

namespace qx::capture {

using namespace annot;

namespace {

// The low 25 bits hold the key, and modifierBits is the exact complement. Every key bit set also
// means "no key", the same value as AnnotationModel::noKey.
constexpr int keyPart = 0x1ffffff;
constexpr int modifierBits = int(0xfe000000);

// Turns an unbound shortcut into the no-key value, so keyText and isFinishKey can recognise it
// with a single mask test.
int storedKey(QKeyCombination key)
{
    return CaptureKeys::isNone(key) ? keyPart : key.toCombined();
}

// Folds the keypad's Enter into Return. Both sides of a comparison must go through it for the two
// keys to match.
int withReturn(int key)
{
    return key == Qt::Key_Enter ? int(Qt::Key_Return) : key;
}

} // namespace

std::uint64_t newRedactionSeed()
{
    return QRandomGenerator::global()->generate64();
}

AnnotationModel::AnnotationModel(QObject* parent)
    : QObject(parent)
    , m_toolStyles(defaultToolStyles())
    , m_state(std::make_unique<State>())
{
    // Filled before the table is read, so a slot that no table row names stays unbound instead of
    // holding 0.
    m_keys.fill(keyPart);
    for (const CaptureKeys::Entry& row : CaptureKeys::table())
        m_keys[int(row.action)] = storedKey(row.defaultKey);
    m_state->clock.start();
    // Seeds the cache with the initial panel, so the first publish reports panelChanged only if
    // the panel really differs from it.
    m_state->published.panel = buildPanel();
    QTimer& timer = m_state->smart.timer;
    // Single shot with a 300 ms interval: restarting the timer during a burst of changes yields
    // one scan after the last of them.
    timer.setSingleShot(true);
    timer.setInterval(300);
    connect(&timer, &QTimer::timeout, this, [this] { smartStart(false); });
}

AnnotationModel::~AnnotationModel() = default;

// Returns the session to its empty state without a signal; callers must emit changed and publish
// afterwards. The picture, tool styles, key bindings and saveDirect are left as they are, so the
// caller replaces those it needs to.
void AnnotationModel::reset()
{
    GestureState& g = m_state->gesture;
    g.command.reset();
    g.pendingNumber.reset();
    g.applied = g.dragged = false;
    g.path.clear();
    g.press = g.current = QPoint();
    g.lastClickItem = 0;
    g.pressCommittedText = g.previousCommittedText = false;
    m_state->wheelAngle = 0;
    m_state->lastWheelValid = false;
    m_gesture = None;
    m_document = Document{};
    m_undoStack.clear();
    m_compositor.clear();
    m_tool = -1;
    m_selection.clear();
    m_textEdit.reset();
    m_numberEdit.reset();
    m_editor = false;
    m_startDocument = Document{};
    m_pictureBytes.clear();
    m_picking = false;
    m_viewRatio = 0;
    m_viewZoom = 1.0;
    g.moved.clear();
    g.marqueeBase.clear();
    g.marquee = QRect();
    m_state->editPointer = QPoint(-1, -1);
}

void AnnotationModel::start(const QImage& picture, double dpr, const ToolStyles& styles)
{
    reset();
    m_picture = picture;
    m_compositor.setBudget(Compositor::budgetFor(picture.size()));
    m_document.canvas = picture.size();
    // A ratio of zero or less falls back to 1.0, as sizes are converted with it.
    m_document.dpr = dpr > 0 ? dpr : 1.0;
    m_toolStyles = styles;
    m_toolStylesChanged = false;
    m_document.series[0].format = numberToolFormat(styles);
    // A null rect goes with a replaced picture or document. Ordinary edits never send one, because
    // applyChange skips empty regions.
    emit changed(QRectF());
    publish();
}

void AnnotationModel::resume(const QImage& picture, const Document& draft, const ToolStyles& styles)
{
    start(picture, draft.dpr, styles);
    m_document = draft;
    m_document.canvas = picture.size();
    // The picture may be smaller than the one the draft was made on, so the crop is cut to it: a
    // 50 by 50 crop at (80, 80) on a 100 by 100 picture becomes 20 by 20.
    m_document.crop = draft.crop.intersected(QRect(QPoint(0, 0), m_document.canvas));
    emit changed(QRectF());
    publish();
}

void AnnotationModel::openDocument(const Package& package, double dpr, const ToolStyles& styles)
{
    reset();
    m_editor = true;
    m_picture = package.picture;
    m_compositor.setBudget(Compositor::budgetFor(m_picture.size()));
    m_document = package.document;
    m_document.canvas = m_picture.size();
    const QRect whole(QPoint(0, 0), m_document.canvas);
    m_document.crop = package.document.crop.intersected(whole);
    // A package with no crop, or one lying wholly outside the picture, opens with the entire
    // picture as its crop.
    if (m_document.crop.isEmpty())
        m_document.crop = whole;
    // Written as a negated comparison so that NaN takes the fallback as well as zero and negative
    // values.
    if (!(m_document.dpr > 0))
        m_document.dpr = dpr > 0 ? dpr : 1.0;
    // Taken after the canvas, crop and ratio have been corrected, so hasChanges does not count
    // those corrections as edits.
    m_startDocument = m_document;
    m_pictureBytes = package.bytes;
    m_toolStyles = styles;
    m_toolStylesChanged = false;
    emit changed(QRectF());
    publish();
    smartReset();
    smartRescan();
}

void AnnotationModel::clear()
{
    reset();
    smartReset();
    m_picture = QImage();
    emit changed(QRectF());
    publish();
}

// Sets the crop directly, without an undo step. Every redaction's area is marked dirty and
// redrawn, and the rescan is requested here because applyChange does that only in editor mode.
void AnnotationModel::setCrop(const QRect& rect)
{
    if (m_document.crop == rect)
        return;
    m_document.crop = rect;
    Change change;
    for (const QRect& r : redactionRects(m_document))
        change.dirty |= QRectF(r);
    change.redactions = true;
    applyChange(change);
    publish();
    smartRescan();
}

void AnnotationModel::setViewScale(double ratio, double zoom)
{
    m_viewRatio = ratio > 0 ? ratio : 0;
    m_viewZoom = zoom > 0 ? zoom : 1.0;
    // The view scale can move the pointer on or off the text frame's border without any mouse
    // movement. Publishing only when that answer flips avoids a full comparison on each zoom step;
    // a negative hover x means there is no pointer position to test.
    if (m_textEdit && !m_textEdit->note && m_state->hoverPoint.x() >= 0
        && m_state->published.editing.value(QStringLiteral("borderHot")).toBool() != borderHot())
        publish();
}

void AnnotationModel::setKeys(const Keys& keys)
{
    if (keys == m_keys)
        return;
    m_keys = keys;
    emit keysChanged();
}

void AnnotationModel::setSaveDirect(bool on)
{
    if (on == m_saveDirect)
        return;
    m_saveDirect = on;
    emit keysChanged();
}

// Builds a copy that shows the work in progress as if it had been finished, leaving m_document,
// the open path and the text edit untouched. Export and hasChanges rely on this to count
// unfinished work without ending it.
Document AnnotationModel::document() const
{
    Document copy = m_document;
    const GestureState& g = m_state->gesture;
    if (!g.path.isEmpty() && g.command) {
        // The cast is unchecked: a non-empty path must only ever coexist with an AddItems command.
        // If that command holds no item, value(0) yields a default one and the lookup decides.
        const std::uint32_t id = static_cast<const AddItems&>(*g.command).items.value(0).id;
        const int index = copy.indexOf(id);
        if (index >= 0) {
            // A path with one vertex has no segment and is left out. With three placed vertices
            // the copy gets exactly those three points, whatever the live item holds for the
            // pointer.
            if (g.path.size() < 2)
                copy.items.removeAt(index);
            else
                copy.items[index].points = g.path;
        }
    }
    if (m_textEdit) {
        if (CommandPtr command = textCommand(copy, m_textEdit->text))
            command->apply(copy);
    }
    return copy;
}

Package AnnotationModel::exportDocument() const
{
    if (m_picture.isNull())
        return {};
    const Document d = document();
    // Outside the editor the package is built around the crop, and a document without items gives
    // an empty package. The editor keeps the whole picture together with the bytes it was opened
    // from.
    if (!m_editor)
        return d.items.isEmpty() ? Package{} : projectFor(d, m_picture, d.crop);
    return Package{d, m_picture, m_pictureBytes};
}

// Unlike exportDocument, this really ends the open path and commits the typed text, so it can
// change the document and its history. The emptiness test comes afterwards, so a text committed
// just now counts as an item.
QImage AnnotationModel::flatten()
{
    endPathAndText();
    if (m_picture.isNull() || (!m_editor && m_document.items.isEmpty()))
        return {};
    QImage image;
    m_compositor.compose(m_document, m_picture, outputRect(), outputRect(), &image);
    return image;
}

// Compares by value rather than asking the undo stack, so edits that have been undone back to the
// start count as no change.
bool AnnotationModel::hasChanges() const
{
    return !m_picture.isNull() && !(document() == m_startDocument);
}

// In the editor the crop does not limit the output; elsewhere an empty crop means the entire
// canvas.
QRect AnnotationModel::outputRect() const
{
    if (m_editor || m_document.crop.isEmpty())
        return QRect(QPoint(0, 0), m_document.canvas);
    return m_document.crop;
}

void AnnotationModel::runCommand(CommandPtr command)
{
    execute(std::move(command));
    publish();
}

void AnnotationModel::execute(CommandPtr command)
{
    if (!command || m_picture.isNull())
        return;
    // A number still waiting to be recorded goes in first, so its undo step comes before that of
    // the new command. Reversing this would undo the two in the wrong order.
    if (m_state->gesture.pendingNumber)
        m_undoStack.add(std::move(m_state->gesture.pendingNumber), m_state->now());
    applyChange(m_undoStack.run(std::move(command), m_document, m_state->now()));
}

// Records a command without running it: the stack is not handed the document here, so the
// command's effect must already be in it.
void AnnotationModel::pushCommand(CommandPtr command)
{
    m_undoStack.add(std::move(command), m_state->now());
}

void AnnotationModel::applyChange(const Change& change)
{
    // Invalidated before any signal goes out, since a slot connected to changed may repaint at
    // once and would otherwise draw stale content.
    m_compositor.invalidate(change);
    if (change.redactions)
        dropLeftBoxes();
    if (change.crop && m_editor)
        smartRescan();
    for (const QRectF& r : change.regions()) {
        if (!r.isEmpty())
            emit changed(r);
    }
}

// Undo and redo can remove items, so ids that no longer resolve are dropped from the selection and
// the number editor.
void AnnotationModel::pruneSelection()
{
    const ItemIndex index(m_document);
    m_selection.removeIf([&](std::uint32_t id) { return index.indexOf(id) < 0; });
    if (m_numberEdit && !m_document.findItem(*m_numberEdit))
        m_numberEdit.reset();
}

void AnnotationModel::endPathAndText()
{
    finishPath(false);
    if (m_textEdit)
        commitText(m_textEdit->text);
}

void AnnotationModel::undo()
{
    if (m_picture.isNull())
        return;
    GestureState& g = m_state->gesture;
    // While a path is open, undo takes back vertices, not history. From three vertices, two calls
    // leave two and then one, and a third cancels the path.
    if (!g.path.isEmpty()) {
        if (g.path.size() < 2) {
            cancelGesture();
            return;
        }
        g.path.removeLast();
        g.current = floorPoint(g.path.last());
        applyDrag();
        publish();
        return;
    }
    // Any other gesture in progress is cancelled, and that uses up the call: the history stays as
    // it was.
    if (m_gesture != None) {
        cancelGesture();
        return;
    }
    // Typed text is committed first, so it can become the step that this same call takes back.
    endPathAndText();
    if (m_undoStack.canUndo()) {
        applyChange(m_undoStack.undo(m_document));
        pruneSelection();
    }
    publish();
}

void AnnotationModel::redo()
{
    if (m_picture.isNull())
        return;
    if (m_gesture != None) {
        cancelGesture();
        return;
    }
    // Committing can alter the history, so canRedo is asked only after it.
    endPathAndText();
    if (m_undoStack.canRedo()) {
        applyChange(m_undoStack.redo(m_document));
        pruneSelection();
    }
    publish();
}

void AnnotationModel::discardChanges()
{
    if (!m_editor || m_picture.isNull())
        return;
    endPathAndText();
    cancelGesture();
    if (m_document == m_startDocument)
        return;
    m_selection.clear();
    m_numberEdit.reset();
    m_picking = false;
    // Restoring the opened document is itself one command, so undo can bring the discarded edits
    // back.
    execute(std::make_unique<ReplaceDocument>(m_document, m_startDocument));
    publish();
}

// Accepts -1 for no tool; an index out of range or equal to the current one is ignored. Unfinished
// work is settled while the old tool is still set.
void AnnotationModel::setTool(int index)
{
    if (index < -1 || index >= int(tools().size()) || index == m_tool)
        return;
    finishPath(false);
    cancelGesture();
    finishPath(false);
    if (m_textEdit)
        commitText(m_textEdit->text);
    m_numberEdit.reset();
    m_picking = false;
    // Only selected items of the new tool's kind stay selected, so the panel's target agrees with
    // the tool. Dropping the tool with -1 keeps the selection.
    if (index >= 0) {
        const Kind kind = tools()[index].kind;
        const ItemIndex items(m_document);
        m_selection.removeIf([&](std::uint32_t id) {
            const Item* item = items.find(m_document, id);
            return !item || item->kind != kind;
        });
    }
    m_tool = index;
    m_state->wheelAngle = 0;
    const SmartState& smart = m_state->smart;
    // Choosing the redaction tool starts a scan only if none is done or running, with false passed
    // so that nothing is applied.
    if (index >= 0 && tools()[index].kind == Kind::Redact && !smart.scanned && !smart.scanBusy)
        smartStart(false);
    publish();
}

QVariantList AnnotationModel::toolList() const
{
    QVariantList list;
    for (const ToolInfo& info : tools()) {
        // A tool letter claimed by a capture shortcut is listed as empty. For "c", the offset from
        // 'A' is 2, giving Qt::Key_C to look up.
        const QChar upper = info.letter.toUpper();
        const bool taken = upper >= QLatin1Char('A') && upper <= QLatin1Char('Z')
            && letterTaken(Qt::Key_A + (upper.unicode() - 'A'));
        list.append(QVariantMap{{QStringLiteral("kind"), int(info.kind)}, {QStringLiteral("name"), toolName(info.kind)},
            {QStringLiteral("letter"), taken ? QString() : QString(info.letter)}, {QStringLiteral("digit"), info.digit},
            {QStringLiteral("glyph"), info.glyph}});
    }
    return list;
}

// Compares the stored value including its modifiers, so only a shortcut on the bare letter claims
// it: Ctrl+A does not take A.
bool AnnotationModel::letterTaken(int key) const
{
    for (const CaptureKeys::Entry& row : CaptureKeys::table()) {
        if (row.scope == CaptureKeys::CaptureScope && m_keys[int(row.action)] == key)
            return true;
    }
    return false;
}

// An open path counts as undoable because undo then removes its vertices, even with an empty
// history.
bool AnnotationModel::canUndo() const
{
    return !m_state->gesture.path.isEmpty() || m_undoStack.canUndo();
}

bool AnnotationModel::canRedo() const
{
    return m_undoStack.canRedo();
}

QString AnnotationModel::undoLabel() const
{
    if (!m_state->gesture.path.isEmpty())
        return tr("撤回节点");
    return m_undoStack.undoLabel();
}

QString AnnotationModel::redoLabel() const
{
    return m_undoStack.redoLabel();
}

bool AnnotationModel::panelVisible() const
{
    return !m_picture.isNull() && (m_tool >= 0 || !m_selection.isEmpty() || m_textEdit);
}

QString AnnotationModel::fontFamily() const
{
    return annotationFontFamily();
}

QRectF AnnotationModel::marquee() const
{
    return m_state->published.marquee;
}

// Picks the target in a fixed order: the text being typed, then the selection, then the tool. A
// number's note targets its badge, and a new text has no id yet, so newText stands in for one. In
// a mixed selection, kind remains that of the first item found.
std::optional<AnnotationModel::PanelTarget> AnnotationModel::panelTarget() const
{
    if (m_picture.isNull())
        return std::nullopt;
    PanelTarget target;
    if (m_textEdit) {
        const Item* item = m_textEdit->id ? m_document.findItem(m_textEdit->id) : nullptr;
        if (m_textEdit->note && item && item->kind == Kind::Number) {
            target.kind = Kind::Number;
            target.ids = {item->id};
            return target;
        }
        target.kind = Kind::Text;
        if (item)
            target.ids = {item->id};
        else
            target.newText = true;
        return target;
    }
    const ItemIndex index(m_document);
    for (std::uint32_t id : m_selection) {
        const Item* item = index.find(m_document, id);
        if (!item)
            continue;
        if (target.ids.isEmpty())
            target.kind = item->kind;
        else if (item->kind != target.kind)
            target.mixed = true;
        target.ids.append(id);
    }
    if (!target.ids.isEmpty())
        return target;
    if (m_tool >= 0 && m_tool < int(tools().size())) {
        target.kind = tools()[m_tool].kind;
        return target;
    }
    return std::nullopt;
}

// The first targeted item speaks for the entire selection. Without one, the style comes from the
// text being typed or from the tool's defaults converted with the document's ratio.
Style AnnotationModel::targetStyle(const PanelTarget& target) const
{
    if (!target.ids.isEmpty()) {
        if (const Item* item = m_document.findItem(target.ids.first()))
            return item->style;
    }
    if (target.newText && m_textEdit)
        return m_textEdit->style;
    return styleForItem(m_toolStyles, target.kind, m_document.dpr);
}

QString AnnotationModel::keyText(int index) const
{
    const int key = m_keys[index];
    if ((key & keyPart) == keyPart)
        return {};
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

// Tests a key against slots 0 and 1, the pin and save shortcuts. The keypad flag is removed first,
// so with Ctrl+Return stored, Ctrl and the keypad's Enter match too. A bare letter A to Z never
// finishes, even when it is bound.
bool AnnotationModel::isFinishKey(int key, int modifiers) const
{
    const int m = modifiers & ~int(Qt::KeypadModifier);
    if (m == 0 && key >= Qt::Key_A && key <= Qt::Key_Z)
        return false;
    for (int index : {0, 1}) {
        const int stored = m_keys[index];
        if ((stored & keyPart) == keyPart)
            continue;
        if ((stored & modifierBits) == m && withReturn(stored & keyPart) == withReturn(key))
            return true;
    }
    return false;
}

// Each cached value is updated before its signal is emitted, so a slot that calls publish again
// finds no difference there and does not loop.
void AnnotationModel::publish()
{
    Published& p = m_state->published;
    if (p.tool != m_tool) {
        p.tool = m_tool;
        emit toolChanged();
    }
    if (p.canUndo != canUndo() || p.canRedo != canRedo() || p.undoLabel != undoLabel() || p.redoLabel != redoLabel()) {
        p.canUndo = canUndo();
        p.canRedo = canRedo();
        p.undoLabel = undoLabel();
        p.redoLabel = redoLabel();
        emit historyChanged();
    }
    if (p.itemCount != itemCount()) {
        p.itemCount = itemCount();
        emit itemsChanged();
    }
    const QVariantMap panelMap = buildPanel();
    if (p.panelVisible != panelVisible() || p.panel != panelMap) {
        p.panelVisible = panelVisible();
        p.panel = panelMap;
        emit panelChanged();
    }
    const QVariantList selection = selectionList();
    if (p.selection != selection) {
        p.selection = selection;
        emit selectionChanged();
    }
    const QVariantMap editingMap = buildEditing();
    if (p.editing != editingMap) {
        p.editing = editingMap;
        emit editingChanged();
    }
    const QVariantMap numberMap = numberEditMap();
    if (p.numberEdit != numberMap) {
        p.numberEdit = numberMap;
        emit numberEditChanged();
    }
    const QRectF bounds = gestureBounds();
    if (p.gestureActive != gestureActive() || p.gestureBounds != bounds) {
        p.gestureActive = gestureActive();
        p.gestureBounds = bounds;
        emit gestureChanged();
    }
    if (p.editor != m_editor) {
        p.editor = m_editor;
        emit editorChanged();
    }
    if (p.crop != m_document.crop) {
        p.crop = m_document.crop;
        emit cropChanged();
    }
    const GestureState& g = m_state->gesture;
    // The rectangle is published only once the pointer has really dragged, so a plain click shows
    // no marquee.
    const QRectF marqueeRect = m_gesture == Marquee && g.dragged ? QRectF(g.marquee) : QRectF();
    if (p.marquee != marqueeRect) {
        p.marquee = marqueeRect;
        emit marqueeChanged();
    }
    if (p.picking != m_picking) {
        p.picking = m_picking;
        emit pickingChanged();
    }
    // Stored without a signal of its own, since selectedCount notifies QML through
    // selectionChanged.
    p.selectedCount = selectedCount();
    const int found = smartFound();
    if (p.smartFound != found || p.smartBusy != smartBusy()) {
        p.smartFound = found;
        p.smartBusy = smartBusy();
        emit smartChanged();
    }
    const QRectF target = textTarget();
    const bool hidden = textTargetHidden();
    if (p.textTarget != target || p.textTargetHidden != hidden) {
        p.textTarget = target;
        p.textTargetHidden = hidden;
        emit textTargetChanged();
    }
}

} // namespace qx::capture
