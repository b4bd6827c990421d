// A pin's collapsed forms: a small tile or a tab on the top edge of its
// screen. A collapsed pin writes its full picture as PNG on a thread of its
// own and lets the picture go once that is done.

#include "capture/pins/pin_window.h"

#include "capture/pins/pin_window_drawing.h"

#include "capture/util/capture_geometry.h"
#include "qx/platform/screen.h"
#include "qx/platform/surface.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <thread>

namespace qx::capture {

namespace {

namespace ps = qx::platform::screen;

constexpr int tabGap = 4;

// Odd rows start one cell in, which staggers the grey squares. The cell must be positive or the
// loops never end; collapse() passes at least 2.
QImage overCheckerboard(const QImage& picture, int cell)
{
    QImage board(picture.size(), QImage::Format_RGB32);
    board.fill(Qt::white);
    QPainter painter(&board);
    for (int y = 0, row = 0; y < board.height(); y += cell, ++row)
        for (int x = (row % 2) * cell; x < board.width(); x += 2 * cell)
            painter.fillRect(QRect(x, y, cell, cell), QColor(208, 208, 208));
    painter.drawImage(0, 0, picture);
    return board;
}

} // namespace

// Starts at the wished spot and tries rightwards first, then the places left of it. When both are
// full the tab stays at the wished spot and overlaps another.
QRect placeEdgeTabRect(int wishedCentre, QSize tab, const QRect& area, const std::vector<QRect>& others)
{
    const int low = area.left();
    const int high = std::max(low, area.left() + area.width() - tab.width() + 1);
    const int x0 = std::clamp(wishedCentre - tab.width() / 2, low, high);
    const auto freeFrom = [&](int x, int limit) -> std::optional<int> {
        while (x <= limit) {
            const QRect candidate(x, area.top(), tab.width(), tab.height());
            int next = x;
            for (const QRect& other : others) {
                const QRect occupied(other.left() - tabGap, other.top(), other.width() + 2 * tabGap, other.height());
                // The first x past the gap: a tab at 900 that is 112 wide sends the candidate to
                // 1016. This always lies right of x, so the search ends.
                if (candidate.intersects(occupied))
                    next = std::max(next, other.left() + other.width() - 1 + tabGap + 1);
            }
            if (next == x)
                return x;
            x = next;
        }
        return std::nullopt;
    };
    int x = x0;
    if (const std::optional<int> right = freeFrom(x0, high))
        x = *right;
    else if (const std::optional<int> left = freeFrom(low, x0 - 1); left && *left < x0)
        x = *left;
    return QRect(x, area.top(), tab.width(), tab.height());
}

QRect PinWindow::workAreaOfPin() const
{
    const std::vector<ps::Monitor> monitors = ps::monitors();
    const QPoint centre = pictureRect().center();
    const int index = ps::monitorAt(monitors, centre.x(), centre.y(), ps::Fallback::Nearest);
    if (index < 0)
        return QRect(0, 0, 1920, 1080);
    const ps::Rect& r = monitors[std::size_t(index)].workArea;
    return QRect(r.x, r.y, r.width, r.height);
}

QImage PinWindow::picture() const
{
    if (!picture_.isNull() || png_.isEmpty())
        return picture_;
    return QImage::fromData(png_, "PNG");
}

// A tile's drag carries over to the full pin: saved at (-40,100), tile placed at (0,100) and
// dragged to (50,130) gives (10,130). Moving a tab changes nothing here.
QPoint PinWindow::keptPosition() const
{
    switch (form_) {
    case 1:
        return savedPosition_ + (position_ - tabPosition_);
    case 2:
        return savedPosition_;
    default:
        return position_;
    }
}

std::optional<QRect> PinWindow::edgeTabRect() const
{
    if (form_ != 2)
        return std::nullopt;
    return QRect(position_, collapsedPicture_.size());
}

void PinWindow::placeEdgeTab(QPoint point)
{
    if (form_ != 2)
        return;
    const QSize tab = collapsedPicture_.size();
    const std::vector<QRect> others = callbacks_.edgeTabs ? callbacks_.edgeTabs(this) : std::vector<QRect>();
    const std::vector<ps::Monitor> monitors = ps::monitors();
    const int index = ps::monitorAt(monitors, point.x(), point.y(), ps::Fallback::Nearest);
    QRect area(0, 0, 1920, 1080);
    if (index >= 0) {
        const ps::Rect& r = monitors[std::size_t(index)].workArea;
        area = QRect(r.x, r.y, r.width, r.height);
    }
    // The point is the tab's wished left edge, while placeEdgeTabRect takes a centre, hence the
    // half width. The point's y only helps to choose the screen.
    moveTo(placeEdgeTabRect(point.x() + tab.width() / 2, tab, area, others).topLeft());
}

void PinWindow::collapse(int form)
{
    if (!surface_ || (form != 1 && form != 2) || form_ != 0 || picture_.isNull())
        return;
    // A reading still under way is dropped, along with the wishes that hung on its result.
    if (scanState_ == 1) {
        cancelScan();
        scanAutomatic_ = copyAllWhenRead_ = false;
    }
    endPickAndSelection();
    const double s = scale();
    const int cell = std::max(2, roundAway(4 * s));
    const QRect area = workAreaOfPin();
    QImage small;
    QRect placed;
    if (form == 1) {
        const int box = roundAway(96 * s);
        // The 1.0 keeps small pictures from growing. At 96 dpi an 800x400 picture gets factor 0.12
        // and becomes 96x48; a very thin one keeps at least one pixel.
        const double factor = std::min({1.0, double(box) / pictureSize_.width(), double(box) / pictureSize_.height()});
        const QSize size(std::max(1, roundAway(pictureSize_.width() * factor)),
            std::max(1, roundAway(pictureSize_.height() * factor)));
        small = picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        placed = fitRect(QRect(pictureRect().topLeft(), size), area);
    } else {
        const QSize tab(roundAway(112 * s), roundAway(28 * s));
        // The picture fills the tab and the overhang is cut evenly: 800x400 at 96 dpi becomes
        // 112x56, then loses 14 rows above and below.
        const QImage covered = picture_.scaled(tab, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        small = covered.copy(
            (covered.width() - tab.width()) / 2, (covered.height() - tab.height()) / 2, tab.width(), tab.height());
        const std::vector<QRect> others = callbacks_.edgeTabs ? callbacks_.edgeTabs(this) : std::vector<QRect>();
        placed = placeEdgeTabRect(pictureRect().center().x(), tab, area, others);
    }
    // RGB32 holds no alpha, so see-through parts must be laid over the board before the
    // conversion.
    if (small.hasAlphaChannel())
        small = overCheckerboard(small, cell);
    collapsedPicture_ = small.convertToFormat(QImage::Format_RGB32);
    // Saved before position_ takes the small form's place, since expand() restores from these.
    savedPosition_ = position_;
    savedZoom_ = zoom_;
    form_ = form;
    computeFrame();
    scaledCache_ = QImage();
    position_ = tabPosition_ = placed.topLeft();
    redraw();
    // The window's cursor: a collapsed pin is clicked to come back.
    surface_->setCursor(Qt::PointingHandCursor);
    startEncode();
}

// The worker touches only the job and its own share of the picture, never the pin. The pin is used
// only in the call queued to the application's thread, and only if alive_ still holds true there.
void PinWindow::startEncode()
{
    if (encodeJob_)
        encodeJob_->cancelled.exchange(true);
    auto job = std::make_shared<EncodeJob>();
    encodeJob_ = job;
    std::weak_ptr<bool> alive = alive_;
    std::thread([this, job, alive, full = picture_] {
        QBuffer buffer(&job->png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "PNG");
        // PNG is lossless, so this number trades file size against speed and costs no picture
        // quality.
        writer.setQuality(85);
        if (!writer.write(full))
            job->png.clear();
        if (job->cancelled.load())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, job, alive] {
                if (const std::shared_ptr<bool> living = alive.lock(); living && *living)
                    onEncoded(job);
            },
            Qt::QueuedConnection);
    }).detach();
}

