/*
 * Holds one editing session's state and stands between QML and the annotation model. QML reads
 * geometry and cursor from properties and passes raw events to the invokable methods, which turn
 * logical window coordinates into device pixels and then, through pan and zoom, into image pixels
 * for the model. Window size, scale and fit feed one recalculation that clamps zoom and pan and
 * then emits viewChanged, while a plain pan only clamps and emits. The session and input methods
 * share the open flag, the view fields and the pointer flags, so the input handlers return early
 * when no session is open.
 */
#pragma once

// The controller of the one editing window: sessions over a picture, a
// clipboard-history or clothesline entry, a pin or a project the host lends;
// Enter, Esc and the toolbar's actions; and the view (zoom, fit, panning on
// whole device pixels, the pin-mode window) with the pointer, wheel and keys
// before and after the annotation model sees them.

#include "capture/annotation/annotation_model.h"
#include "capture/contracts/capture_editor_callbacks.h"
#include "capture/pins/editor_view.h"
#include "capture/settings/capture_keys.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QWindow>
#include <QtQuick/QQuickWindow>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

class QScreen;

namespace qx::capture {

// The geometry properties share viewChanged, so QML reads origin, size and scale again together.
// Code that changes any field behind them has to emit that signal, or the picture is drawn with
// stale values.
class CaptureEditor : public QObject {
    Q_OBJECT
    Q_PROPERTY(qx::capture::AnnotationModel* model READ model CONSTANT FINAL)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged FINAL)
    Q_PROPERTY(bool fromPin READ fromPin NOTIFY openChanged FINAL)
    Q_PROPERTY(QString copyText READ copyText NOTIFY openChanged FINAL)
    Q_PROPERTY(QString sourceFileName READ sourceFileName NOTIFY openChanged FINAL)
    Q_PROPERTY(bool ocrAvailable READ ocrAvailable CONSTANT FINAL)
    Q_PROPERTY(bool hangable READ hangable NOTIFY hangableChanged FINAL)
    Q_PROPERTY(bool pinMode READ pinMode NOTIFY layoutChanged FINAL)
    Q_PROPERTY(bool toolbarBelow READ toolbarBelow NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int topHeight READ topHeight NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int toolbarRow READ toolbarRow NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int bottomHeight READ bottomHeight NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int stripHeight READ stripHeight NOTIFY layoutChanged FINAL)
    Q_PROPERTY(QString pinEditKeyText READ pinEditKeyText NOTIFY keysChanged FINAL)
    Q_PROPERTY(bool pinEditFinishes READ pinEditFinishes NOTIFY keysChanged FINAL)
    Q_PROPERTY(int chromeWidth READ chromeWidth WRITE setChromeWidth NOTIFY chromeWidthChanged FINAL)
    Q_PROPERTY(QRectF viewRect READ viewRect NOTIFY viewChanged FINAL)
    Q_PROPERTY(double scaleX READ scaleX NOTIFY viewChanged FINAL)
    Q_PROPERTY(double scaleY READ scaleY NOTIFY viewChanged FINAL)
    Q_PROPERTY(double unitX READ unitX NOTIFY viewChanged FINAL)
    Q_PROPERTY(double unitY READ unitY NOTIFY viewChanged FINAL)
    Q_PROPERTY(double dpr READ dpr NOTIFY viewChanged FINAL)
    Q_PROPERTY(double zoom READ zoom NOTIFY viewChanged FINAL)
    Q_PROPERTY(QPointF contentOrigin READ contentOrigin NOTIFY viewChanged FINAL)
    Q_PROPERTY(QSizeF contentSize READ contentSize NOTIFY viewChanged FINAL)
    Q_PROPERTY(QRectF visible READ visibleArea NOTIFY viewChanged FINAL)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool linear READ linear NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString zoomText READ zoomText NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY sizeTextChanged FINAL)
    Q_PROPERTY(int cursorShape READ cursorShape NOTIFY cursorChanged FINAL)
    Q_PROPERTY(double brushSize READ brushSize NOTIFY cursorChanged FINAL)
    Q_PROPERTY(QColor brushColor READ brushColor NOTIFY cursorChanged FINAL)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged FINAL)

