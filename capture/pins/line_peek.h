#pragma once

// The enlarged picture of the clothesline card under the pointer, shown below
// the strip with a soft shadow and faded in. It never takes the mouse or the
// focus. GUI thread; the picture is decoded on a worker.

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace qx::platform::surface {
class InteractiveSurface;
} // namespace qx::platform::surface

namespace qx::captureplugin {

class LineZoom : public QObject {
    Q_OBJECT
public:
    static constexpr int fadeMs = 110;

    explicit LineZoom(QObject* parent = nullptr);
    ~LineZoom() override;

    // Shows the picture file in `peek` (screen pixels) at scale s.
    void show(std::uint64_t id, const QString& path, const QRect& peek, double s);
    void hide();
    bool isShown() const;
    std::uint64_t id() const { return id_; }
    // The native window, 0 before the first picture.
    std::uint32_t nativeId() const;

    static QRect frameRect(const QRect& peek, double s);
    // The picture in a transparent margin of round(18 * s) with a shadow offset downwards.
    static QImage frameImage(const QImage& picture, double s);

private:
    void present(const QImage& image);
    void fadeStep();

    std::unique_ptr<platform::surface::InteractiveSurface> window_;
    QRect frame_;
    std::uint64_t id_ = 0;
    std::uint64_t generation_ = 0;
    QElapsedTimer fadeClock_;
    QTimer fadeTimer_;
};

} // namespace qx::captureplugin
