/*
 * Holds the presenter's drawing state without owning any window: a Presenter has one
 * PresenterScreen per monitor, and each screen has a desk model and room for a board model.
 * Properties, invokable methods and signals offer both classes to QML, and a screen takes the
 * mouse, wheel and key calls. Desktop questions, such as which window lies under the pointer, go
 * out through the functions in Hooks, which must be set before the presenter is opened. The undo
 * and redo lists are kept by the Presenter, not by a screen, and hold models rather than single
 * edits.
 */
#pragma once

// The presenter mode: ink over every monitor, white and black boards, a
// laser pointer and a through mode that lets the mouse reach the programs
// beneath. One PresenterScreen per monitor, one undo order across them.

#include "capture/annotation/annotation_model.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <vector>

class QQuickItem;

namespace qx::capture {

namespace presenterQml {
// Gives the namespace a meta-object; without it Q_ENUM_NS could not register the enums for QML.
Q_NAMESPACE
enum class Mode { Closed = 0, Draw = 1, Through = 2 };
Q_ENUM_NS(Mode)
enum class Board { None = 0, White = 1, Black = 2 };
// The screens hand this out as a plain int through boardValue, so the numbers 0, 1 and 2 are what
// users of the board property compare with.
Q_ENUM_NS(Board)
} // namespace presenterQml

class Presenter;

// Index, ratio and desk model are CONSTANT properties, so a screen is never adapted to a changed
// monitor: the host has all screens destroyed instead.
class PresenterScreen : public QObject {
    Q_OBJECT
    Q_PROPERTY(int index READ index CONSTANT FINAL)
    Q_PROPERTY(double dpr READ dpr CONSTANT FINAL)
    Q_PROPERTY(qx::capture::AnnotationModel* desk READ desk CONSTANT FINAL)
    Q_PROPERTY(qx::capture::AnnotationModel* boardModel READ boardModel NOTIFY boardChanged FINAL)
    Q_PROPERTY(qx::capture::AnnotationModel* model READ page NOTIFY boardChanged FINAL)
    Q_PROPERTY(int board READ boardValue NOTIFY boardChanged FINAL)
    Q_PROPERTY(QQuickItem* cursorItem READ cursorItem WRITE setCursorItem NOTIFY cursorItemChanged FINAL)

public:
    PresenterScreen(Presenter* presenter, int index, QSize size, double dpr);
    ~PresenterScreen() override;

    int index() const { return m_index; }
    double dpr() const { return m_dpr; }
    QSize size() const { return m_size; }
    AnnotationModel* desk() { return &m_desk; }
    // Null while m_boardModel holds nothing, so a caller has to check it.
    AnnotationModel* boardModel() { return m_boardModel.get(); }
    // The model in use: the board's while a board shows, else the desk's.
    AnnotationModel* page();
    presenterQml::Board board() const { return m_board; }
    int boardValue() const { return int(m_board); }
    QQuickItem* cursorItem() const;
    void setCursorItem(QQuickItem* item);

    Q_INVOKABLE void mousePressed(double x, double y, int button, int modifiers);
    Q_INVOKABLE void mouseMoved(double x, double y, int modifiers);
    Q_INVOKABLE void mouseReleased(double x, double y, int button);
    Q_INVOKABLE void mouseDoubleClicked(double x, double y);
    Q_INVOKABLE void wheeled(int angleDelta);
    // A caller that leaves out autoRepeat has its key taken as a fresh press.
    Q_INVOKABLE bool keyPressed(int key, int modifiers, bool autoRepeat = false);

    // The cursor last chosen for this screen: a dot of a colour and size, or a shape.
    struct Cursor {
        bool dot = false;
        int shape = Qt::ArrowCursor;
        QRgb color = 0;
        int size = 0;
        // Compares all four fields, also those that do not matter for the kind of cursor: two dots
        // of equal colour and size still differ if their shapes differ.
        bool operator==(const Cursor&) const = default;
    };
    const Cursor& lastCursor() const { return m_cursor; }

signals:
    void boardChanged();
    void cursorItemChanged();

private:
    // The board and its model have getters but no setters; friendship is how the presenter can
    // reach them.
    friend class Presenter;

