#pragma once

// One picture pinned on top of the desktop in a window of its own: zoom,
// opacity, turns, topmost, click-through, the frame with its shadow, and the
// mouse and keys that work on it. The pin manager makes every pin, fills its
// callbacks and deletes it.

#include "capture/contracts/pin_target.h"
#include "capture/contracts/redact_line.h"
#include "capture/pins/pin_pill.h"
#include "capture/pins/pin_text_pick.h"
#include "capture/settings/capture_keys.h"
#include "capture/stores/picture_alpha.h"

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qx::platform::surface {
class InteractiveSurface;
} // namespace qx::platform::surface

namespace qx::capture {

enum class PinInput { ButtonDown = 0, ButtonUp = 1, KeyOrWheel = 2 };

// A picture with alpha drawn over dark grey when its colours are light, else over white.
QImage flattenOnContrast(const QImage& picture);

// "close" 1, "collapse" 2, "none" 3, anything else (reset the zoom) 0.
int pinDoubleClickAction(const QString& text);

// Where an edge tab goes on the top edge of the work area: as near the wished centre as the other tabs allow.
QRect placeEdgeTabRect(int wishedCentre, QSize tab, const QRect& workArea, const std::vector<QRect>& others);

class PinWindow : public PinHandle {
public:
    struct Callbacks {
        std::function<void(PinWindow*)> closing;
        std::function<void(PinWindow*)> closed;
        std::function<void(PinWindow*, QPoint screen)> menu;
        std::function<void(PinWindow*)> copy;
        std::function<void(PinWindow*)> save;
        std::function<void(PinWindow*)> edit;
        std::function<void(PinWindow*)> readText;
        std::function<void(PinWindow*)> copyAllText;
        std::function<void(PinWindow*)> formula;
        std::function<void(PinWindow*)> hang;
        std::function<bool()> darkLook;
        std::function<QColor()> accentColor;
        std::function<QColor()> errorColor; // the fill of a hint that tells of a failure
        std::function<QColor()> frameColor;
        std::function<double()> pillRadius;
        std::function<void(const QString&)> copyText;
        std::function<void(const QString&)> copyWholeText;
        std::function<void(const QImage&, double scale, std::function<void(QList<RedactLine>)> done,
            std::shared_ptr<const std::atomic<bool>> cancel)>
            readLines;
        std::function<bool()> canReadLines;
        std::function<std::vector<QRect>(const PinWindow*)> edgeTabs;
        std::function<QPoint()> cursorPos;
        std::function<void(PinWindow*)> pictureReleased;
        std::function<void(PinWindow*, bool active, bool otherIsOurs)> activated;
        std::function<void(PinWindow*, PinInput)> input;
        std::function<void(PinWindow*)> keyCard;
        std::function<void(PinWindow*)> changed;
    };

    // The full picture written as PNG on a thread of its own while the pin is collapsed.
    struct EncodeJob {
        std::atomic<bool> cancelled{false};
        QByteArray png;
    };

    struct KeptLook {
        double zoom = 1.0;
        double fitZoom = 1.0;
        double opacity = 1.0;
        bool topmost = true;
    };

    static constexpr const char* className = "Quillet.Pin";
    static constexpr std::int64_t zoomPixelBudget = 24000000;

    PinWindow(const QImage& picture, QPoint position, Callbacks callbacks, std::optional<QPoint> anchor = {},
        bool framedWish = true, std::optional<KeptLook> kept = {});
    ~PinWindow();
    PinWindow(const PinWindow&) = delete;
    PinWindow& operator=(const PinWindow&) = delete;

    bool hasWindow() const { return surface_ != nullptr; }
    std::uint32_t nativeId() const;
    void close();
    // Gives the keyboard focus to the pin again, after a menu for instance.
    void takeFocus();

    // The full picture, decoded from its PNG bytes while a collapsed pin has let it go.
    QImage picture() const;
    QImage flatPicture() const { return flattenOnContrast(picture()); }
    // What the window shows: the tile or tab while collapsed.
    const QImage& shownPicture() const { return form_ != 0 ? collapsedPicture_ : picture_; }
    bool holdsFullPicture() const { return !picture_.isNull(); }
    QSize pictureSize() const { return pictureSize_; }
    QRect pictureRect() const;
    QRect windowRect() const;
    int dpi() const { return dpi_; }

    void setShown(bool shown);
    void setAllHidden(bool hidden);
    void setGroupHidden(bool hidden);
    bool isGroupHidden() const { return groupHidden_; }
    bool isVisible() const { return hasWindow() && shown_ && !allHidden_ && !groupHidden_; }

