// The overlay's picture item under Qt Quick's software renderer: the screen
// picture is held once (the renderer's texture shares its pixels) and shown
// exactly.
#include "capture/screen/capture_items.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <malloc.h>

using qx::capture::CaptureImage;

namespace {

// A picture whose every pixel differs from its neighbours.
QImage noise(const QSize& size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = seed;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = 0xFF000000u | (state >> 8);
        }
    }
    return image;
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A shown window with the picture item.
struct Scene {
    explicit Scene(const QSize& size)
    {
        window.setFlags(Qt::FramelessWindowHint);
        window.resize(size);
        picture = new CaptureImage(window.contentItem());
    }

    bool showAndDraw()
    {
        QSignalSpy drawn(&window, &QQuickWindow::frameSwapped);
        window.show();
        return QTest::qWaitForWindowExposed(&window) && (drawn.count() > 0 || drawn.wait(5000));
    }

    // What the X server shows of the window.
    QImage onScreen() const
    {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    QQuickWindow window;
    CaptureImage* picture = nullptr;
};

// The pixels where `shown` differs from the top left of the picture.
int differences(const QImage& shown, const QImage& picture)
{
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            count += (shown.pixel(x, y) & 0xFFFFFFu) != (picture.pixel(x, y) & 0xFFFFFFu);
    return count;
}

TEST(CapturePictureSoftware, TheScreenPictureIsHeldOnceAndShownExactly)
{
    const QImage picture = noise(QSize(2400, 1800), 7); // 17 MB
    Scene scene(QSize(320, 240));
    scene.picture->setSize(picture.size());
    malloc_trim(0);
    const std::size_t before = heapInUse();
    scene.picture->setImage(picture);
    ASSERT_TRUE(scene.showAndDraw());
    EXPECT_LT(heapInUse(), before + picture.sizeInBytes() / 2) << "the renderer copied the picture";
    EXPECT_EQ(differences(scene.onScreen(), picture), 0);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return RUN_ALL_TESTS();
}
