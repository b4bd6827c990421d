#pragma once

// The object behind every annotation surface: the base picture, the document,
// the tool styles, the undo stack and the compositor, the pointer gestures,
// selection and keys, typing, the style panel and one-click redaction,
// published to QML.

#include "capture/annotation/annotation_package.h"
#include "capture/annotation/annotation_styles.h"
#include "capture/annotation/compositor.h"
#include "capture/annotation/item_shapes.h"
#include "capture/annotation/text_layout.h"
#include "capture/annotation/undo_commands.h"
#include "capture/contracts/smart_hooks.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <memory>
#include <optional>

namespace qx::capture {

class AnnotationModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int tool READ tool WRITE setTool NOTIFY toolChanged FINAL)
    Q_PROPERTY(QVariantList tools READ toolList NOTIFY keysChanged FINAL)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged FINAL)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged FINAL)
    Q_PROPERTY(QString undoLabel READ undoLabel NOTIFY historyChanged FINAL)
    Q_PROPERTY(QString redoLabel READ redoLabel NOTIFY historyChanged FINAL)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY itemsChanged FINAL)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemsChanged FINAL)
    Q_PROPERTY(bool panelVisible READ panelVisible NOTIFY panelChanged FINAL)
    Q_PROPERTY(QVariantMap panel READ panel NOTIFY panelChanged FINAL)
    Q_PROPERTY(QVariantList selection READ selectionList NOTIFY selectionChanged FINAL)
    Q_PROPERTY(QVariantMap editing READ editing NOTIFY editingChanged FINAL)
    Q_PROPERTY(QVariantMap numberEdit READ numberEditMap NOTIFY numberEditChanged FINAL)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT FINAL)
    Q_PROPERTY(bool editor READ editor NOTIFY editorChanged FINAL)
    Q_PROPERTY(QRect crop READ crop NOTIFY cropChanged FINAL)
    Q_PROPERTY(QRectF marquee READ marquee NOTIFY marqueeChanged FINAL)
    Q_PROPERTY(bool picking READ picking NOTIFY pickingChanged FINAL)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged FINAL)
    Q_PROPERTY(int smartFound READ smartFound NOTIFY smartChanged FINAL)
    Q_PROPERTY(bool smartBusy READ smartBusy NOTIFY smartChanged FINAL)
    Q_PROPERTY(QRectF textTarget READ textTarget NOTIFY textTargetChanged FINAL)
    Q_PROPERTY(bool textTargetHidden READ textTargetHidden NOTIFY textTargetChanged FINAL)
    Q_PROPERTY(bool cropping READ cropping NOTIFY gestureChanged FINAL)
    Q_PROPERTY(bool gestureActive READ gestureActive NOTIFY gestureChanged FINAL)
    Q_PROPERTY(bool pathActive READ pathActive NOTIFY gestureChanged FINAL)
    Q_PROPERTY(QRectF gestureBounds READ gestureBounds NOTIFY gestureChanged FINAL)
    Q_PROPERTY(QString pinKeyText READ pinKeyText NOTIFY keysChanged FINAL)
    Q_PROPERTY(QString saveKeyText READ saveKeyText NOTIFY keysChanged FINAL)
    Q_PROPERTY(QString longKeyText READ longKeyText NOTIFY keysChanged FINAL)
    Q_PROPERTY(QString recordKeyText READ recordKeyText NOTIFY keysChanged FINAL)
    Q_PROPERTY(QString hangKeyText READ hangKeyText NOTIFY keysChanged FINAL)
    Q_PROPERTY(bool saveDirect READ saveDirect NOTIFY keysChanged FINAL)