    QPoint pagePoint(double x, double y) const;
    void updateCursor(QPoint point);

    // Not owned. The presenter holds its screens in m_screens, so it outlives them.
    Presenter* m_presenter;
    int m_index;
    QSize m_size;
    double m_dpr;
    QImage m_picture;
    AnnotationModel m_desk;
    std::unique_ptr<AnnotationModel> m_boardModel;
    presenterQml::Board m_board = presenterQml::Board::None;
    // Turns null by itself when the item is destroyed, so deleting a window leaves no dangling
    // pointer here.
    QPointer<QQuickItem> m_cursorItem;
    bool m_pressing = false;
    Cursor m_cursor;
    // A default Cursor equals a chosen plain arrow, so m_cursor alone cannot tell whether anything
    // was chosen yet.
    bool m_cursorValid = false;
};

// Several properties share a signal, so one emit refreshes the whole group: modeChanged covers
// mode and through, toolChanged covers tool and laser, historyChanged covers canUndo, canRedo and
// canClear.
class Presenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(qx::capture::presenterQml::Mode mode READ mode NOTIFY modeChanged FINAL)
    Q_PROPERTY(bool through READ isThrough NOTIFY modeChanged FINAL)
    Q_PROPERTY(bool canThrough READ canThrough NOTIFY boardsChanged FINAL)
    Q_PROPERTY(int tool READ tool WRITE setTool NOTIFY toolChanged FINAL)
    Q_PROPERTY(bool laser READ laser WRITE setLaser NOTIFY toolChanged FINAL)
    Q_PROPERTY(qx::capture::PresenterScreen* current READ currentScreen NOTIFY currentChanged FINAL)
    Q_PROPERTY(qx::capture::AnnotationModel* model READ currentModel NOTIFY currentChanged FINAL)
    Q_PROPERTY(int board READ board NOTIFY boardsChanged FINAL)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged FINAL)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged FINAL)
    Q_PROPERTY(bool canClear READ canClear NOTIFY historyChanged FINAL)
    Q_PROPERTY(bool toolbarShown READ toolbarShown NOTIFY toolbarShownChanged FINAL)
    Q_PROPERTY(QString hint READ hint NOTIFY hintChanged FINAL)
    Q_PROPERTY(QColor laserColor READ laserColor CONSTANT FINAL)
    Q_PROPERTY(int laserWidth READ laserWidth CONSTANT FINAL)
    Q_PROPERTY(QColor whiteBoardColor READ whiteBoardColor CONSTANT FINAL)
    Q_PROPERTY(QColor blackBoardColor READ blackBoardColor CONSTANT FINAL)

