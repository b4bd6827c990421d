#include "capture/ocr/page_separators.h"

#include "ocr_fixture.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

TEST(PageSeparators, FaintColourEdgesAndRulesPartAPageButLettersDoNot)
{
    test::ensureApplication();
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(QColor(243, 243, 243));
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, 150, 400), QColor(235, 235, 238)); // a navigation, 8 grey levels darker
    painter.fillRect(QRect(170, 200, 400, 1), QColor(200, 200, 200)); // a rule
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(180, 40, 400, 40), Qt::AlignLeft, "一二三 TTT 丁 The quick brown fox");
    painter.end();

    const Separators found = findSeparators(picture, 24);
    ASSERT_EQ(found.down.size(), 1);
    EXPECT_NEAR(found.down[0].position, 150, 1);
    EXPECT_LE(found.down[0].from, 1);
    EXPECT_GE(found.down[0].to, 399);
    ASSERT_EQ(found.across.size(), 1); // the rule's two edges make one, the letters none
    EXPECT_NEAR(found.across[0].position, 200, 1);
    EXPECT_EQ(found.width, 600);

    const Separators twice = found.scaled(2);
    EXPECT_NEAR(twice.down[0].position, 300, 2);
    EXPECT_EQ(twice.height, 800);
}

} // namespace
} // namespace qx::capture::ocr