public:
    static constexpr int keyCount = 20;
    static constexpr int noKey = 0x1ffffff;
    using Keys = std::array<int, keyCount>;

    enum Gesture { None = 0, Draw = 1, Move = 2, MoveText = 3, Handle = 4, Crop = 5, Marquee = 6 };

    // The words being typed: a new text (id 0), a text item retyped, or a
    // number badge's note.
    struct TextEdit {
        std::uint32_t id = 0;
        std::uint32_t token = 0;
        QPoint at;
        QString text;
        QPoint click{-1, -1};
        annot::Style style;
        bool note = false;
        QSize contentSize{-1, -1};
    };

    // What the style panel, size stepping and the style keys act on.
    struct PanelTarget {
        annot::Kind kind = annot::Kind::Rect;
        QList<std::uint32_t> ids;
        bool newText = false;
        bool mixed = false;
    };

    explicit AnnotationModel(QObject* parent = nullptr);
    ~AnnotationModel() override;

    // Life cycle and what the owners set.
    void start(const QImage& picture, double dpr, const annot::ToolStyles& styles);
    void resume(const QImage& picture, const annot::Document& draft, const annot::ToolStyles& styles);
    void openDocument(const annot::Package& package, double dpr, const annot::ToolStyles& styles);
    void clear();
    void setCrop(const QRect& rect);
    void setViewScale(double ratio, double zoom);
    void setKeys(const Keys& keys);
    void setSaveDirect(bool on);
    void setSmartHooks(SmartHooks hooks);

    // Document views.
    annot::Document document() const;
    // The document as it stands, without the work in progress that
    // document() fills in: the canvas draws this one.
    const annot::Document& editedDocument() const { return m_document; }
    annot::Package exportDocument() const;
    QImage flatten();
    bool hasChanges() const;
    QRect outputRect() const;

    // Runs one change of the document through the undo stack and publishes.
    void runCommand(annot::CommandPtr command);

    // Pointer input, in picture pixels. A press goes to the controls first
    // (an open path, colour picking, the selected shape's handles, the crop's
    // edges, the words being typed), then to the tools and the selection;
    // press does both, for a surface with no frame of its own between them.
    bool press(QPoint point, int modifiers);
    bool pressControl(QPoint point, int modifiers);
    bool pressed(QPoint point, int modifiers);
    void pointerDrag(QPoint point, int modifiers);
    void released(QPoint point);
    bool doubleClicked(QPoint point, bool inSelection);
    void hover(QPoint point);
    bool wheel(int angleDelta, qint64 timeMs);

    // Keys.
    bool keyPressed(int key, int modifiers);
    bool escapePressed(bool dropTool);

    // Pointer queries.
    int cursorAt(QPoint point) const;
    std::pair<int, QRgb> brushCursor(QPoint point) const;
    bool hitsContent(QPoint point) const;
    int selectedHandleAt(QPoint point) const;
    int cropHandleAt(QPoint point) const;
    static int itemHandleCursor(const annot::Item& item, int handle);
    std::optional<QRect> textBoxAt(QPoint point) const;
    std::optional<QList<RedactLine>> scannedLinesFor(const QRect& rect) const;
    QPoint inputAnchor() const;

    // Typing.
    void beginText(QPoint point);
    void editText(const annot::Item& item, QPoint press);
    void editNote(const annot::Item& badge, QPoint press);
    void finishEditing();
    annot::CommandPtr textCommand(annot::Document& document, const QString& text) const;
    annot::Style editingStyle() const;
    QRect textRect() const;
    QRect textFrameRect() const;
    bool onTextFrame(QPoint p) const;
    bool borderHot() const;
    annot::BadgeLayout badgeLayoutOf(const annot::Item& badge) const;
    bool onNote(const annot::Item& badge, QPoint p) const;
    bool hitsSelected(QPoint p) const;
    const std::optional<TextEdit>& textEdit() const { return m_textEdit; }

    // Style panel and stacking.
    bool stepSize(int direction, int count);
    std::optional<PanelTarget> panelTarget() const;
    annot::Style targetStyle(const PanelTarget& target) const;
    void reorder(int direction, bool toEnd);
    bool canReorder(int direction) const;

    // One-click redaction.
    void smartStart(bool apply);
    void smartScanned(int ticket, RedactScan scan);
    QList<QRect> smartRects() const;
    const annot::Item* redactionAt(const QRect& box) const;
    void toggleTextRedaction(const QRect& box);
    annot::Style smartTextStyle(int height) const;

    // Readers.
    const QImage& picture() const { return m_picture; }
    const annot::ToolStyles& toolStyles() const { return m_toolStyles; }
    bool toolStylesChanged() const { return m_toolStylesChanged; }
    annot::Compositor& compositor() { return m_compositor; }
    const Keys& keys() const { return m_keys; }
    const QList<std::uint32_t>& selectedIds() const { return m_selection; }
    std::optional<std::uint32_t> numberEditId() const { return m_numberEdit; }
    int gesture() const { return m_gesture; }

    // What the canvas leaves out of or changes in its tiles: the item a draw
    // gesture has put in, that item when it is a brush redaction, the text
    // item being retyped and the badge whose note is being typed.
    std::optional<std::uint32_t> drawnItemId() const;
    std::optional<std::uint32_t> brushPreviewId() const;
    std::optional<std::uint32_t> editedTextId() const;
    std::optional<std::uint32_t> editedNumberId() const;

    // QML properties.
    int tool() const { return m_tool; }
    void setTool(int index);
    QVariantList toolList() const;
    bool canUndo() const;
    bool canRedo() const;
    QString undoLabel() const;
    QString redoLabel() const;
    bool hasItems() const { return !m_document.items.isEmpty(); }
    int itemCount() const { return int(m_document.items.size()); }
    bool panelVisible() const;
    QVariantMap panel() const;
    QVariantList selectionList() const;
    QVariantMap editing() const;
    QVariantMap numberEditMap() const;
    QString fontFamily() const;
    bool editor() const { return m_editor; }
    QRect crop() const { return m_document.crop; }
    QRectF marquee() const;
    bool picking() const { return m_picking; }
    int selectedCount() const { return int(m_selection.size()); }
    int smartFound() const;
    bool smartBusy() const;
    QRectF textTarget() const;
    bool textTargetHidden() const;
    bool gestureActive() const { return m_gesture != None; }
    bool cropping() const { return m_gesture == Crop; }
    bool pathActive() const;
    QRectF gestureBounds() const;
    QString pinKeyText() const { return keyText(0); }
    QString saveKeyText() const { return keyText(1); }
    QString longKeyText() const { return keyText(2); }
    QString recordKeyText() const { return keyText(3); }
    QString hangKeyText() const { return keyText(4); }
    bool saveDirect() const { return m_saveDirect; }

    Q_INVOKABLE void discardChanges();
    Q_INVOKABLE void smartRedact();
    Q_INVOKABLE void setEditingPointer(QPoint p);
    Q_INVOKABLE bool finishPath(bool closed = false);
    Q_INVOKABLE bool isFinishKey(int key, int modifiers) const;
    Q_INVOKABLE void cancelGesture();
    Q_INVOKABLE void commitText(const QString& text);
    Q_INVOKABLE void setEditingText(const QString& text);
    Q_INVOKABLE void setEditingContentSize(int width, int height);
    Q_INVOKABLE void setPanel(const QVariantMap& change);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void deleteSelection();
    Q_INVOKABLE void raise(bool toTop) { reorder(+1, toTop); }
    Q_INVOKABLE void lower(bool toBottom) { reorder(-1, toBottom); }
    Q_INVOKABLE void resetStyle();
    Q_INVOKABLE void pickColor(bool on = true);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void duplicateSelection();
    Q_INVOKABLE void newSeries();
    Q_INVOKABLE void setStart(int start);
    Q_INVOKABLE void setNumber(int id, const QVariant& value);
    Q_INVOKABLE void closeNumberEdit();

