// Letting the cached font engines go: text drawn with a font made before the
// release, or laid out before it, draws the same after it.
#include "capture/uikit/font_engines.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtGui/private/qfont_p.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString words = QStringLiteral("截图设置 Quillet 0123");

QImage drawn(const std::function<void(QPainter&)>& draw)
{
    QImage image(320, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    draw(painter);
    return image;
}

} // namespace

TEST(FontEngines, CachedEnginesGoAndTextDrawsTheSameAfterwards)
{
    if (QT_VERSION != QT_VERSION_CHECK(6, 4, 2))
        GTEST_SKIP() << "the font cache is let go only with Qt 6.4.2";
    QFont font;
    font.setPixelSize(22);
    font.setWeight(QFont::Bold);
    const auto withFont = [&](QPainter& painter) {
        painter.setFont(font);
        painter.drawText(QPointF(4, 32), words);
    };
    // Laid out here, before the release, so this layout holds on to the engines it got then, while
    // `withFont` lays the words out anew at each draw.
    QTextLayout layout(words, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const auto withLayout = [&](QPainter& painter) { layout.draw(&painter, QPointF(4, 8)); };

    const QImage byFont = drawn(withFont);
    const QImage byLayout = drawn(withLayout);
    // Without something in the cache first, finding it empty after the release would prove
    // nothing.
    ASSERT_FALSE(QFontCache::instance()->engineCache.isEmpty());

    EXPECT_TRUE(qx::uikit::releaseFontEngines());
    EXPECT_TRUE(QFontCache::instance()->engineCache.isEmpty()) << "the cached engines went";
    // The layout is drawn before the font, while the cache has just been emptied; drawing with the
    // font first would load engines again and blur what the layout kept by itself.
    EXPECT_EQ(drawn(withLayout), byLayout) << "a layout made before keeps its engines";
    EXPECT_EQ(drawn(withFont), byFont) << "a font made before loads its engine again";
    // Shows that the draws after the release filled the cache again.
    EXPECT_FALSE(QFontCache::instance()->engineCache.isEmpty());
}