public:
    using Origin = editorview::EditOrigin;

    // A pin handed over for editing; every hook but `alive` is used only
    // while `alive` answers true.
    struct PinEdit {
        QImage picture;
        QByteArray project;
        QRect rect; // the pin's picture on the screen, device pixels
        double zoom = 1.0;
        QString source;
        std::function<bool()> alive;
        std::function<void(bool)> setShown;
        std::function<void(const QImage&, const QByteArray&)> apply;
        std::function<void(const QImage&, const QString&)> saveToSource;
    };

    // The host's edit session: exactly one of them is called.
    struct LentHooks {
        std::function<void(const QImage&, const QByteArray&)> done;
        std::function<void()> cancel;
    };

    using Callbacks = CaptureEditorCallbacks;

    explicit CaptureEditor(QObject* parent = nullptr);
    ~CaptureEditor() override;

    void setCallbacks(Callbacks callbacks);
    void setLineAvailable(bool available);
    // Emits nothing, and the property is declared CONSTANT, so call this before QML first reads
    // ocrAvailable; a later change would not reach bindings.
    void setOcrAvailable(bool available) { ocrAvailable_ = available; }
    void setKeys(const CaptureKeys::Keys& keys);
    void setWindow(QQuickWindow* window);
    QQuickWindow* window() const { return window_; }

    bool openPicture(const QImage& picture, const QString& source);
    bool openEntry(qint64 id);
    bool openProject(const QImage& picture, const QByteArray& project, LentHooks hooks);
    bool openPin(PinEdit pin);

    // Whether a key would be taken by the editor rather than finish a pin edit.
    bool isEditorKey(QKeyCombination key) const;

    AnnotationModel* model() const { return model_; }
    bool isOpen() const { return open_; }
    Origin origin() const { return origin_; }
    // Tests open_ as well, because origin_ holds a value even when no session is open.
    bool fromPin() const { return open_ && origin_ == Origin::Pin; }
    QString copyText() const;
    QString sourceFileName() const;
    bool ocrAvailable() const { return ocrAvailable_; }
    // A lent project can't be hung while its session is open; with no session the answer depends
    // on lineAvailable_ alone.
    bool hangable() const { return lineAvailable_ && !(open_ && origin_ == Origin::Lent); }
    bool pinMode() const { return pinMode_; }
    // Reports false outside pin mode whatever toolbarBelow_ holds, so QML needs no check of its
    // own.
    bool toolbarBelow() const { return pinMode_ && toolbarBelow_; }
    int topHeight() const;
    int toolbarRow() const { return pinMode_ ? editorview::pinToolbarRow : 52; }
    int bottomHeight() const;
    int stripHeight() const { return pinMode_ ? editorview::pinStripRow : 56; }
    QString pinEditKeyText() const;
    bool pinEditFinishes() const;
    int chromeWidth() const { return chromeWidth_; }
    void setChromeWidth(int width);
    QRectF viewRect() const { return viewRect_; }
    // Logical units per image pixel: zoom_ is device pixels per image pixel and ux_ device pixels
    // per logical unit. With zoom_ 3 and ux_ 1.5, an image pixel is 2 units wide.
    double scaleX() const { return zoom_ / ux_; }
    double scaleY() const { return zoom_ / uy_; }
    // The width of one device pixel in logical units, for drawing that has to land on whole
    // pixels: 1 / 1.25 = 0.8 at ux_ 1.25.
    double unitX() const { return 1.0 / ux_; }
    double unitY() const { return 1.0 / uy_; }
    double dpr() const { return dpr_; }
    double zoom() const { return zoom_; }
    QPointF contentOrigin() const;
    QSizeF contentSize() const;
    QRectF visibleArea() const;
    QSize imageSize() const;
    // True only when the picture is shown smaller than 1:1. The small margin keeps a zoom that
    // misses 1 by a rounding error from counting as reduced.
    bool linear() const { return zoom_ < 0.999999999; }
    QString zoomText() const;
    QString sizeText() const;
    int cursorShape() const { return cursorShape_; }
    double brushSize() const { return brushSize_; }
    // Built with fromRgba because QColor's constructor from a QRgb would drop the alpha.
    QColor brushColor() const { return QColor::fromRgba(brushColor_); }
    QString notice() const { return notice_; }
    QRect viewport() const { return viewport_; }
    QPoint pan() const { return pan_; }
    bool fitting() const { return fit_; }
    // Where the crop is shown on the screen, device pixels; empty without a
    // window or the clientRect hook.
    QRect exportScreenRect() const;

    Q_INVOKABLE void close();
    Q_INVOKABLE QRectF screenArea(QPointF globalPos) const;
    Q_INVOKABLE void prepareMenuWindow(QWindow* menu) const;
    Q_INVOKABLE void mousePressed(double x, double y, int button, int modifiers);
    Q_INVOKABLE void mouseMoved(double x, double y, int modifiers);
    Q_INVOKABLE void mouseReleased(double x, double y, int button);
    Q_INVOKABLE void mouseDoubleClicked(double x, double y);
    Q_INVOKABLE void mouseLeft();
    Q_INVOKABLE void wheeled(double x, double y, int angleDeltaY, int angleDeltaX, int modifiers);
    // Returns true when the key was taken, including while a dialog is busy; false leaves it to
    // the caller.
    Q_INVOKABLE bool keyPressed(int key, int modifiers);
    // Space arrives here as a held state and not through keyPressed, since it changes what the
    // left button does until it is let go.
    Q_INVOKABLE void spaceHeld(bool held);
    Q_INVOKABLE void act(int action);
    Q_INVOKABLE void toggleFit();
    Q_INVOKABLE void fit();

    // The view for a window of `size` logical units at `dpr`.
    void setWindowSize(QSize size, double dpr);
    // The anchor is in device pixels from the viewport's top left, and the picture point under it
    // stays put as far as the pan limits allow. Without one, the viewport's centre is used.
    void setZoom(double zoom, std::optional<QPoint> anchor = std::nullopt);
    // The delta is in device pixels; a positive one moves the picture right and down, which brings
    // its left and top parts into view.
    void panBy(QPoint delta);