void PinWindow::onEncoded(const std::shared_ptr<EncodeJob>& job)
{
    // A call may already be queued when the pin expands, or collapses again with a new job; such a
    // late result must not release the picture.
    if (job != encodeJob_ || job->cancelled.load() || form_ == 0)
        return;
    encodeJob_.reset();
    // Writing failed, so the pin keeps its full picture in memory and can still expand.
    if (job->png.isEmpty())
        return;
    png_ = job->png;
    picture_ = QImage();
    if (callbacks_.pictureReleased)
        callbacks_.pictureReleased(this);
}

void PinWindow::expand()
{
    if (!surface_ || form_ == 0)
        return;
    // Drops the job first, so that a result already queued no longer matches and cannot release
    // the restored picture.
    if (encodeJob_) {
        encodeJob_->cancelled.exchange(true);
        encodeJob_.reset();
    }
    // Must come before png_ is cleared, as the bytes may be the only copy left. If they cannot be
    // decoded, the pin stays collapsed and keeps them.
    const QImage full = picture();
    if (full.isNull())
        return;
    // Read while form_ still names the collapsed form; afterwards keptPosition() would return the
    // place of the tile or tab.
    const QPoint restored = keptPosition();
    picture_ = full;
    png_.clear();
    collapsedPicture_ = QImage();
    form_ = 0;
    computeFrame();
    position_ = restored;
    zoom_ = savedZoom_;
    scaledCache_ = QImage();
    redraw();
    autoScan();
    refreshCursor();
}

} // namespace qx::capture
