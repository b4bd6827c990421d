// Copied text of whole screens in reading order, read by the recognition
// models as a full read reads a picture: a narrow two-column article, and
// screens drawn from seeds (bench/ocr/generated_screens.h), region after
// region.
#include "capture/ocr/engine.h"
#include "capture/ocr/read_front_ends.h"
#include "capture/ocr/table.h"
#include "capture/util/capture_util.h"
#include "drawing.h"
#include "generated_screens.h"
#include "ocr_fixture.h"

#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace qx::capture::ocr {
namespace {

using bench::ocr::GeneratedScreen;

QString withoutSpace(QString text)
{
    return text.remove(QRegularExpression("\\s"));
}

// The length of the longest run of characters the two texts share.
int longestShared(const QString& a, const QString& b)
{
    std::vector<int> previous(b.size() + 1, 0), current(b.size() + 1, 0);
    int longest = 0;
    for (QChar c : a) {
        for (qsizetype j = 0; j < b.size(); ++j) {
            current[j + 1] = c == b[j] ? previous[j] + 1 : 0;
            longest = std::max(longest, current[j + 1]);
        }
        std::swap(previous, current);
    }
    return longest;
}

// Rows of fewer characters are not placed (a Chinese word has two).
constexpr qsizetype leastRow = 2;

// Whether a row plainly is a piece of the text: at least half of it a run
// the two share.
bool holds(const QString& text, const QString& row)
{
    return longestShared(row, text) >= std::max(leastRow, (row.size() + 1) / 2);
}

// Walks the copied rows through the regions: a row stays in the region read
// last when it is a piece of it (texts repeat from one region to another),
// else goes on to the first region after it that holds it. A row only an
// earlier region holds goes back: the copy left a region and came back to it.
// Each row is listed with the region it went to (- for none, ! for back).
void expectRegionsInOrder(const QList<QStringList>& regions, const QStringList& rows)
{
    std::vector<QString> texts;
    for (const QStringList& region : regions)
        texts.push_back(withoutSpace(region.join(QString())));
    std::vector<bool> reached(texts.size(), false);
    int current = -1;
    int back = 0;
    std::string walk;
    for (const QString& row : rows) {
        const QString text = withoutSpace(row);
        std::string place = "-";
        if (text.size() >= leastRow && !(current >= 0 && holds(texts[size_t(current)], text))) {
            int next = current + 1;
            while (next < int(texts.size()) && !holds(texts[size_t(next)], text))
                ++next;
            if (next < int(texts.size())) {
                current = next;
            } else if (std::any_of(texts.begin(), texts.begin() + std::max(current, 0),
                           [&](const QString& earlier) { return holds(earlier, text); })) {
                ++back;
                place = "!";
            }
        }
        if (current >= 0 && place == "-" && text.size() >= leastRow && holds(texts[size_t(current)], text)) {
            reached[size_t(current)] = true;
            place = std::to_string(current);
        }
        walk += place + " " + row.toStdString() + "\n";
    }
    EXPECT_EQ(back, 0) << walk;
    // Each region of some size is read at all.
    for (size_t r = 0; r < texts.size(); ++r) {
        if (texts[r].size() >= 8) {
            EXPECT_TRUE(reached[r]) << r << "\n" << walk;
        }
    }
}

class ScreenReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApplication();
        QString error;
        engine = loadEngine(folder.path(), 2, &error);
        ASSERT_NE(engine, nullptr) << error.toStdString();
    }

    // The copied rows of a full read, the picture enlarged as the product enlarges it.
    QStringList read(const QImage& picture)
    {
        QStringList rows;
        Table table;
        QString error;
        EXPECT_TRUE(readWithTables(*engine, picture, upscaleFor(picture.size(), 1.0, 2000), rows, table, error))
            << error.toStdString();
        return rows;
    }

    test::ComponentsFolder folder;
    std::unique_ptr<Engine> engine;
};

TEST_F(ScreenReading, NarrowColumnsOfAnArticleAreReadColumnAfterColumn)
{
    struct Case {
        const char* family;
        int characters; // a line's, about
        QString text;
    };
    const Case cases[] = {
        {"DejaVu Sans", 22,
            "Copied text follows the order in which a person reads the screen. The meeting has moved to two "
            "o'clock in the small room on the third floor. Please send your expense reports and receipts before "
            "the end of the month. Old versions in the folder are kept for thirty days and then removed. The "
            "first phase of the project is done and the second starts in April."},
        {"Noto Sans CJK SC", 20,
            "识别结果会按照屏幕上的阅读顺序复制到剪贴板。会议改到下午两点，地点在三楼的小会议室。请在月底之前提交报销单"
            "据"
            "和发票的照片。文件夹里的旧版本会保留三十天，然后自动删除。项目的第一阶段已经完成，第二阶段将在四月开始。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        QFont font(c.family);
        font.setPixelSize(16);
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(c.text) * c.characters / int(c.text.size());
        const QStringList lines = bench::ocr::wrapText(metrics, width, c.text);
        const qsizetype half = (lines.size() + 1) / 2;
        QImage picture(2 * width + 120, 90 + 26 * int(half), QImage::Format_RGB32);
        picture.fill(QColor(252, 252, 250));
        QPainter painter(&picture);
        painter.setPen(QColor(30, 30, 30));
        QFont title = font;
        title.setPixelSize(24);
        title.setBold(true);
        painter.setFont(title);
        painter.drawText(QRect(40, 16, 2 * width + 40, 40), Qt::AlignLeft | Qt::AlignVCenter, "Notes 2026");
        painter.setFont(font);
        QList<QStringList> regions{{"Notes 2026"}, {}, {}};
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int column = i < half ? 0 : 1;
            painter.drawText(QRect(40 + column * (width + 40), 76 + 26 * int(i % half), width + 20, 26),
                Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
            regions[1 + column].append(lines[i]);
        }
        painter.end();
        expectRegionsInOrder(regions, read(picture));
    }
}

// Screens of every kind, two each, drawn from seeds of the half the reading
// order was worked out on: ten in a row that read region after region.
class GeneratedScreenReading : public ScreenReading, public ::testing::WithParamInterface<int> { };

TEST_P(GeneratedScreenReading, RegionAfterRegion)
{
    const GeneratedScreen screen = bench::ocr::generatedScreen(GetParam());
    expectRegionsInOrder(screen.regions, read(screen.shot.picture));
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedScreenReading, ::testing::Values(24, 26, 28, 30, 32, 34, 36, 38, 40, 42),
    [](const ::testing::TestParamInfo<int>& seed) {
        return bench::ocr::kindName(bench::ocr::ScreenKind(seed.param % bench::ocr::screenKinds)).toStdString()
            + std::to_string(seed.param);
    });

} // namespace
} // namespace qx::capture::ocr
