#include "capture/ocr/recognition_pass.h"

#include "capture/ocr/engine.h"
#include "capture/ocr/reading_order.h"
#include "ocr_fixture.h"

#include <QFont>
#include <QPainter>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

struct DrawnLine {
    QString text;
    QRect where;
};

// White picture with black text lines, like a screenshot of a document.
QImage drawText(QSize size, const QList<DrawnLine>& lines, int pixelSize = 28)
{
    test::ensureApplication();
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const DrawnLine& line : lines)
        painter.drawText(line.where, Qt::AlignLeft | Qt::AlignVCenter, line.text);
    return picture;
}

class RecognitionPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        engine = loadEngine(folder.path(), 2, &error);
        ASSERT_NE(engine, nullptr) << error.toStdString();
    }
    test::ComponentsFolder folder;
    std::unique_ptr<Engine> engine;
};

TEST_F(RecognitionPass, ReadsChineseAndEnglishLinesInOrder)
{
    const QImage picture = drawText(QSize(900, 260),
        {{"Quillet reads text on screen", QRect(40, 20, 820, 50)}, {"识别屏幕上的文字", QRect(40, 100, 820, 50)},
            {"Invoice 2026 total 1234", QRect(40, 180, 820, 50)}});
    QList<Line> lines;
    QString error;
    ASSERT_TRUE(readPicture(*engine, picture, lines, true, &error)) << error.toStdString();
    const QStringList texts = lineTexts(lines);
    ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts[0].contains("Quillet")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("screen")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains("识别")) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains("文字")) << texts[1].toStdString();
    EXPECT_TRUE(texts[2].contains("2026")) << texts[2].toStdString();
    EXPECT_TRUE(texts[2].contains("1234")) << texts[2].toStdString();

    // Boxes lie roughly where the text was drawn, and positions are fractions.
    for (const Line& line : lines) {
        const QRectF box = line.corners.boundingRect();
        const int row = box.center().y() < 75 ? 0 : box.center().y() < 155 ? 1 : 2;
        EXPECT_NEAR(box.center().y(), 45 + 80 * row, 15) << line.text.toStdString();
        EXPECT_GE(box.left(), 20);
        EXPECT_GE(line.score, 0.5f);
        EXPECT_FALSE(line.positions.isEmpty());
        for (const CharPosition& p : line.positions) {
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LE(p.x, 1.0f);
            EXPECT_LT(p.index, line.text.size());
        }
    }
}

TEST_F(RecognitionPass, EmptyAndBlankPicturesReadNothing)
{
    QList<Line> lines;
    EXPECT_TRUE(readPicture(*engine, QImage(), lines, false, nullptr));
    QImage blank(100, 100, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    EXPECT_TRUE(readPicture(*engine, blank, lines, false, nullptr));
    QImage tiny(10, 10, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    EXPECT_TRUE(readPicture(*engine, tiny, lines, false, nullptr));
    EXPECT_TRUE(lines.isEmpty());
}

} // namespace
} // namespace qx::capture::ocr