signals:
    void openChanged();
    void hangableChanged();
    void layoutChanged();
    void keysChanged();
    void chromeWidthChanged();
    void viewChanged();
    void sizeTextChanged();
    void cursorChanged();
    void noticeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sessions.
    using Unpacked = std::function<void(std::optional<annot::Package>, const QString& error)>;
    // Unpacks project bytes on a worker and hands the result to `then` on
    // this thread, unless another open came first.
    void unpackThen(const QByteArray& bytes, qint64 pixelCap, Unpacked then);
    std::uint64_t supersedeUnpacking();
    void failedToOpen(EditorOpening opening, qint64 entryId);
    void beginPin(const annot::Package& package, PinEdit pin);
    bool beginWith(annot::Package package, Origin origin, qint64 entryId, const QString& source);
    void beginSession(const annot::Package& package, Origin origin);
    void endSession();
    void endAndHide();
    void enter();
    // The result becomes keyPressed's answer for Esc, so false means the key was not taken.
    bool escape();
    QByteArray projectBytes(bool force);
    void saveWithDialog(bool pdf);
    void saveToSource(const QImage& picture);
    void pinPicture(const QImage& picture);
    void setNotice(const QString& text);
    bool pinAlive() const;

    // Window.
    void hideWindow();
    void finishHide();
    void cancelHide();
    void showForSession();
    bool fitPinWindow();
    void placePinWindow();
    void widenForChrome();
    void settle();
    void syncWindowSize();
    void framePresented();
    void uncloakPinWindow();
    void logLayout(const QString& reason);
    QScreen* sessionScreen() const;
    QRect pinPictureRect() const;

    // View and input.
    void updateView();
    // Gives a point relative to the viewport's top left, not the window's, which is what
    // toImagePoint and the zoom anchor expect. It is negative left of or above the viewport.
    QPoint toDevicePoint(double x, double y) const;
    void updateCursor(QPoint imagePoint);
    // Needed after a zoom, which changes the brush outline's size on the screen without any
    // pointer movement.
    void recomputeCursor();
    void resetCursor();
    void setCursor(int shape, double size, QRgb color);
    void clearPointer();
    void markMoving();
    bool ownKey(int key, int modifiers);
    bool matchesKey(KeyAction action, int key, int modifiers) const;
    void summarizeTiming();

    AnnotationModel* model_;
    // One combined key and modifiers per action, indexed by the KeyAction value. An entry equal to
    // AnnotationModel::noKey matches no key press.
    std::array<int, CaptureKeys::count> keys_{};
    Callbacks callbacks_;

    // Session.
    Origin origin_ = Origin::Picture;
    bool open_ = false;
    qint64 entryId_ = 0;
    QString source_;
    PinEdit pin_;
    std::optional<LentHooks> lent_;
    // Every open moves the ticket on; the hooks of a lent project still
    // being unpacked wait here.
    std::uint64_t openTicket_ = 0;
    std::optional<LentHooks> pendingLent_;
    // While set, keyPressed swallows keys, so none of them reaches the model or starts an action.
    bool dialogBusy_ = false;
    bool ocrAvailable_ = false;
    bool lineAvailable_ = false;
    QString notice_;
    QTimer noticeTimer_;

    // Window.
    QPointer<QQuickWindow> window_;
    bool hiding_ = false;
    bool hideCloaked_ = false;
    int hideFramesLeft_ = 0;
    bool waitingFirstFrames_ = false;
    int framesCounted_ = 0;
    QTimer hideTimer_;
    QTimer settleTimer_;
    QTimer uncloakTimer_;
    QTimer summaryTimer_;
    QSize expectedSize_;
    QPoint expectedPosition_;
    QSize loggedSize_;
    double loggedDpr_ = 0;

    // View.
    QSize windowSize_{1000, 700};
    // Kept apart from ux_ and uy_: pointer positions are converted with dpr_, while sizes and the
    // view use the per-axis scales made from it by snapScale.
    double dpr_ = 1.0;
    double ux_ = 1.0;
    double uy_ = 1.0;
    // The same area as viewport_ but in logical units. Outside pin mode viewport_ is derived from
    // it; in pin mode the derivation runs the other way. The defaults match a window 700 high: 700
    // - 100 - 56 = 544.
    QRectF viewRect_{0, 100, 1000, 544};
    QRect viewport_{0, 100, 1000, 544};
    double zoom_ = 1.0;
    // While true, updateView works out the zoom again each time it runs in a session, so the
    // picture follows window resizes. setZoom clears it, panning leaves it alone.
    bool fit_ = true;
    // The picture's top left relative to the viewport's, in whole device pixels. It has to be
    // clamped again whenever the zoom or the viewport changes.
    QPoint pan_;
    bool pinMode_ = false;
    bool toolbarBelow_ = false;
    int pictureOffsetX_ = 0;
    // The window width the controls ask for, in logical units; it is compared with the window's
    // own width and is never negative.
    int chromeWidth_ = 0;

    // Pointer.
    bool leftDown_ = false;
    bool spaceHeld_ = false;
    bool panning_ = false;
    // Pointer and pan at the start of a drag. Moves are measured from this pair, not from the
    // previous move.
    QPoint panStartPoint_;
    QPoint panStartPan_;
    // The last pointer position in image pixels, not screen pixels; empty once the pointer has
    // left.
    std::optional<QPoint> hover_;
    // The part of a Ctrl+wheel turn not yet used for zooming; it stays below 120 in size between
    // events.
    int wheelAccumulator_ = 0;
    int cursorShape_ = 0;
    double brushSize_ = 0;
    QRgb brushColor_ = 0;

    // Timing, for the log.
    QElapsedTimer clock_;
    qint64 movingUntil_ = 0;
    qint64 lastFrame_ = -1;
    // Time of the last wheel event in milliseconds on clock_; -1 until there is one.
    qint64 pendingNotch_ = -1;
    QList<double> frameSamples_;
    QList<double> wheelSamples_;
    QList<double> notchSamples_;
    // These stamps are atomic so that one thread can store them while another reads; Qt Quick may
    // render on a thread of its own.
    std::atomic<qint64> beforeSync_{0};
    std::atomic<qint64> afterSync_{0};
    std::atomic<qint64> beforeRender_{0};
    std::atomic<qint64> afterRender_{0};
    std::atomic<qint64> lastSwap_{0};
    std::atomic<qint64> previousSwap_{0};
};

} // namespace qx::capture
