/*
 * Decodes a picture file to the peek's size on a detached worker, bakes a shadow margin around it
 * and fades it in on the GUI thread. show() records the id and the frame, the worker posts its
 * image back through the application object, and present() puts it in a window made on first use.
 * A generation counter, raised by each hide(), ties a result to the request that asked for it, so
 * a late image is dropped.
 */
#include "capture/pins/line_peek.h"

#include "capture/settings/clipboard_pictures.h"
#include "capture/settings/outside_file.h"
#include "qx/platform/surface.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <thread>

namespace qx::captureplugin {

namespace psf = platform::surface;

namespace {

// The picture at the peek's size, averaged down as its rows are read: a
// large picture is never held whole, so the worker's heap grows by the
// peek's size, not the picture's, and keeps no more than that afterwards.
QImage decodeFramed(const QString& path, QSize size, double s)
{
    // Runs on a detached thread, where an escaping exception would end the program; the null image
    // returned instead makes present() hide the peek.
    try {
        const std::optional<QByteArray> bytes = readOutsideFile(path, clipboard::maxBlockBytes);
        if (!bytes || bytes->isEmpty())
            return {};
        allowLargePictureAllocations();
        QBuffer buffer;
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (reader.size() != size)
            reader.setScaledSize(size);
        QImage picture = readCheckedPicture(reader, clipboard::maxKeptPicturePixels);
        if (picture.isNull())
            return {};
        // present() turns down an image whose size differs from the frame, so a reader that did
        // not scale exactly is corrected here.
        if (picture.size() != size)
            picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.convertTo(QImage::Format_ARGB32_Premultiplied);
        return LineZoom::frameImage(picture, s);
    } catch (...) {
        return {};
    }
}

} // namespace

LineZoom::LineZoom(QObject* parent)
    : QObject(parent)
{
    fadeTimer_.setTimerType(Qt::PreciseTimer);
    fadeTimer_.setInterval(8);
    connect(&fadeTimer_, &QTimer::timeout, this, &LineZoom::fadeStep);
}

LineZoom::~LineZoom() = default;

QRect LineZoom::frameRect(const QRect& peek, double s)
{
    const int a = int(std::lround(18 * s));
    return peek.adjusted(-a, -a, a, a);
}

// Builds the shadow from nested rounded outlines, drawn from the outermost inwards and darkening
// with the square of their closeness. At s = 1 the margin is 18, and the outline at n = 9 has f =
// 0.5 and alpha 14, against 56 at n = 0.
QImage LineZoom::frameImage(const QImage& picture, double s)
{
    const int a = int(std::lround(18 * s));
    const int b = int(std::lround(4 * s));
    QImage framed(picture.size() + QSize(2 * a, 2 * a), QImage::Format_ARGB32_Premultiplied);
    framed.fill(Qt::transparent);
    QPainter painter(&framed);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRectF place(a, a + b, picture.width(), picture.height());
    for (int n = a - 1; n >= 0; --n) {
        const double f = 1.0 - double(n) / a;
        painter.setPen(QPen(QColor(0, 0, 0, int(std::lround(56 * f * f))), 1.5));
        painter.drawRoundedRect(place.adjusted(-n, -n, n, n), n, n);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Source mode replaces the shadow beneath the picture, which would otherwise show through its
    // transparent pixels.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(a, a), picture);
    return framed;
}

void LineZoom::show(std::uint64_t id, const QString& path, const QRect& peek, double s)
{
    if (id == 0 || peek.isEmpty()) {
        hide();
        return;
    }
    if (id == id_ && frameRect(peek, s) == frame_)
        return;
    // Has to come first: hide() clears id_ and frame_ and raises generation_, whose new value the
    // worker then captures.
    hide();
    id_ = id;
    frame_ = frameRect(peek, s);
    std::thread([self = QPointer<LineZoom>(this), generation = generation_, path, size = peek.size(), s] {
        QImage image = decodeFramed(path, size, s);
        QMetaObject::invokeMethod(qApp, [self, generation, image = std::move(image)] {
            // Tested on the GUI thread, where the object cannot be destroyed between the test and
            // the call.
            if (self && self->generation_ == generation && self->id_ != 0)
                self->present(image);
        });
    }).detach();
}

void LineZoom::present(const QImage& image)
{
    if (image.isNull() || image.size() != frame_.size()) {
        hide();
        return;
    }
    if (!window_) {
        auto window = std::make_unique<psf::InteractiveSurface>(
            psf::InteractiveSurface::Options{"Quillet.ClotheslineZoom", tr("Quillet 截图晾衣绳"), true, false, true},
            psf::InteractiveSurface::Handlers{});
        if (!window->create()) {
            qWarning() << "Screen capture: no window for the clothesline's larger picture, error";
            hide();
            return;
        }
        window->setInputTransparent(true);
        window_ = std::move(window);
    }
    // Opacity drops to zero before the window is shown, or the picture would flash at full
    // strength ahead of the first fade step.
    window_->setOpacity(0);
    window_->setGeometry(frame_);
    window_->setPicture(image);
    window_->show(false);
    fadeClock_.start();
    fadeTimer_.start();
}

// Eases out cubically: at 55 of 110 ms, t is 0.5 and alpha is 0.875 * 255, rounded to 223.
void LineZoom::fadeStep()
{
    const double t = std::min(double(fadeClock_.elapsed()) / fadeMs, 1.0);
    const double alpha = std::clamp(std::round((1 - std::pow(1 - t, 3)) * 255), 0.0, 255.0);
    if (window_)
        window_->setOpacity(alpha / 255);
    if (t >= 1) {
        fadeTimer_.stop();
        // A window manager reads the input shape of a window it framed only
        // from the shape notices that follow: the empty one is sent again
        // now that the window is framed, or the frame would take the clicks.
        if (window_) {
            window_->setInputTransparent(false);
            window_->setInputTransparent(true);
        }
    }
}

void LineZoom::hide()
{
    ++generation_;
    fadeTimer_.stop();
    id_ = 0;
    frame_ = QRect();
    if (window_ && window_->isVisible()) {
        window_->hide();
        // The window is kept for the next picture, given one clear pixel in place of the large
        // image.
        QImage empty(1, 1, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        window_->setPicture(empty);
    }
}

bool LineZoom::isShown() const
{
    return window_ && window_->isVisible();
}

std::uint32_t LineZoom::nativeId() const
{
    return window_ ? window_->nativeId() : 0;
}

} // namespace qx::captureplugin
