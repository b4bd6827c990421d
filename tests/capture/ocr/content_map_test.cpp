#include "capture/ocr/content_map.h"

#include "ocr_fixture.h"

#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

TEST(ContentMap, TextIsContentButShadingAndStraightFramesAreNot)
{
    test::ensureApplication();
    QImage picture(800, 600, QImage::Format_RGB888);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(30, 60, 100));
    sky.setColorAt(1, QColor(70, 110, 150));
    painter.fillRect(picture.rect(), sky);
    painter.fillRect(QRect(100, 100, 500, 400), Qt::white); // a window
    painter.setPen(QColor(90, 90, 90));
    painter.drawRect(QRect(100, 100, 500, 400));
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(130, 130, 300, 30), Qt::AlignLeft | Qt::AlignVCenter, "1");
    painter.end();

    const ContentMap map(picture);
    EXPECT_FALSE(map.blank(QRect(120, 120, 40, 40))); // a lone digit
    EXPECT_FALSE(map.blank(picture.rect()));
    EXPECT_TRUE(map.blank(QRect(0, 0, 800, 90))); // the shaded background
    EXPECT_TRUE(map.blank(QRect(90, 200, 500, 250))); // the window's frame and its blank inside
    EXPECT_TRUE(map.blank(QRect(2000, 0, 10, 10))); // outside
}

} // namespace
} // namespace qx::capture::ocr
