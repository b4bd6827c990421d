/*
 * Shows a small badge with the remaining seconds at the top right of a target rectangle and runs a
 * callback when it is clicked. It counts nothing itself: setSeconds has to be called with each new
 * number, and it sizes, places and shows the window and requests a repaint, for which paintEvent
 * draws the picture made by badge(). Measuring and drawing both work in device pixels through
 * scale(), so the caption fits the width worked out for it.
 */
#include "capture/screen/countdown_window.h"

#include "capture/uikit/window_frame.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qx::capture {

namespace {

constexpr int badgeWidth = 172; // the least; a longer caption widens it
constexpr int badgeHeight = 64;
constexpr int margin = 16;
constexpr int numberWidth = 64;
constexpr int captionEnd = 8; // room right of the caption's longest line

QString caption()
{
    return QCoreApplication::translate("qx::capture::CountdownWindow", "秒后截图\n点这里取消");
}

// The size is in device pixels, 21 at a scale of 1.5, so use it only where the painting is not
// scaled again.
QFont captionFont(double scale)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(int(std::lround(14 * scale)));
    return font;
}

} // namespace

CountdownWindow::CountdownWindow(
    const QRect& target, const QColor& color, double radius, std::function<void()> onCancel)
    : onCancel_(std::move(onCancel))
    , color_(color.isValid() ? color : QColor(15, 108, 189))
    , radius_(radius > 0 ? radius : 0)
    , target_(target)
{
    // The badge stays above other windows and does not take the keyboard focus from the one in
    // use.
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setTitle(QCoreApplication::translate("qx::capture::CountdownWindow", "Quillet 延时截图"));
    QSurfaceFormat format;
    // Without alpha the area outside the rounded corners could not be transparent.
    format.setAlphaBufferSize(8);
    setFormat(format);
    setCursor(Qt::PointingHandCursor);
}

double CountdownWindow::scale() const
{
    return std::max(1.0, devicePixelRatio());
}

QSize CountdownWindow::logicalSize() const
{
    const double s = scale();
    // The caption's longest line, ink and advance, in device pixels.
    const QFontMetricsF metrics(captionFont(s));
    double line = 0;
    for (const QString& text : caption().split(QLatin1Char('\n')))
        line = std::max({line, metrics.horizontalAdvance(text), metrics.boundingRect(text).right()});
    // At scale 1 a line of 90 needs 162, so the least width of 172 holds; a line of 120 widens the
    // badge to 192.
    const double width = std::max(badgeWidth * s, (numberWidth + captionEnd) * s + line);
    return QSize(qx::WindowFrame::sizeOnStep(width / s, s), qx::WindowFrame::sizeOnStep(badgeHeight, s));
}

void CountdownWindow::setSeconds(int seconds)
{
    if (seconds == seconds_)
        return;
    seconds_ = seconds;
    const double s = scale();
    const QSize size = logicalSize();
    const int w = int(std::lround(size.width() * s));
    // With a target whose right() is 1919, scale 1 and width 172, x becomes 1732; the badge ends
    // at 1903 and leaves 16 pixels free.
    const int m = int(std::lround(margin * s));
    // Desktop pixels to the window's logical ones.
    setGeometry(QRect(QPoint(int((target_.right() - m - w + 1) / s), int((target_.top() + m) / s)), size));
    // Shown only once the geometry is set, so it first appears in its place.
    if (!isVisible())
        show();
    update();
}

QImage CountdownWindow::badge() const
{
    const double s = scale();
    const QSize size = logicalSize();
    const int w = int(std::lround(size.width() * s));
    const int h = int(std::lround(size.height() * s));
    // The image keeps a pixel ratio of 1, which is why each length below is multiplied by s.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawRoundedRect(QRectF(0, 0, w, h), radius_ * s, radius_ * s);
    p.setPen(Qt::white);
    QFont number = QGuiApplication::font();
    number.setPixelSize(int(std::lround(34 * s)));
    number.setWeight(QFont::Bold);
    p.setFont(number);
    p.drawText(QRectF(0, 0, numberWidth * s, h), Qt::AlignCenter, QString::number(std::max(0, seconds_)));
    // The badge is as wide as the caption; unclipped, a line that did not fit would still show whole.
    p.setFont(captionFont(s));
    p.drawText(QRectF(numberWidth * s, 0, w - (numberWidth + captionEnd) * s, h),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, caption());
    return image;
}

void CountdownWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Replaces the window's pixels, alpha included, instead of blending the new number over the
    // old one.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The target is in logical units; the image already has the device size, so the text stays
    // sharp.
    p.drawImage(QRect(0, 0, width(), height()), badge());
}

void CountdownWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // Other buttons, or an empty callback, make the click do nothing.
    if (event->button() == Qt::LeftButton && onCancel_)
        onCancel_();
    event->accept();
}

} // namespace qx::capture
