#pragma once

// The badge of a delayed capture: a rounded rectangle in the accent colour
// near the top-right corner of the work area, with the seconds left and the
// caption, as wide as the caption needs; a click on it cancels. It never
// takes the focus.

#include <QColor>
#include <QImage>
#include <QRasterWindow>
#include <QRect>

#include <functional>

namespace qx::capture {

class CountdownWindow : public QRasterWindow {
public:
    // Hidden until the first setSeconds. An invalid colour gives RGB 15, 108,
    // 189; a radius of 0 or less gives square corners.
    CountdownWindow(const QRect& target, const QColor& color, double radius, std::function<void()> onCancel);

    // Shows the number (a negative one as 0); the same number again does nothing.
    void setSeconds(int seconds);
    int seconds() const { return seconds_; }

    // The badge as it is painted, in device pixels.
    QImage badge() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double scale() const;
    // The window's size: the caption's and the number's, on the steps a
    // window manager sizes it in.
    QSize logicalSize() const;

    std::function<void()> onCancel_;
    QColor color_;
    double radius_;
    QRect target_;
    int seconds_ = -1;
};

} // namespace qx::capture
