#pragma once

// The object behind every annotation surface: the base picture, the document,
// the tool styles, the undo stack and the compositor, published to QML.

#include "capture/annotation/annotation_package.h"
#include "capture/annotation/annotation_styles.h"
#include "capture/annotation/compositor.h"
#include "capture/annotation/undo_commands.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QVariantList>

#include <array>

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
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT FINAL)
    Q_PROPERTY(bool editor READ editor NOTIFY editorChanged FINAL)
    Q_PROPERTY(QRect crop READ crop NOTIFY cropChanged FINAL)
    Q_PROPERTY(bool picking READ picking NOTIFY pickingChanged FINAL)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged FINAL)
    Q_PROPERTY(bool gestureActive READ gestureActive NOTIFY gestureChanged FINAL)
    Q_PROPERTY(bool cropping READ cropping NOTIFY gestureChanged FINAL)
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

    explicit AnnotationModel(QObject* parent = nullptr);
    ~AnnotationModel() override;

    void start(const QImage& picture, double dpr, const annot::ToolStyles& styles);
    void resume(const QImage& picture, const annot::Document& draft, const annot::ToolStyles& styles);
    void openDocument(const annot::Package& package, double dpr, const annot::ToolStyles& styles);
    void clear();
    void setCrop(const QRect& rect);
    void setViewScale(double ratio, double zoom);
    void setKeys(const Keys& keys);
    void setSaveDirect(bool on);

    annot::Document document() const;
    annot::Package exportDocument() const;
    QImage flatten();
    bool hasChanges() const;
    QRect outputRect() const;

    // Runs one change of the document through the undo stack and publishes.
    void runCommand(annot::CommandPtr command);

    const QImage& picture() const { return m_picture; }
    const annot::ToolStyles& toolStyles() const { return m_toolStyles; }
    bool toolStylesChanged() const { return m_toolStylesChanged; }
    annot::Compositor& compositor() { return m_compositor; }
    const Keys& keys() const { return m_keys; }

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
    QString fontFamily() const;
    bool editor() const { return m_editor; }
    QRect crop() const { return m_document.crop; }
    bool picking() const { return m_picking; }
    int selectedCount() const { return int(m_selection.size()); }
    bool gestureActive() const { return m_gesture != 0; }
    bool cropping() const { return m_gesture == 5; }
    QString pinKeyText() const { return keyText(0); }
    QString saveKeyText() const { return keyText(1); }
    QString longKeyText() const { return keyText(2); }
    QString recordKeyText() const { return keyText(3); }
    QString hangKeyText() const { return keyText(4); }
    bool saveDirect() const { return m_saveDirect; }

    Q_INVOKABLE void discardChanges();
    Q_INVOKABLE bool isFinishKey(int key, int modifiers) const;
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();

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
    struct Published {
        int tool = -1;
        bool canUndo = false, canRedo = false;
        QString undoLabel, redoLabel;
        int itemCount = 0;
        bool panelVisible = false;
        QList<std::uint32_t> selection;
        bool gestureActive = false;
        bool editor = false;
        QRect crop;
        bool picking = false;
    };

    void reset();
    void publish();
    void applyChange(const annot::Change& change);
    void pruneSelection();
    QString keyText(int index) const;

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
    int m_gesture = 0;
    QList<std::uint32_t> m_selection;
    Keys m_keys{};
    bool m_saveDirect = false;
    QElapsedTimer m_clock;
    Published m_published;
};

} // namespace qx::capture
