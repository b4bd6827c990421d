// The plug-in chip's monochrome icon under the software renderer: tinted
// with the chip's words' colour, which no graphical effect could draw here.
#include "quick_fixture.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickImageProvider>
#include <QtQuick/QSGRendererInterface>

#include <gtest/gtest.h>

namespace {

// A black disc on transparency, as the host's glyph icons come.
class GlyphIcons : public QQuickImageProvider {
public:
    GlyphIcons()
        : QQuickImageProvider(QQuickImageProvider::Image)
    {
    }
    QImage requestImage(const QString&, QSize* size, const QSize& requested) override
    {
        const QSize side = requested.isValid() ? requested : QSize(16, 16);
        QImage image(side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::black);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(QPointF(0, 0), side));
        *size = side;
        return image;
    }
};

QByteArray chip(const char* icon)
{
    return QByteArray(R"(
import QtQuick
import Quillet
Rectangle {
    color: "white"
    Item {
        id: tabs
        property int current: 0
        property string pluginIcon: ")") + icon + R"("
        property string pluginLabel: "Plug-in"
        property real pixelRatio: 1
        property int captionSize: 12
        signal pluginClicked()
    }
    Item { id: tab; height: 32 }
    ScopeTabPluginSub { objectName: "chip"; x: 10; y: 10; tabs: tabs; tab: tab }
}
)";
}

} // namespace

TEST(IconTintSoftware, AMonochromeIconTakesTheWordsColourALogoKeepsItsOwn)
{
    for (const bool monochrome : {true, false}) {
        SCOPED_TRACE(monochrome ? "glyph" : "logo");
        QuickFixture fixture;
        fixture.engine().addImageProvider(QStringLiteral("fileicon"), new GlyphIcons);
        ASSERT_TRUE(fixture.load(chip(monochrome ? "image://fileicon/ph/x" : "image://fileicon/logo/x"), {240, 60}))
            << fixture.errors().toStdString();
        ASSERT_EQ(fixture.view().rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        // The icon sits 8 pixels into the chip, which starts 16 into the item; its middle is the disc's.
        const QPoint middle(10 + 16 + 8 + 8, 10 + 16);
        QImage shot;
        const QColor expected = monochrome ? QColor(Qt::white) : QColor(Qt::black);
        for (int frame = 0; frame < 50; ++frame) {
            shot = fixture.view().grabWindow();
            if (shot.pixelColor(middle) == expected)
                break;
            ASSERT_TRUE(fixture.waitForFrame());
        }
        EXPECT_EQ(shot.pixelColor(middle), expected) << shot.pixelColor(middle).name().toStdString();
    }
}