    void setTopmost(bool topmost);
    bool isTopmost() const { return topmost_; }
    void setClickThrough(bool clickThrough);
    bool isClickThrough() const { return clickThrough_; }
    bool isReachable() const { return !clickThrough_ || ctrlReach_; }
    // Called by the Ctrl watcher; true when the pin changed between passing input and taking it.
    bool updateCtrlReach(bool ctrlDown, QPoint cursor, bool busy);
    void setFramed(bool framed);
    bool isFramed() const { return framed_; }

    // A failure shows in the kit's error colour instead of the accent.
    void showHint(const QString& text, bool sticky = false, int durationMs = 1800, bool failure = false);
    QString hintText() const { return hintAlpha() > 0 ? hintText_ : QString(); }
    // Status kinds: 1 text read, 2 reading, 3 pick mode, 4 copy key, 5 copied selection, 6 copied all, 7 no text.
    void setStatus(int kind);
    // The status line while it shows, else empty.
    QString statusText() const;
    void showCopiedAll();
    void refreshLook();

    double zoom() const { return zoom_; }
    double fitZoom() const { return fitZoom_; }
    double minimumZoom() const;
    double maximumZoom() const;
    void setZoom(double zoom, QPoint anchor);
    double opacity() const { return opacity_; }
    void stepOpacityBy(int steps);
    void rotate(bool clockwise);
    void flip(bool horizontal);

    bool setTranslated(const QImage& picture, const QString& text, int revision);
    void toggleTranslated();
    bool hasTranslation() const { return !otherPicture_.isNull(); }
    bool translationShown() const { return translationShown_; }
    // The picture that is not the translation.
    QImage untranslatedPicture() const { return translationShown_ ? otherPicture_ : picture(); }
    QString translatedText() const { return translatedText_; }
    // The translation, shown or not; null without one.
    QImage translatedPicture() const { return translationShown_ ? picture() : otherPicture_; }
    // The full picture as PNG while a collapsed pin has let the picture go, else empty.
    const QByteArray& pngBytes() const { return png_; }
    void replacePicture(const QImage& picture, const QByteArray& project);

    int revision() const { return revision_; }
    int form() const { return form_; }
    void collapse(int form);
    void expand();
    QPoint keptPosition() const;
    std::optional<QRect> edgeTabRect() const;
    void placeEdgeTab(QPoint point);
    bool isDragging() const { return dragging_; }

    bool screenshot() const { return screenshot_; }
    void setScreenshot(bool screenshot) { screenshot_ = screenshot; }
    QByteArray project() const { return project_; }
    void setProject(const QByteArray& project) { project_ = project; }
    QString text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    QString source() const { return source_; }
    void setSource(const QString& source) { source_ = source; }
    QString group() const { return group_; }
    void setGroup(const QString& group) { group_ = group; }
    const void* recentKey() const { return recentKey_; }
    void setRecentKey(const void* key) { recentKey_ = key; }
    void setDoubleClickAction(int action) { doubleClickAction_ = action; }
    void setKeys(const CaptureKeys::Keys& keys) { keys_ = keys; }

    // Recognised lines of the shown picture from outside; showHint tells that they may be selected at once.
    void setLines(const QList<RedactLine>& lines, bool showHint);
    const QList<RedactLine>& lines() const { return lines_; }
    void setTextAuto(bool on);
    bool textAuto() const { return textAuto_; }
    // 0 none, 1 reading, 2 read.
    int scanState() const { return scanState_; }
    bool isPickMode() const { return pickMode_; }
    void enterTextPick();
    void exitTextPick();
    bool copyWholeText();
    bool copySelectedText();
    bool hasSelection() const { return !selection_.isEmpty(); }
    const textpick::Selection& selection() const { return selection_; }
    QString selectedText() const { return textpick::textOf(selection_); }
    void selectAll();
    void clearSelection();
    // The picture point under a desktop point.
    QPointF toPicture(QPoint screen) const;

    // The hint and status pills: slot 0 and slot 1.
    const PinPill& pill(int slot) const { return slot == 0 ? hintPill_ : statusPill_; }

private:
    double scale() const { return dpi_ / 96.0; }
    void computeFrame();
    void redraw();
    void redrawFrame();
    void paintFrame(QImage& surface) const;
    void present();
    void applyVisibility();
    void applyInputShape();
    void moveTo(QPoint position);
    void notifyChanged();
    int minimumAlpha() const;
    QRect closeButtonRect() const;
    QRect menuButtonRect() const;
    int gripCorner(QPoint point) const;
    void resizeTo(QPoint cursor);
    void updateCursor(QPoint cursor);
    void endDrag();
    int hintAlpha() const;
    int statusAlpha() const;
    void clearReadStatus();
    int statusHoldMs() const;
    static int fadedAlpha(qint64 elapsed, int holdMs);
    void stepZoomBy(int steps, QPoint anchor);
    void onNativeGone();

