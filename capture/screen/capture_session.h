#pragma once

// The selection over all screens of one capture: which monitors take part,
// what lies under the pointer, what is selected, which gesture is under way
// and which action ends the capture. The overlays send it every pointer and
// key event; it alone decides.

#include "capture/annotation/annotation_model.h"
#include "capture/annotation/annotation_styles.h"
#include "capture/contracts/capture_actions.h"
#include "capture/ocr/code_marks.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/hover_sources.h"
#include "capture/settings/capture_keys.h"
#include "capture/settings/size_presets.h"
#include "capture/util/capture_geometry.h"
#include "capture/util/capture_util.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <array>
#include <optional>
#include <utility>

namespace qx::capture {

enum class CapturePhase : int { Hover = 0, Pressed = 1, Dragging = 2, Selected = 3, Adjusting = 4, Annotating = 5 };

// Action and its values (Copy, Save ...) come from CaptureActions.
class CaptureSession : public CaptureActions {
    Q_OBJECT
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool toolbarHidden READ toolbarHidden NOTIFY toolbarHiddenChanged)
    Q_PROPERTY(bool ocrOnly READ ocrOnly NOTIFY ocrOnlyChanged)
    Q_PROPERTY(bool quickPicking READ quickPicking NOTIFY quickModeChanged)
    Q_PROPERTY(bool windowsOnly READ windowsOnly NOTIFY windowsOnlyChanged)
    Q_PROPERTY(bool gridLines READ gridLines NOTIFY gridLinesChanged)
    Q_PROPERTY(int cornerRadius READ cornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(bool sizeEditing READ sizeEditing WRITE setSizeEditing NOTIFY sizeEditingChanged)
    Q_PROPERTY(bool ratioLocked READ ratioLocked NOTIFY ratioChanged)
    Q_PROPERTY(QSize ratio READ ratio NOTIFY ratioChanged)
    Q_PROPERTY(QVariantList sizePresets READ sizePresets NOTIFY sizePresetsChanged)
    Q_PROPERTY(bool sizePresetsFull READ sizePresetsFull NOTIFY sizePresetsChanged)
    Q_PROPERTY(int selectionHistoryCount READ selectionHistoryCount NOTIFY selectionHistoryChanged)
    Q_PROPERTY(int recalledSelection READ recalledSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool keyHintsEnabled READ keyHintsEnabled NOTIFY keyHintsChanged)
    Q_PROPERTY(bool keyHintsShown READ keyHintsShown NOTIFY keyHintsChanged)
    Q_PROPERTY(QStringList keyHints READ keyHints NOTIFY keyHintsChanged)
    Q_PROPERTY(bool ocrAvailable READ ocrAvailable NOTIFY ocrAvailableChanged)
    Q_PROPERTY(bool lineAvailable READ lineAvailable NOTIFY lineAvailableChanged)
    Q_PROPERTY(QStringList toolbarRows READ toolbarRows NOTIFY toolbarRowsChanged)
    Q_PROPERTY(QStringList hiddenButtons READ hiddenButtons NOTIFY hiddenButtonsChanged)
    Q_PROPERTY(bool toolHintSeen READ toolHintSeen WRITE setToolHintSeen NOTIFY toolHintSeenChanged)
    Q_PROPERTY(int phase READ phaseValue NOTIFY selectionChanged)
    Q_PROPERTY(qx::capture::AnnotationModel* annotation READ annotation CONSTANT)
    Q_PROPERTY(bool saveDirect READ saveDirect NOTIFY saveDirectChanged)
    Q_PROPERTY(QStringList unavailableButtons READ unavailableButtons NOTIFY unavailableChanged)
    Q_PROPERTY(QVariantList codeMarks READ codeMarks NOTIFY codeMarksChanged)

public:
    // Rows of the in-capture key table that act in a capture.
    enum KeyRow { PinRow = 0, SaveRow = 1, LongRow = 2, RecordRow = 3, HangRow = 4, keyRows = 5 };

    explicit CaptureSession(QObject* parent = nullptr);

    bool hasSelection() const { return selection_.screen >= 0; }
    bool active() const { return active_; }
    bool toolbarHidden() const { return toolbarHidden_; }
    bool ocrOnly() const { return quickMode_ == 1; }
    bool quickPicking() const { return quickMode_ != 0; }
    bool windowsOnly() const { return windowsOnly_; }
    bool gridLines() const { return gridLines_; }
    int cornerRadius() const { return cornerRadius_; }
    CapturePhase phase() const { return phase_; }
    // Milliseconds since the last left release of this capture; -1 before one.
    qint64 msSinceRelease() const { return lastReleaseAt_ < 0 ? -1 : clock_.elapsed() - lastReleaseAt_; }
    int phaseValue() const { return int(phase_); }
    ScreenRect selection() const { return selection_; }
    int quickMode() const { return quickMode_; }
    const QList<CaptureScreen*>& screens() const { return screens_; }
    AnnotationModel* annotation() { return &annotation_; }
    // The screen whose picture the annotations are drawn on; -1 for none.
    int annotationScreen() const { return annotationScreen_; }
    // The annotation model holds a picture with at least one item.
    bool hasAnnotations() const { return !annotation_.picture().isNull() && annotation_.hasItems(); }
    const annot::ToolStyles& toolStyles() const;
    bool toolStylesChanged() const { return stylesChanged_ || annotation_.toolStylesChanged(); }
    void setToolStyles(const annot::ToolStyles& styles) { keptStyles_ = styles; }
    // The kind name of the tool the user chose last; empty for none.
    void setLastTool(const QString& kindName);
    QString lastToolName() const;
    void setRememberLastTool(bool on) { rememberLastTool_ = on; }

    // ---- for the overlays (logical coordinates of the screen's window) ----
    Q_INVOKABLE void mouseMoved(int screen, double x, double y);
    Q_INVOKABLE void mousePressed(int screen, double x, double y, int button);
    Q_INVOKABLE void mouseReleased(int screen, double x, double y, int button);
    Q_INVOKABLE void mouseDoubleClicked(int screen, double x, double y);
    Q_INVOKABLE void mouseLeft(int screen);
    Q_INVOKABLE void wheeled(int screen, double x, double y, int angleDeltaY);
    Q_INVOKABLE bool keyPressed(int key, int modifiers, bool autoRepeat = false);
    Q_INVOKABLE void keyReleased(int key);
    Q_INVOKABLE void act(int action);
    // A code mark clicked: finishes as Qr with that code's text (capture_session_codes.cpp).
    Q_INVOKABLE void readCode(int index);
    // One map a code found in the resting selection: x, y, width, height, text, link.
    QVariantList codeMarks() const;
    // The text of the code mark that finished the capture; empty after taking it.
    QString takeReadCode() { return std::exchange(readCodeText_, QString()); }

    // ---- for the controller (pixels of a screen) ----
    void begin(const QList<CaptureScreen*>& screens, const HoverSources& sources);
    void end();
    // A rectangle (desktop pixels) offered ahead of the windows while the
    // pointer is inside it; begin drops it.
    void setExtraWindow(const QRect& rect);
    void pointerMoved(int screen, const QPoint& point, Qt::KeyboardModifiers modifiers = {});
    void pointerPressed(int screen, const QPoint& point, int button, Qt::KeyboardModifiers modifiers = {});
    void pointerReleased(int screen, const QPoint& point, int button, Qt::KeyboardModifiers modifiers = {});
    void pointerDoubleClicked(int screen, const QPoint& point);
    void wheelAt(int screen, const QPoint& point, int delta);
    bool selectRect(const QRect& global);
    void setQuickMode(int mode);
    void showNotice(const QString& text);
    void pinSelection();
    void markDelayed();
    // Brings back a kept selection with its annotations, as a draft or a previous shot.
    void restore(const HoverSources& sources, int screen, const QRect& rect,
        const std::optional<annot::Document>& document = std::nullopt);
    struct SelectionState {
        ScreenRect place;
        std::optional<annot::Document> document;
    };
    // The selection (or the abandoned annotations' place) with the document drawn on it.
    SelectionState selectionState() const;
    // Hovers again at the pointer, for answers that came in later.
    void refreshHover();

    void setCopyOnSelect(bool on);
    void setPinAfterCopy(bool on) { pinAfterCopy_ = on; }
    void setMagnifier(bool on) { magnifier_ = on; }
    bool magnifier() const { return magnifier_; }
    bool copyOnSelect() const { return copyOnSelect_; }
    void setGridLines(bool on);
    void setWindowsOnly(bool on);
    void setLineAvailable(bool on);
    // Save goes straight into the save folder, without the dialog.
    void setSaveDirect(bool on);
    bool saveDirect() const { return saveDirect_; }
    // Actions with nothing to hand the capture to: their toolbar buttons and
    // keys are absent (capture_session_actions.cpp).
    void setUnavailable(const QList<Action>& actions);
    Q_INVOKABLE bool available(int action) const { return !unavailable_.contains(Action(action)); }
    QStringList unavailableButtons() const;
    // The whole in-capture key table, QKeyCombination() for an unbound row:
    // the annotation model takes it for its key texts, the capture acts on its
    // first rows, and the hints follow.
    void setAnnotationKeys(const CaptureKeys::Keys& keys);
    // Five words: left double click, right, middle, back and forward buttons.
    void setMouseActions(const QStringList& words);
    void setColorFormat(ColorFormat format);
    ColorFormat colorFormat() const { return colorFormat_; }
    void setKeyHintsEnabled(bool on);
    bool keyHintsEnabled() const { return hintsEnabled_; }
    bool keyHintsShown() const { return hintsShown_; }
    const QStringList& keyHints() const { return hints_; }
    Q_INVOKABLE void keepKeyHints(bool on);
    void setHistoryAvailable(bool on);
    bool historyAvailable() const { return historyAvailable_; }
    void setOcrAvailable(bool on);
    bool ocrAvailable() const { return ocrAvailable_; }
    bool lineAvailable() const { return lineAvailable_; }
    // The stored toolbar layout text; split into its two rows.
    void setToolbarRows(const QString& layout);
    const QStringList& toolbarRows() const { return toolbarRows_; }
    void setHiddenButtons(const QStringList& ids);
    const QStringList& hiddenButtons() const { return hiddenButtons_; }
    bool toolHintSeen() const { return toolHintSeen_; }
    void setToolHintSeen(bool on);

    // ---- sizes, presets, corners and the history of selections ----
    bool sizeEditing() const { return sizeEditing_; }
    void setSizeEditing(bool on);
    bool ratioLocked() const { return !ratio_.isEmpty(); }
    QSize ratio() const { return ratio_; }
    QVariantList sizePresets() const;
    bool sizePresetsFull() const { return presets_.size() >= maxPresets; }
    const QList<captureplugin::SizePreset>& sizePresetList() const { return presets_; }
    void setSizePresets(const QList<captureplugin::SizePreset>& presets);
    Q_INVOKABLE void setSize(int width, int height, int lead = 1);
    Q_INVOKABLE void lockRatio(int width, int height);
    Q_INVOKABLE void applySizePreset(int index);
    Q_INVOKABLE void addSizePreset(int width, int height);
    Q_INVOKABLE void removeSizePreset(int index);
    Q_INVOKABLE void setCornerRadius(int pixels);
    Q_INVOKABLE void stepCornerRadius();
    int selectionHistoryCount() const { return int(history_.size()); }
    int recalledSelection() const { return recalled_; }
    void recallSelection(bool backwards);

    // ---- for finishing ----
    CaptureScreen* screenOf(int index) const;
    int homeScreenOf(const ScreenRect& place) const;
    QRect toGlobal(int screen, const QRect& rect) const;
    const QImage& desktopPicture();
    QImage pictureOf(int screen);
    static bool deliversPicture(int action);
    void rememberSelection(const QRect& global);
    const QList<QRect>& selectionHistory() const { return history_; }
    QRect hoverRect() const;
    ScreenRect clickTarget() const;
    QRect desktopRect() const { return spanning_.nativeRect(); }

signals:
    void finished(qx::capture::CaptureSession::Action action, int screen, const QRect& rect);
    void selectionChanged();
    void activeChanged();
    void toolbarHiddenChanged();
    void ocrOnlyChanged();
    void quickModeChanged();
    void windowsOnlyChanged(bool on);
    void gridLinesChanged();
    void saveDirectChanged();
    void unavailableChanged();
    void colorCopied(const QString& color);
    void colorFormatChanged(qx::capture::ColorFormat format);
    void cursorMoveRequested(const QPoint& global);
    void historyStep(int step);
    void keyHintsKept(bool on);
    void keyHintsChanged();
    void ocrAvailableChanged();
    void lineAvailableChanged();
    void toolbarRowsChanged();
    void hiddenButtonsChanged();
    void toolHintSeenChanged();
    void cornerRadiusChanged();
    void sizeEditingChanged();
    void ratioChanged();
    void sizePresetsChanged();
    void sizePresetsEdited();
    void selectionHistoryChanged();
    void codeMarksChanged();

private:
    static constexpr int crossCursor = 2; // Qt::CrossCursor
    static constexpr int maxPresets = 12;

    bool toPixels(int screen, double x, double y, QPoint* point) const;
    QRect screenBounds(int screen) const;
    QPoint clampInto(int screen, const QPoint& point) const;
    ScreenRect assign(const QRect& global) const;
    int dragThreshold(int screen) const;
    void updateHover(int screen, const QPoint& point);
    void stepHover(int steps);
    void dragTo(int screen, const QPoint& point, Qt::KeyboardModifiers modifiers);
    void adjustTo(int screen, const QPoint& point, Qt::KeyboardModifiers modifiers);
    void extendTo(int screen, const QPoint& point);
    void back(bool fromKey);
    void finish(Action action);
    void quickFinish();
    void runMouseAction(int action);
    void setSelection(const ScreenRect& place);
    void toggleWindowsOnly();
    void nudgePointer(int dx, int dy);
    void nudgeSelection(int dx, int dy, bool resize);
    void colorPick();
    void pointerAt(int screen, const QPoint& point);
    bool magnifierWanted(const QPoint& point) const;
    void updateScreens();
    void handOff();
    // The code marks follow a resting selection on a plain capture.
    void updateCodeMarks(bool resting);
    void dropAnnotations();
    QPoint annotationPoint(int screen, const QPoint& point) const;
    bool onAnnotationScreen(int screen) const;
    void clearNotices();
    bool gestureUnderWay() const;
    bool typing() const;
    void unlockRatio();
    void applySize(const QSize& size);
    // The key combination of a capture row; -1 when the row is unbound.
    int rowKey(int row) const;
    // ---- key hints ----
    QStringList keyHintRows() const;
    void refreshKeyHints();
    void restartHintWait();
    void hintsSeenByPress();
    void toggleKeyHints();

    QList<CaptureScreen*> screens_;
    AnnotationModel annotation_;
    int annotationScreen_ = -1;
    annot::ToolStyles keptStyles_ = annot::defaultToolStyles();
    bool stylesChanged_ = false;
    bool rememberLastTool_ = false;
    int lastTool_ = -1;
    int toolToPutOn_ = -1;
    bool autoTool_ = false;
    bool settingModel_ = false; // tool changes now are the session's, not the user's
    ScreenRect abandoned_;
    CaptureScreen spanning_{CaptureScreen::spanning};
    QImage desktop_;
    HoverSources sources_;
    QRect extraWindow_;
    bool active_ = false;
    bool copyOnSelect_ = false;
    bool pinAfterCopy_ = false;
    bool magnifier_ = true;
    bool gridLines_ = false;
    bool windowsOnly_ = false;
    bool lineAvailable_ = false;
    bool saveDirect_ = false;
    QList<Action> unavailable_;
    bool toolbarHidden_ = false;
    bool delayed_ = false;
    int quickMode_ = 0;
    CapturePhase phase_ = CapturePhase::Hover;
    ScreenRect selection_;
    ScreenRect pressSelection_;
    int pressScreen_ = -1;
    QPoint pressPoint_;
    SelectionHandle adjustHandle_ = SelectionHandle::None;
    ScreenRect adjustStart_;
    bool adjustMoved_ = false;
    int pendingButton_ = 0;
    int pendingAction_ = 0;
    int pendingScreen_ = -1;
    QPoint pendingPoint_;
    int hoverScreen_ = -1;
    QPoint hoverPoint_;
    bool pointerLeft_ = false;
    bool shiftAlone_ = false;
    int lastDragScreen_ = -1;
    QPoint lastDragPoint_;
    int candidatesScreen_ = -1;
    QList<QRect> candidates_;
    int candidateIndex_ = 0;
    bool wholeDesktop_ = false;
    bool tabNotice_ = false;
    bool justExtended_ = false;
    std::array<int, 5> mouseActions_{1, 6, 0, 0, 0};
    ColorFormat colorFormat_ = ColorFormat::Hex;
    QList<QRect> history_;
    int recalled_ = -1;
    bool sizeEditing_ = false;
    QSize ratio_;
    QList<captureplugin::SizePreset> presets_;
    int cornerRadius_ = 0;
    bool ocrAvailable_ = false;
    bool historyAvailable_ = false;
    QStringList toolbarRows_;
    QStringList hiddenButtons_;
    bool toolHintSeen_ = false;
    // Key hints: when they show and which rows they list.
    bool hintsEnabled_ = true;
    bool hintsArmed_ = false;
    int hintState_ = 0; // 0 none, 1 without a selection, 2 with one
    qint64 hintWaitStart_ = 0;
    bool hintsByTimer_ = false;
    bool hintSeen1_ = false;
    bool hintSeen2_ = false;
    int hintsForced_ = 0; // 0 no, 1 shown, 2 hidden
    bool hintsShown_ = false;
    QStringList hints_;
    QTimer hintTimer_;
    QElapsedTimer clock_;
    qint64 lastReleaseAt_ = -1; // clock_ time
    QTimer noticeTimer_;
    CodeMarks codeMarks_;
    QString readCodeText_;
};

} // namespace qx::capture
