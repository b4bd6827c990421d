#include "capture/annotation/annotation_model.h"

#include "capture/annotation/hit_testing.h"
#include "capture/annotation/text_layout.h"
#include "capture/settings/capture_keys.h"

#include <QKeySequence>
#include <QVariantMap>

namespace qx::capture {

using namespace annot;

namespace {

constexpr int keyPart = 0x1ffffff;
constexpr int modifierBits = int(0xfe000000);

int storedKey(QKeyCombination key)
{
    return CaptureKeys::isNone(key) ? keyPart : key.toCombined();
}

int withReturn(int key)
{
    return key == Qt::Key_Enter ? int(Qt::Key_Return) : key;
}

} // namespace

AnnotationModel::AnnotationModel(QObject* parent)
    : QObject(parent)
    , m_toolStyles(defaultToolStyles())
{
    m_keys.fill(keyPart);
    for (const CaptureKeys::Entry& row : CaptureKeys::table())
        m_keys[int(row.action)] = storedKey(row.defaultKey);
    m_clock.start();
}

AnnotationModel::~AnnotationModel() = default;

void AnnotationModel::reset()
{
    m_gesture = 0;
    m_document = Document{};
    m_undoStack.clear();
    m_compositor.clear();
    m_tool = -1;
    m_selection.clear();
    m_editor = false;
    m_startDocument = Document{};
    m_pictureBytes.clear();
    m_picking = false;
    m_viewRatio = 0;
    m_viewZoom = 1.0;
}

void AnnotationModel::start(const QImage& picture, double dpr, const ToolStyles& styles)
{
    reset();
    m_picture = picture;
    m_document.canvas = picture.size();
    m_document.dpr = dpr > 0 ? dpr : 1.0;
    m_toolStyles = styles;
    m_toolStylesChanged = false;
    m_document.series[0].format = numberToolFormat(styles);
    emit changed(QRectF());
    publish();
}

void AnnotationModel::resume(const QImage& picture, const Document& draft, const ToolStyles& styles)
{
    start(picture, draft.dpr, styles);
    m_document = draft;
    m_document.canvas = picture.size();
    m_document.crop = draft.crop.intersected(QRect(QPoint(0, 0), m_document.canvas));
    emit changed(QRectF());
    publish();
}

void AnnotationModel::openDocument(const Package& package, double dpr, const ToolStyles& styles)
{
    reset();
    m_editor = true;
    m_picture = package.picture;
    m_document = package.document;
    m_document.canvas = m_picture.size();
    const QRect whole(QPoint(0, 0), m_document.canvas);
    m_document.crop = package.document.crop.intersected(whole);
    if (m_document.crop.isEmpty())
        m_document.crop = whole;
    if (!(m_document.dpr > 0))
        m_document.dpr = dpr > 0 ? dpr : 1.0;
    m_startDocument = m_document;
    m_pictureBytes = package.bytes;
    m_toolStyles = styles;
    m_toolStylesChanged = false;
    emit changed(QRectF());
    publish();
}

void AnnotationModel::clear()
{
    reset();
    m_picture = QImage();
    emit changed(QRectF());
    publish();
}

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
}

