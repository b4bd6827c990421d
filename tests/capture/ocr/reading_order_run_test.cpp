// Copied text in reading order as a person gets it through the real plug-in:
// an article in two narrow columns on the screen, read with the launcher's
// recognition item and copied through the host.
#include "tests/capture/ocr/ocr_run.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>

using qx::capture::test::OcrRun;
using qx::capture::test::patience;

namespace {

// Each column's text; its lines wrapped to about 22 characters.
const QString leftColumn = QStringLiteral(
    "Copied text follows the order in which a person reads the screen. The meeting has moved to two o'clock in "
    "the small room on the third floor.");
const QString rightColumn = QStringLiteral(
    "The library is open from nine in the morning to five on weekends. The forecast says light rain tomorrow, so "
    "take an umbrella.");

// Lines of at most `width` pixels, broken between words.
QStringList wrapped(const QFontMetrics& metrics, int width, const QString& text)
{
    QStringList lines{QString()};
    for (const QString& word : text.split(u' ')) {
        const QString longer = lines.back().isEmpty() ? word : lines.back() + u' ' + word;
        if (metrics.horizontalAdvance(longer) > width && !lines.back().isEmpty())
            lines.append(word);
        else
            lines.back() = longer;
    }
    return lines;
}

QImage article()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(leftColumn) * 22 / int(leftColumn.size());
    const QStringList left = wrapped(metrics, width, leftColumn);
    const QStringList right = wrapped(metrics, width, rightColumn);
    QImage picture(2 * width + 80, 30 + 26 * int(std::max(left.size(), right.size())), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    for (qsizetype i = 0; i < left.size(); ++i)
        painter.drawText(QRect(20, 15 + 26 * int(i), width + 10, 26), Qt::AlignLeft | Qt::AlignVCenter, left[i]);
    for (qsizetype i = 0; i < right.size(); ++i)
        painter.drawText(
            QRect(60 + width, 15 + 26 * int(i), width + 10, 26), Qt::AlignLeft | Qt::AlignVCenter, right[i]);
    return picture;
}

} // namespace

TEST_F(OcrRun, ANarrowTwoColumnArticleIsCopiedColumnAfterColumn)
{
    const QImage picture = article();
    show(QRect(200, 150, picture.width() + 40, picture.height() + 40), {}, picture);
    auto host = start("OcrBubble=true\n");
    selectWindow(*host, "ocr");
    const auto copy = host->waitToolCall("clipboard_copy", patience);
    ASSERT_TRUE(copy) << host->process().fullLog();
    const QString text = QString::fromStdString(copy->get("text").asString());
    // The left column's first and last words, then the right column's.
    QList<qsizetype> places;
    for (const char* word : {"Copied", "floor", "library", "umbrella"})
        places.append(text.indexOf(QLatin1String(word)));
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end()) && places.front() >= 0) << text.toStdString();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}
