/*
 * Exposes one screen's capture state to QML as read-only properties. The properties are grouped
 * under a few notify signals, so a pointer move does not make bindings on the picture or the
 * geometry run again. Writing goes through the plain setters, which QML cannot call, while the
 * three placement methods can be called from QML. Callers must keep the units apart, because
 * desktop pixels, pixels counted from the screen's corner and logical units all pass through this
 * interface.
 */
#pragma once

// One monitor inside a capture: its grabbed picture, its place on the
// desktop, the scale from its pixels to the overlay's logical units, and
// what the overlay on it draws. The session sets the state; QML binds to it.

#include "capture/util/capture_util.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

namespace qx::capture {

// native_ and workArea_ are kept in desktop pixels. The cursor, hover and selection count pixels
// from this screen's top left corner, and the placement methods return logical units.
class CaptureScreen : public QObject {
    Q_OBJECT
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(QImage image READ image NOTIFY imageChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(QSize pixels READ pixels NOTIFY geometryChanged)
    Q_PROPERTY(double scaleX READ scaleX NOTIFY geometryChanged)
    Q_PROPERTY(double scaleY READ scaleY NOTIFY geometryChanged)
    Q_PROPERTY(double dpr READ dpr NOTIFY geometryChanged)
    Q_PROPERTY(QPoint origin READ origin NOTIFY geometryChanged)
    Q_PROPERTY(QRect workArea READ workArea NOTIFY geometryChanged)
    Q_PROPERTY(QRect hover READ hover NOTIFY changed)
    Q_PROPERTY(QRect selection READ selection NOTIFY changed)
    Q_PROPERTY(bool home READ home NOTIFY changed)
    Q_PROPERTY(QRect annotationArea READ annotationArea NOTIFY changed)
    Q_PROPERTY(bool dimmed READ dimmed NOTIFY changed)
    Q_PROPERTY(bool adjusting READ adjusting NOTIFY changed)
    Q_PROPERTY(bool magnifierShown READ magnifierShown NOTIFY changed)
    Q_PROPERTY(bool cursorHere READ cursorHere NOTIFY cursorChanged)
    Q_PROPERTY(QPoint cursor READ cursor NOTIFY cursorChanged)
    Q_PROPERTY(QImage loupe READ loupe NOTIFY cursorChanged)
    Q_PROPERTY(QString color READ color NOTIFY cursorChanged)
    Q_PROPERTY(QString colorText READ colorText NOTIFY cursorChanged)
    Q_PROPERTY(int cursorShape READ cursorShape NOTIFY cursorChanged)
    Q_PROPERTY(double brushSize READ brushSize NOTIFY cursorChanged)
    Q_PROPERTY(QColor brushColor READ brushColor NOTIFY cursorChanged)
    Q_PROPERTY(QString flash READ flash NOTIFY flashChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    // Index of the screen that stands for the whole desktop.
    static constexpr int spanning = 1000;

    // Handed over as one value, so that setView() can compare it whole and emit changed() once,
    // however many fields differ.
    struct View {
        // Relative to this screen, but not clipped to it: a hover over the whole desktop can start
        // at negative coordinates.
        QRect hover;
        QRect selection;
        bool dimmed = false;
        bool adjusting = false;
        bool magnifierShown = false;
        bool home = false;
        // Null stands for this screen's own area, which annotationArea() fills in on reading.
        QRect annotationArea;
        // The defaulted comparison takes in new fields by itself, so setView() will notice them
        // too.
        bool operator==(const View&) const = default;
    };

    explicit CaptureScreen(int index, QObject* parent = nullptr);

    int index() const { return index_; }
    const QImage& image() const { return image_; }
    bool hasImage() const { return !image_.isNull(); }
    QSize pixels() const { return native_.size(); }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    double dpr() const { return dpr_; }
    // Subtract this from a desktop position to get one on this screen. It can be negative for a
    // monitor left of or above the main one.
    QPoint origin() const { return native_.topLeft(); }
    QRect nativeRect() const { return native_; }
    QRect workArea() const;
    QRect hover() const { return view_.hover; }
    QRect selection() const { return view_.selection; }
    bool home() const { return view_.home; }
    QRect annotationArea() const;
    bool dimmed() const { return view_.dimmed; }
    bool adjusting() const { return view_.adjusting; }
    bool magnifierShown() const { return view_.magnifierShown; }
    bool cursorHere() const { return cursorHere_; }
    QPoint cursor() const { return cursor_; }
    // Gives a null image when the pointer is elsewhere or there is no picture.
    QImage loupe() const;
    QString color() const { return color_; }
    QString colorText() const { return colorText_; }
    int cursorShape() const { return cursorShape_; }
    double brushSize() const { return brushSize_; }
    // fromRgba() keeps the alpha of the stored value, which the QColor constructor taking a QRgb
    // would drop.
    QColor brushColor() const { return QColor::fromRgba(brushColor_); }
    QString flash() const { return flash_; }
    QString notice() const { return notice_; }
    const View& view() const { return view_; }

    // Where the toolbar, size box and magnifier of the given logical size go.
    Q_INVOKABLE QPointF placeToolbar(const QRect& selection, double width, double height) const;
    // Mixed units: selection is in screen pixels, while the size and avoid are logical. An empty
    // avoid leaves nothing to keep clear of.
    Q_INVOKABLE QPointF placeSizeLabel(
        const QRect& selection, double width, double height, const QRectF& avoid = QRectF()) const;
    Q_INVOKABLE QPointF placeMagnifier(const QPoint& cursor, double width, double height) const;

    // nativeRect in desktop pixels; logicalSize is the overlay window's size.
    void place(const QRect& nativeRect, double dpr, const QSize& logicalSize);
    // Takes desktop pixels, while workArea() hands back a rectangle relative to this screen.
    void setWorkArea(const QRect& global);
    void setImage(const QImage& image);
    void setView(const View& view);
    // point is in this screen's pixels. With here false the last sampled colour is kept;
    // clearColor() removes it.
    void setPointer(bool here, const QPoint& point, int shape, double brushSize, QRgb brushColor);
    void setFlash(const QString& text);
    void setNotice(const QString& text);
    void setColorFormat(ColorFormat format);
    void clearColor();

signals:
    void imageChanged();
    void geometryChanged();
    void changed();
    void cursorChanged();
    void flashChanged();
    void noticeChanged();

private:
    QSize pixelSize(double width, double height) const;
    QPointF toLogical(const QPoint& pixels) const;
    void sampleColor();

    const int index_;
    QImage image_;
    QRect native_;
    QRect workArea_;
    double dpr_ = 1.0;
    // Logical units per pixel, so pixels are multiplied by it: at 0.5, pixel 300 lies at 150.
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    View view_;
    bool cursorHere_ = false;
    // (-1, -1) lies outside any picture, so nothing can be sampled before a real position arrives.
    QPoint cursor_{-1, -1};
    int cursorShape_ = 2;
    double brushSize_ = 0;
    QRgb brushColor_ = 0;
    // Meaningful only while color_ is not empty, since clearColor() leaves the old value here.
    QRgb colorValue_ = 0;
    ColorFormat format_ = ColorFormat::Hex;
    QString color_;
    QString colorText_;
    // Mutable because loupe() is a const property reader that still has to store its result.
    mutable QImage loupeCache_;
    mutable QPoint loupeAt_{-1, -1};
    mutable qint64 loupeKey_ = 0;
    QString flash_;
    QString notice_;
};

} // namespace qx::capture