void AnnotationModel::setViewScale(double ratio, double zoom)
{
    m_viewRatio = ratio > 0 ? ratio : 0;
    m_viewZoom = zoom > 0 ? zoom : 1.0;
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

Document AnnotationModel::document() const
{
    return m_document;
}

Package AnnotationModel::exportDocument() const
{
    const Document d = document();
    if (m_picture.isNull())
        return {};
    if (!m_editor)
        return d.items.isEmpty() ? Package{} : projectFor(d, m_picture, d.crop);
    return Package{d, m_picture, m_pictureBytes};
}

QImage AnnotationModel::flatten()
{
    if (m_picture.isNull() || (!m_editor && m_document.items.isEmpty()))
        return {};
    QImage image;
    m_compositor.compose(m_document, m_picture, outputRect(), outputRect(), &image);
    return image;
}

bool AnnotationModel::hasChanges() const
{
    return !m_picture.isNull() && !(document() == m_startDocument);
}

QRect AnnotationModel::outputRect() const
{
    if (m_editor || m_document.crop.isEmpty())
        return QRect(QPoint(0, 0), m_document.canvas);
    return m_document.crop;
}

void AnnotationModel::runCommand(CommandPtr command)
{
    if (!command || m_picture.isNull())
        return;
    applyChange(m_undoStack.run(std::move(command), m_document, m_clock.elapsed()));
    publish();
}

void AnnotationModel::applyChange(const Change& change)
{
    m_compositor.invalidate(change);
    for (const QRectF& r : change.regions()) {
        if (!r.isEmpty())
            emit changed(r);
    }
}

void AnnotationModel::pruneSelection()
{
    m_selection.removeIf([this](std::uint32_t id) { return !m_document.findItem(id); });
}

void AnnotationModel::undo()
{
    if (m_picture.isNull())
        return;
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
    if (m_undoStack.canRedo()) {
        applyChange(m_undoStack.redo(m_document));
        pruneSelection();
    }
    publish();
}

void AnnotationModel::discardChanges()
{
    if (!m_editor || m_picture.isNull() || m_document == m_startDocument)
        return;
    m_selection.clear();
    m_picking = false;
    runCommand(std::make_unique<ReplaceDocument>(m_document, m_startDocument));
    publish();
}

void AnnotationModel::setTool(int index)
{
    if (index < -1 || index >= int(tools().size()) || index == m_tool)
        return;
    m_gesture = 0;
    m_picking = false;
    if (index >= 0) {
        const Kind kind = tools()[index].kind;
        m_selection.removeIf([&](std::uint32_t id) {
            const Item* item = m_document.findItem(id);
            return !item || item->kind != kind;
        });
    }
    m_tool = index;
    publish();
}

QVariantList AnnotationModel::toolList() const
{
    QVariantList list;
    for (const ToolInfo& info : tools()) {
        const QChar upper = info.letter.toUpper();
        bool taken = false;
        if (upper >= QLatin1Char('A') && upper <= QLatin1Char('Z')) {
            const int code = Qt::Key_A + (upper.unicode() - 'A');
            for (const CaptureKeys::Entry& row : CaptureKeys::table())
                taken = taken || (row.scope == CaptureKeys::CaptureScope && m_keys[int(row.action)] == code);
        }
        list.append(QVariantMap{{QStringLiteral("kind"), int(info.kind)}, {QStringLiteral("name"), toolName(info.kind)},
            {QStringLiteral("letter"), taken ? QString() : QString(info.letter)}, {QStringLiteral("digit"), info.digit},
            {QStringLiteral("glyph"), info.glyph}});
    }
    return list;
}

bool AnnotationModel::canUndo() const
{
    return m_undoStack.canUndo();
}
bool AnnotationModel::canRedo() const
{
    return m_undoStack.canRedo();
}
QString AnnotationModel::undoLabel() const
{
    return m_undoStack.undoLabel();
}
QString AnnotationModel::redoLabel() const
{
    return m_undoStack.redoLabel();
}

bool AnnotationModel::panelVisible() const
{
    return !m_picture.isNull() && (m_tool >= 0 || !m_selection.isEmpty());
}

QString AnnotationModel::fontFamily() const
{
    return annotationFontFamily();
}

QString AnnotationModel::keyText(int index) const
{
    const int key = m_keys[index];
    if ((key & keyPart) == keyPart)
        return {};
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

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

void AnnotationModel::publish()
{
    Published& p = m_published;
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
    if (p.panelVisible != panelVisible()) {
        p.panelVisible = panelVisible();
        emit panelChanged();
    }
    if (p.selection != m_selection) {
        p.selection = m_selection;
        emit selectionChanged();
    }
    if (p.gestureActive != gestureActive()) {
        p.gestureActive = gestureActive();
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
    if (p.picking != m_picking) {
        p.picking = m_picking;
        emit pickingChanged();
    }
}

} // namespace qx::capture