signals:
    void changed(QRectF dirty);
    void toolChanged();
    void historyChanged();
    void itemsChanged();
    void panelChanged();
    void selectionChanged();
    void editingChanged();
    void numberEditChanged();
    void gestureChanged();
    void editorChanged();
    void cropChanged();
    void marqueeChanged();
    void pickingChanged();
    void smartChanged();
    void textTargetChanged();
    void keysChanged();
    void notice(QString text);

private:
    struct State;

    // Frame.
    void execute(annot::CommandPtr command);
    void reset();
    void publish();
    void applyChange(const annot::Change& change);
    void pruneSelection();
    QString keyText(int index) const;
    void endPathAndText();

    // Units and areas.
    double viewPixel() const;
    int dragThreshold() const;
    int gripRadius() const;
    QRect drawingArea() const;
    QPoint clampInto(QPoint point, const QRect& area) const;
    std::optional<std::uint32_t> hitTest(QPoint point) const;

    // Gestures.
    void finishGesture();
    void applyDrag();
    void applyDrawDrag();
    // Reverts an applied command, edits it and applies it again as one change.
    void reapply(annot::Command& command, const std::function<void()>& edit);
    void beginMove(const QList<std::uint32_t>& ids, QPoint point, int modifiers);
    void beginHandle(int handle, QPoint point, int modifiers);
    void beginCrop(int code, QPoint point);
    void beginMarquee(QPoint point, int modifiers);
    void beginDraw(annot::Kind kind, QPoint point, int modifiers);
    void beginGesture(annot::CommandPtr command, QPoint point, int modifiers);
    void finishDraw(annot::CommandPtr command, bool click);
    void pushCommand(annot::CommandPtr command);
    annot::Item dragShape(QPoint point, bool shift) const;
    annot::Item addFreehandPoint(const annot::Item& item, QPoint point, bool shift);
    annot::Item keepInside(const annot::Item& before, const annot::Item& after, const QRect& area) const;
    QPoint snapToLineEnds(QPoint point, std::uint32_t excluded, int modifiers) const;
    QPointF centred(QPointF point, const QRect& area) const;
    void addPathVertex(QPoint point, int modifiers);
    void pickAt(QPoint point);

    // Typing.
    void openEdit(TextEdit edit);
    void commitNote(const QString& text);
    QVariantMap buildEditing() const;

    // Style panel.
    QVariantMap buildPanel() const;
    // Restyles the targeted items, and with sharing every other spotlight, in
    // one command; returns the targeted items' kinds in order of appearance.
    QList<annot::Kind> restyleItems(const PanelTarget& target, bool sharing,
        const std::function<annot::Style(const annot::Item&)>& targeted,
        const std::function<annot::Style(const annot::Item&)>& others);
    void nudge(QPoint delta);
    int toolForKey(int key) const;
    bool letterTaken(int key) const;

    // One-click redaction.
    void smartReset();
    void smartRescan();
    void dropLeftBoxes();

    annot::Document m_document;
    annot::Document m_startDocument;
    QByteArray m_pictureBytes;
    bool m_editor = false;
    double m_viewRatio = 0;
    double m_viewZoom = 1.0;
    bool m_picking = false;
    QImage m_picture;
    annot::ToolStyles m_toolStyles;
    bool m_toolStylesChanged = false;
    annot::UndoStack m_undoStack;
    annot::Compositor m_compositor;
    int m_tool = -1;
    int m_gesture = None;
    QList<std::uint32_t> m_selection;
    std::optional<TextEdit> m_textEdit;
    Keys m_keys{};
    bool m_saveDirect = false;
    std::optional<std::uint32_t> m_numberEdit;
    std::unique_ptr<State> m_state;
};

// Applies a style panel change map to one style of a kind, sizes converted
// with scale; true when at least one key applied.
bool applyPanelChange(const QVariantMap& change, annot::Kind kind, annot::Style& style, double scale);

} // namespace qx::capture
