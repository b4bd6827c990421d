// Documents and packages built to make drawing, reading or bounding cost
// more than their size: each must still be handled in time linear in it and
// in memory bounded by the picture.
#include "capture/annotation/annotation_package.h"
#include "capture/annotation/compositor.h"
#include "capture/annotation/item_shapes.h"
#include "capture/annotation/text_layout.h"
#include "capture/annotation/undo_commands.h"
#include "model_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace qx::capture;
using namespace qx::capture::annot;

namespace {

// The figure is a high-water mark that never falls while the process runs, so callers read it
// before and after a step and compare the difference. Linux reports it in kilobytes.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QImage uniform(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The seed follows from the id, so each run draws the same noise and two redactions in one
// document differ in it.
Item redaction(std::uint32_t id, QRect rect, RedactMode mode)
{
    Item item;
    item.id = id;
    item.kind = Kind::Redact;
    item.points = rectPoints(rect);
    item.style.redact = mode;
    item.seed = id * 31;
    return item;
}

} // namespace

TEST(LargeDocument, HugeRedactionOverASmallPictureCoversOnlyThePicture)
{
    // The base is strongly green with a red of 10, while the check below wants a red near 128: a
    // pixel the redaction missed would be off by 118, not by at most 4.
    const QImage base = uniform(QSize(100, 100), qRgb(10, 200, 30));
    Document d;
    d.canvas = base.size();
    // At four bytes a pixel the whole 16000 x 16000 rectangle would take about 1 GB. The part over
    // the picture needs 40,000 bytes, so the limits of 64 MB of growth and 1 MB of cache hold only
    // if the patch is clipped first.
    d.items = {redaction(1, QRect(-8000, -8000, 16000, 16000), RedactMode::Blur)};
    d.nextId = 2;
    Compositor compositor;
    const long before = peakKilobytes();
    const QImage image = compositor.render(d, base, base.rect());
    ASSERT_EQ(image.size(), base.size());
    EXPECT_LT(peakKilobytes() - before, 64 << 10) << "peak grew by kilobytes";
    EXPECT_EQ(compositor.patchBuilds(), 1u);
    EXPECT_LT(compositor.cacheBytes(), 1 << 20);
    // Nothing around it to sample: mid grey with the blur's noise of at most 4.
    for (int y = 0; y < 100; y += 9)
        for (int x = 0; x < 100; x += 9)
            EXPECT_LE(std::abs(qRed(image.pixel(x, y)) - 128), 4) << x << "," << y;
}

