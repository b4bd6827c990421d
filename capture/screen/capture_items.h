/*
 * Three QML items that give the capture overlay its pictures and its pointer. Two hold a QImage:
 * one reaches the screen through a scene graph node, the other through QPainter. The third holds
 * the pointer's settings beside the cursors drawn from them. Properties are set on the GUI thread
 * and announce themselves through their notify signals, while drawing happens in the scene graph's
 * own step.
 */
#pragma once

// The pixel items of the capture overlay: the captured picture at one picture
// pixel per screen pixel, the magnifier's enlarged pixels, and the pointer
// the capture draws itself.

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QQuickItem>
#include <QQuickPaintedItem>

namespace qx::capture {

class CaptureImage : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool resized READ resized WRITE setResized NOTIFY resizedChanged)

public:
    explicit CaptureImage(QQuickItem* parent = nullptr);
    ~CaptureImage() override;

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    bool resized() const { return resized_; }
    void setResized(bool on);

signals:
    void imageChanged();
    void resizedChanged();

protected:
    // Qt calls this while the scene graph synchronises, on the render thread when that is
    // threaded, with the GUI thread blocked. That pause is what lets it read the item's fields
    // without a lock, so they must not be read from the render thread at other times.
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    QImage image_;
    bool resized_ = false;
    bool dirty_ = false;
};

class CaptureLoupe : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)

public:
    explicit CaptureLoupe(QQuickItem* parent = nullptr);
    ~CaptureLoupe() override;

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    // Qt calls this for a repaint, which a new image gets only after update() is called.
    void paint(QPainter* painter) override;

signals:
    void imageChanged();

private:
    QImage image_;
};

class CapturePointer : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(int shape READ shape WRITE setShape NOTIFY shapeChanged)
    Q_PROPERTY(double dpr READ dpr WRITE setDpr NOTIFY dprChanged)
    Q_PROPERTY(int baseSize READ baseSize WRITE setBaseSize NOTIFY baseSizeChanged)
    Q_PROPERTY(double brushSize READ brushSize WRITE setBrushSize NOTIFY brushChanged)
    Q_PROPERTY(QColor brushColor READ brushColor WRITE setBrushColor NOTIFY brushChanged)

public:
    explicit CapturePointer(QQuickItem* parent = nullptr);
    ~CapturePointer() override;

    int shape() const { return shape_; }
    void setShape(int shape);
    double dpr() const { return dpr_; }
    void setDpr(double dpr);
    int baseSize() const { return baseSize_; }
    void setBaseSize(int size);
    double brushSize() const { return brushSize_; }
    void setBrushSize(double size);
    QColor brushColor() const { return brushColor_; }
    void setBrushColor(const QColor& color);

    // The drawn cursors, for a pointer of `baseSize` at `dpr`.
    static QCursor crossCursor(int baseSize, double dpr);
    static QCursor beamCursor(int baseSize, double dpr);
    static QCursor brushCursor(int baseSize, double dpr, double brushSize, const QColor& color);

signals:
    void shapeChanged();
    void dprChanged();
    void baseSizeChanged();
    // Serves both brushSize and brushColor, so a QML binding on either is evaluated again when one
    // of them changes.
    void brushChanged();

private:
    void rebuild();

    int shape_ = Qt::CrossCursor;
    double dpr_ = 1.0;
    int baseSize_ = 32;
    double brushSize_ = 0;
    QColor brushColor_;
    QCursor cross_;
    QCursor beam_;
    // What cross_ and beam_ were drawn for. Zero differs from the starting dpr_ of 1.0 and
    // baseSize_ of 32, so the empty cursors never look current.
    double drawnDpr_ = 0;
    int drawnBase_ = 0;
    QCursor brush_;
    // Starts at -1 because brushSize_ itself starts at 0, which would otherwise match before a
    // brush was drawn.
    double brushDrawnSize_ = -1;
    QRgb brushDrawnColor_ = 0;
    double brushDrawnDpr_ = 0;
    int brushDrawnBase_ = 0;
};

} // namespace qx::capture