public:
    using Mode = presenterQml::Mode;
    using Board = presenterQml::Board;

    // A monitor of 3840x2160 device pixels at a dpr of 2 measures 1920x1080 in Qt's logical units.
    struct Monitor {
        QSize size; // device pixels
        double dpr = 1.0;
    };

    struct Hooks {
        std::function<QList<Monitor>()> monitors;
        // An index into the list that monitors returns; the host gives -1 when no screen lies
        // under the pointer.
        std::function<int()> screenAtCursor;
        // Zero when there is no foreground window or when it belongs to this process.
        std::function<quint64()> foreignForeground;
        // The host returns false, without trying, for a window that is gone, unmapped or
        // minimized.
        std::function<bool(quint64 window)> activate;
        std::function<quint64()> windowAtCursor;
        // Keys come without a group, which the host puts in front. An invalid QVariant means there
        // is no value.
        std::function<QVariant(const QString& key)> readSetting;
        std::function<void(const QString& key, const QVariant& value)> writeSetting;
    };

    explicit Presenter(QObject* parent = nullptr);
    ~Presenter() override;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // Only stores the text and emits nothing; a hint already standing in m_hint keeps its wording.
    void setHotkeyText(const QString& text) { m_hotkeyText = text; }
    void toggle();
    PresenterScreen* screenAt(int index) const;
    int screenCount() const { return int(m_screens.size()); }
    // The ink windows hold pointers to the screens, so the host deletes those windows before it
    // calls this.
    void destroyScreens();
    const annot::ToolStyles& styles() const { return m_styles; }

    Mode mode() const { return m_mode; }
    bool isThrough() const { return m_mode == Mode::Through; }
    bool canThrough() const;
    int tool() const { return m_tool; }
    void setTool(int tool);
    bool laser() const { return m_laser; }
    void setLaser(bool on);
    // m_current is 0 even before a screen exists, so callers must be ready for null; the host then
    // falls back to index 0.
    PresenterScreen* currentScreen() const { return screenAt(m_current); }
    AnnotationModel* currentModel() const;
    int board() const;
    bool canUndo() const;
    bool canRedo() const;
    bool canClear() const;
    bool toolbarShown() const { return m_toolbarShown; }
    QString hint() const { return m_hint; }
    static QColor laserColor() { return QColor(255, 45, 45); }
    static int laserWidth() { return 10; }
    static QColor whiteBoardColor() { return QColor(255, 255, 255); }
    static QColor blackBoardColor() { return QColor(30, 33, 36); }

    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    Q_INVOKABLE void draw();
    Q_INVOKABLE void through();
    Q_INVOKABLE void toggleThrough();
    Q_INVOKABLE void back();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void toggleBoard(int board);
    Q_INVOKABLE void toggleToolbar();
    Q_INVOKABLE void dismissHint();

signals:
    void modeChanged();
    void toolChanged();
    void currentChanged();
    void boardsChanged();
    void historyChanged();
    void toolbarShownChanged();
    void hintChanged();
    void screensChanged();

private:
    friend class PresenterScreen;

    void makeScreens();
    void loadSettings();
    void saveSettings();
    void showHintOnce(const QString& key, const QString& text);
    void wire(AnnotationModel* model);
    void startPage(PresenterScreen& screen, AnnotationModel& model);
    void makeCurrent(PresenterScreen& screen);
    void takeStyles(AnnotationModel* model);
    void pushStyles(AnnotationModel* model);
    void applyTool(AnnotationModel* model);
    void deselect(AnnotationModel* model);
    void settle(AnnotationModel* model);
    void recordEdit(AnnotationModel* model);
    void moveToUndoEnd(AnnotationModel* model);
    // The laser hides the chosen tool without forgetting it: with m_tool at 4 this gives -1 while
    // the laser is on, and 4 again once it is off.
    int pageTool() const { return m_laser ? -1 : m_tool; }

    // Runs f with busy set, so the models' signals are not taken for the user's edits.
    template <typename F> void busy(F f)
    {
        // Keeping the former value makes nested calls work: an inner call finds true and puts true
        // back, and only the outermost one returns the flag to false.
        const bool was = std::exchange(m_busy, true);
        f();
        m_busy = was;
    }

    Hooks m_hooks;
    Mode m_mode = Mode::Closed;
    // Held by pointer, so a screen keeps its address when the vector grows; QML and the host hold
    // on to that address.
    std::vector<std::unique_ptr<PresenterScreen>> m_screens;
    int m_current = 0;
    annot::ToolStyles m_styles;
    bool m_settingsLoaded = false;
    int m_tool = 4;
    bool m_laser = false;
    bool m_toolbarShown = true;
    quint64 m_returnWindow = 0;
    QString m_hint;
    QString m_hotkeyText;
    bool m_busy = false;
    // An entry turns null when its model is destroyed, so whoever walks the list must check each
    // one.
    QList<QPointer<AnnotationModel>> m_undoOrder;
    QList<QPointer<AnnotationModel>> m_redoOrder;
    QElapsedTimer m_clock;
};

} // namespace qx::capture