TEST(LargeDocument, TwoBlursOverA4KScreenAreSampledOnce)
{
    const QSize screen(3840, 2160);
    QImage base(screen, QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(base.scanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    Document d;
    d.canvas = screen;
    // The halves meet at x = 1920, which is 7.5 tiles of 256 across. The tiles starting at x =
    // 1792 therefore need both patches at once.
    d.items = {redaction(1, QRect(0, 0, 1920, 2160), RedactMode::Blur),
        redaction(2, QRect(1920, 0, 1920, 2160), RedactMode::Blur)};
    d.nextId = 3;
    Compositor compositor;
    QImage tile;
    // A pass makes 15 x 9 = 135 tiles, the bottom row cut to 112 pixels high. The second pass asks
    // for the same tiles again, so a patch pushed out of the cache at any point would raise the
    // build count above two.
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < screen.height(); y += 256)
            for (int x = 0; x < screen.width(); x += 256)
                compositor.compose(d, base, base.rect(), QRect(x, y, 256, 256).intersected(base.rect()), &tile);
    EXPECT_EQ(compositor.patchBuilds(), 2u) << "both patches stay in the cache for every tile";
}

TEST(LargeDocument, TextOfAMillionCharactersIsDrawnWithinThePicture)
{
    const QImage base = uniform(QSize(400, 300), qRgb(255, 255, 255));
    Document d;
    d.canvas = base.size();
    Item text;
    text.id = 1;
    text.kind = Kind::Text;
    text.points = {QPointF(10, 10)};
    text.style.color = 0xFF000000;
    // The item goes to the compositor directly, so the reader's limit on text length plays no
    // part. Drawing alone has to bound the work.
    text.text = QString(1000000, QLatin1Char('W'));
    d.items = {text};
    d.nextId = 2;
    Compositor compositor;
    const long before = peakKilobytes();
    const QImage image = compositor.render(d, base, base.rect());
    QImage tile;
    // Composing the right-hand tile by itself must give the same pixels as cutting it from the
    // full render. Clipping a long text to a region may not shift or change its letters.
    compositor.compose(d, base, base.rect(), QRect(256, 0, 144, 256), &tile);
    EXPECT_LT(peakKilobytes() - before, 256 << 10) << "peak grew by kilobytes";
    EXPECT_LT(compositor.cacheBytes(), 8 << 20);
    EXPECT_EQ(tile, image.copy(256, 0, 144, 256));
    int inked = 0;
    // Row 30 lies 20 pixels below the text's origin. Counting its dark pixels catches a text that
    // was skipped for its length, which the memory limits alone would let through.
    for (int x = 0; x < 400; ++x)
        inked += qRed(image.pixel(x, 30)) < 128;
    EXPECT_GT(inked, 40) << "the letters run across the whole picture";
}

// Of a text of the most lines one item holds, starting far above the
// picture, only the lines that show are laid out: the picture is the one
// drawn from those lines alone, placed where they stand.
TEST(LargeDocument, TallTextDrawsTheLinesThatShow)
{
    const QImage base = uniform(QSize(300, 200), qRgb(255, 255, 255));
    Item text;
    text.id = 1;
    text.kind = Kind::Text;
    text.style.color = 0xFF000000;
    text.style.textStroke = 2;
    QStringList lines;
    for (int i = 0; lines.size() < 6000; ++i)
        lines.append(QStringLiteral("第 %1 行 W").arg(i));
    // Only the joined text is cut to the limit; the list keeps its lines whole for the shorter
    // item below.
    text.text = lines.join(QLatin1Char('\n')).left(maxItemText);
    const int lineHeight = textMetrics(QStringLiteral("W"), text.style.fontPx, false).lineHeight;
    const int first = 3000;
    text.points = {QPointF(10, 5 - first * lineHeight)};
    Item shown = text;
    shown.text = lines.mid(first - 2, 12).join(QLatin1Char('\n'));
    shown.points = {QPointF(10, 5 - 2 * lineHeight)};
    QList<QImage> images;
    // Each item gets a document and a compositor of its own, so nothing cached for the first can
    // serve the second.
    for (const Item& item : {text, shown}) {
        Document d;
        d.canvas = base.size();
        d.items = {item};
        d.nextId = 2;
        images.append(Compositor().render(d, base, base.rect()));
    }
    EXPECT_EQ(images[0], images[1]);
    // Two blank renders would be equal as well, so the text must also differ from the base. The
    // base is converted first because images of different formats compare as unequal.
    EXPECT_NE(images[0], base.convertToFormat(images[0].format())) << "lines show";
}

TEST(LargeDocument, PackageWithManyItemsAndSeriesReadsInLinearTime)
{
    // With the repeated entry the arrays hold exactly maxItems entries, the most that is still
    // read.
    constexpr int count = int(maxItems) - 1; // and one repeated
    Item rect;
    rect.points = rectPoints(QRect(1, 1, 5, 5));
    const QJsonObject stored = writeItem(rect);
    QJsonArray items, series;
    for (int i = 1; i <= count; ++i) {
        QJsonObject item = stored;
        item.insert(QStringLiteral("id"), i);
        items.append(item);
        series.append(QJsonObject{{QStringLiteral("id"), i}, {QStringLiteral("start"), i}});
    }
    // The repeat of id 7 differs in kind and, in the series, in start. The checks at index 6 thus
    // tell that the first entry stays and the later one is dropped.
    Item repeated = rect;
    repeated.id = 7;
    repeated.kind = Kind::Ellipse;
    items.append(writeItem(repeated));
    series.append(QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("start"), 0}});
    Document empty;
    empty.canvas = QSize(100, 100);
    // An empty document supplies a valid format, version and canvas; only the lists under test are
    // then replaced.
    QJsonObject document = writeDocument(empty);
    document.insert(QStringLiteral("items"), items);
    document.insert(QStringLiteral("series"), series);
    document.insert(QStringLiteral("currentSeries"), count);
    const std::optional<Document> read = readDocument(document);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->items.size(), count) << "the repeated id is dropped";
    EXPECT_EQ(read->items[6].kind, Kind::Rect);
    ASSERT_EQ(read->series.size(), count);
    EXPECT_EQ(read->series[6].start, 7);
    EXPECT_EQ(read->currentSeries, std::uint32_t(count));
    // The array now holds maxItems + 1 entries, and the whole document is refused rather than
    // shortened to fit.
    items.append(stored);
    document.insert(QStringLiteral("items"), items);
    QString error;
    EXPECT_FALSE(readDocument(document, &error)) << "one item more than an editor makes";
    EXPECT_EQ(error, QStringLiteral("标注文件已损坏。"));
}

TEST(LargeDocument, BoundsOfManyBadgesNumberThemOnce)
{
    qx::capture::testing::ModelFixture f;
    f.capture(QSize(1000, 1000));
    constexpr int count = 40000;
    QList<Item> badges;
    for (int i = 0; i < count; ++i) {
        Item badge;
        badge.kind = Kind::Number;
        // Badges stand 900 to a row with rows 20 apart. The last, i = 39999, falls in row 44 at y
        // = 900, so all lie within the 1000 x 1000 picture.
        badge.points = {QPointF(20 + i % 900, 20 + i / 900 * 20)};
        badges.append(badge);
    }
    f.model.runCommand(std::make_unique<AddItems>(badges));
    f.model.selectAll();
    ASSERT_EQ(f.model.selectedCount(), count);
    // A badge's bounds depend on its number, which depends on the badges before it. Counting
    // afresh for each of 40,000 would take some 800 million steps.
    const QVariantList selection = f.model.selectionList();
    ASSERT_EQ(selection.size(), count);
    EXPECT_GT(selection.last().toMap().value(QStringLiteral("width")).toDouble(),
        selection.first().toMap().value(QStringLiteral("width")).toDouble())
        << "the last badge shows a longer number";
}