    bool scanAllowed() const;
    void startReadLines(bool automatic);
    void onLinesRead(const QList<RedactLine>& lines);
    void takeLines(bool hintWhenAutomatic);
    void autoScan();
    void cancelScan();
    void endPickAndSelection();
    void dropTextState();
    void dropTranslation();
    bool directSelectionPossible() const;
    void startPickDrag(QPoint cursor);
    void startDirectDrag(QPoint cursor);
    void textDragStep(QPoint cursor);
    void endTextDrag();
    void selectLineAt(QPoint cursor);
    void paintSelection(QImage& surface) const;
    void refreshCursor();

    void layoutPills();
    void tickPills();
    PinPill::Look pillLook(bool failure = false) const;
    void startEncode();
    void onEncoded(const std::shared_ptr<EncodeJob>& job);
    QRect workAreaOfPin() const;

    void onPress(QPoint point, Qt::MouseButton button);
    void onRelease(QPoint point, Qt::MouseButton button);
    void onDoubleClick(QPoint point);
    void onMove(QPoint point);
    void onWheel(int delta, QPoint point, Qt::KeyboardModifiers modifiers);
    void onKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    void onLeave();
    bool runAction(KeyAction action);

    std::unique_ptr<qx::platform::surface::InteractiveSurface> surface_;
    Callbacks callbacks_;
    QImage picture_;
    QImage scaledCache_;
    QSize pictureSize_;
    QPoint position_;
    double zoom_ = 1.0;
    double fitZoom_ = 1.0;
    double opacity_ = 1.0;
    int dpi_ = 96;
    int borderWidth_ = 0;
    int shadowMargin_ = 0;
    bool framed_ = false;
    bool frameWhenOpaque_ = false;
    bool topmost_ = true;
    bool clickThrough_ = false;
    bool ctrlReach_ = false;
    bool screenshot_ = true;
    QString text_;
    QString source_;
    QString group_;
    const void* recentKey_ = nullptr;
    bool shown_ = true;
    bool allHidden_ = false;
    bool groupHidden_ = false;
    QByteArray project_;
    int revision_ = 0;
    bool dragging_ = false;
    QPoint dragOffset_;
    int wheelRemainder_ = 0;
    QString hintText_;
    bool hintSticky_ = false;
    bool hintFailure_ = false;
    qint64 hintStart_ = 0;
    int statusKind_ = 0;
    qint64 statusStart_ = 0;
    int hintDuration_ = 0;
    QElapsedTimer clock_;
    int corner_ = 0;
    bool tracking_ = false;
    bool closeHover_ = false;
    bool closePressed_ = false;
    bool menuHover_ = false;
    bool menuPressed_ = false;
    int resizeCorner_ = 0;
    QRect resizeStart_;
    int form_ = 0;
    int doubleClickAction_ = 0;
    CaptureKeys::Keys keys_;
    QPoint pressPoint_;
    bool moved_ = false;
    bool textAuto_ = false;
    QList<RedactLine> lines_;
    bool pickMode_ = false;
    bool scanAutomatic_ = false;
    bool copyAllWhenRead_ = false;
    int scanState_ = 0;
    textpick::Selection selection_;
    bool selecting_ = false;
    bool directDrag_ = false;
    bool selectionMoved_ = false;
    QPoint anchor_;
    QRect dragRect_;
    std::shared_ptr<std::atomic<bool>> scanCancel_;

    QImage otherPicture_;
    QList<RedactLine> otherLines_;
    int otherScanState_ = 0;
    QString translatedText_;
    bool translationShown_ = false;

    QImage collapsedPicture_;
    QByteArray png_;
    QPoint savedPosition_;
    QPoint tabPosition_;
    double savedZoom_ = 1.0;
    bool justExpanded_ = false;
    bool collapsedByDoubleClick_ = false;
    std::shared_ptr<EncodeJob> encodeJob_;

    PinPill hintPill_;
    PinPill statusPill_;
    QTimer pillTimer_;
    std::shared_ptr<bool> alive_;
};

} // namespace qx::capture
