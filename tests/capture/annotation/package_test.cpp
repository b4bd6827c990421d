#include "capture/annotation/annotation_package.h"
#include "capture/annotation/item_shapes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qx::capture::annot;

namespace {

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QJsonObject base(QJsonArray items = {})
{
    QJsonObject o = json(R"({"format":"quillet-annotation","version":2,"canvas":[100,80]})");
    o.insert(QStringLiteral("items"), items);
    return o;
}

QJsonObject itemJson(const char* text)
{
    return json(text);
}

Document sample()
{
    Document d;
    d.canvas = QSize(64, 48);
    d.crop = QRect(2, 3, 40, 30);
    d.dpr = 1.25;
    d.series = {Series{1, 1, NumberFormat::Arabic}, Series{4, -3, NumberFormat::Roman}};
    d.currentSeries = 4;
    const auto add = [&d](Kind kind, QList<QPointF> points) -> Item& {
        Item item;
        item.id = std::uint32_t(d.items.size() + 1);
        item.seq = item.id;
        item.kind = kind;
        item.points = std::move(points);
        d.items.append(item);
        return d.items.last();
    };
    Item& redact = add(Kind::Redact, {{1, 1}, {9, 9}});
    redact.seed = 0xDEADBEEF12345678ULL;
    redact.style.redact = RedactMode::Blur;
    add(Kind::Spotlight, {{5, 5}, {30, 20}}).style.spotlightOpacity = 80;
    Item& line = add(Kind::Line, {{1.5, 2.25}, {10.5, 3.5}, {20, 30}});
    line.style.lineMode = LineMode::Polyline;
    line.closed = true;
    line.style.endBars = true;
    Item& text = add(Kind::Text, {{3, 4}});
    text.text = QStringLiteral("你好\nworld");
    text.style.textStroke = 3;
    text.style.textStrokeColor = 0xFF00FF00;
    Item& number = add(Kind::Number, {{12, 12}, {40, 40}});
    number.series = 4;
    number.pinned = -7;
    Item& marker = add(Kind::Marker, {{1, 1}, {5, 5}});
    marker.style.markerMode = MarkerMode::Rectangle;
    marker.style.cornerRadius = 9;
    marker.style.markerOpacity = 40;
    d.nextId = 10;
    d.nextSeq = 10;
    return d;
}

QImage picture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(12, 34, 56));
    image.setPixel(3, 3, qRgb(200, 1, 2));
    return image;
}

} // namespace

TEST(DocumentFile, WriteThenReadGivesTheDocument)
{
    const Document d = sample();
    const auto back = readDocument(QJsonDocument::fromJson(QJsonDocument(writeDocument(d)).toJson()).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d);
    Item stroke;
    stroke.kind = Kind::Text;
    stroke.id = 1;
    stroke.points = {{1, 1}};
    stroke.style.textStroke = 40;
    EXPECT_EQ(readItem(writeItem(stroke))->style.textStroke, 16);
    Item pen = stroke;
    pen.kind = Kind::Pen;
    pen.style.lineMode = LineMode::Bezier;
    pen.style.cornerRadius = 5;
    EXPECT_EQ(readItem(writeItem(pen))->style.lineMode, LineMode::Straight);
    EXPECT_EQ(readItem(writeItem(pen))->style.cornerRadius, 0);
}

TEST(DocumentFile, RefusalTexts)
{
    QString error;
    EXPECT_FALSE(readDocument(json(R"({"format":"other","version":2})"), &error));
    EXPECT_EQ(error, QStringLiteral("这不是 Quillet 的标注文件。"));
    EXPECT_FALSE(readDocument(json(R"({"format":"quillet-annotation","version":3,"canvas":[1,1]})"), &error));
    EXPECT_EQ(error, QStringLiteral("这张图是新版 Quillet 存的，升级后才能编辑"));
    for (const char* text : {R"({"format":"quillet-annotation","version":2.5,"canvas":[1,1]})",
             R"({"format":"quillet-annotation","version":0,"canvas":[1,1]})",
             R"({"format":"quillet-annotation","version":"2","canvas":[1,1]})",
             R"({"format":"quillet-annotation","version":2,"canvas":[0,1]})",
             R"({"format":"quillet-annotation","version":2,"canvas":[1]})"}) {
        error.clear();
        EXPECT_FALSE(readDocument(json(text), &error)) << text;
        EXPECT_EQ(error, QStringLiteral("标注文件已损坏。")) << text;
    }
    EXPECT_TRUE(readDocument(json(R"({"format":"quillet-annotation","version":1,"canvas":[5,5]})")));
}

TEST(DocumentFile, LenientValues)
{
    QJsonObject o = base({itemJson(R"({"id":7,"kind":"rect","points":[[1,1],[5,5]]})"),
        itemJson(R"({"id":7,"kind":"ellipse","points":[[1,1],[5,5]]})"),
        itemJson(R"({"id":0,"kind":"pen","points":[[1,1]]})"), itemJson(R"({"id":0,"kind":"pen","points":[[1,1]]})"),
        itemJson(R"({"id":9,"kind":"pen","points":[[1,"x"]]})"),
        itemJson(R"({"id":10,"kind":"pen","points":[[1,2,3]]})"),
        itemJson(R"({"id":11,"kind":"pen","points":[[16777217,2]]})"),
        itemJson(R"({"id":12,"kind":"rect","points":[[1,1]]})"),
        itemJson(R"({"id":3000000000,"kind":"pen","seq":3000000000,"points":[[1,1]]})")});
    o.insert(QStringLiteral("nextSeq"), 1);
    o.insert(QStringLiteral("dpr"), 17);
    o.insert(QStringLiteral("crop"), QJsonArray{1, 2, 0, 5});
    o.insert(QStringLiteral("series"), json(R"({"s":[{"id":4}]})").value(QStringLiteral("s")));
    const auto d = readDocument(o);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->items.size(), 4);
    EXPECT_EQ(d->items[0].id, 7u);
    EXPECT_EQ(d->items[0].kind, Kind::Rect);
    // Fresh ids follow the largest, in file order; an id past the 31-bit range asks for one too.
    EXPECT_EQ(d->items[1].id, 8u);
    EXPECT_EQ(d->items[2].id, 9u);
    EXPECT_EQ(d->items[3].id, 10u);
    EXPECT_NE(d->items[3].seq, 0u);
    EXPECT_LE(d->nextSeq, 2147483648u);
    EXPECT_EQ(d->nextId, 11u);
    EXPECT_EQ(d->dpr, 1.0);
    EXPECT_EQ(d->crop, QRect(0, 0, 100, 80));
    EXPECT_EQ(d->series, (QList<Series>{Series{4, 1, NumberFormat::Arabic}}));
    EXPECT_EQ(d->currentSeries, 4u);

    const auto style = readStyle(Kind::Rect, json(R"({"color":"#e53935"})"));
    EXPECT_EQ(style.color, 0xFFE53935u);
    for (const char* bad : {R"({"color":"#E53935FF"})", R"({"color":"E53935"})", R"({"color":"red"})"})
        EXPECT_EQ(readStyle(Kind::Rect, json(bad)).color, Style{}.color) << bad;
}

TEST(DocumentFile, StackingAndSeqCounters)
{
    const auto d = readDocument(base({itemJson(R"({"id":1,"kind":"text","seq":5,"points":[[1,1]],"text":"a"})"),
        itemJson(R"({"id":2,"kind":"redact","seq":9,"points":[[1,1],[4,4]]})"),
        itemJson(R"({"id":3,"kind":"spotlight","points":[[1,1],[4,4]]})"),
        itemJson(R"({"id":4,"kind":"arrow","points":[[1,1],[4,4]]})"),
        itemJson(R"({"id":5,"kind":"redact","points":[[1,1],[4,4]]})")}));
    ASSERT_TRUE(d);
    QList<std::uint32_t> order;
    for (const Item& item : d->items)
        order << item.id;
    EXPECT_EQ(order, (QList<std::uint32_t>{2, 5, 3, 1, 4}));
    EXPECT_EQ(d->nextSeq, 10u);
}

TEST(DocumentFile, RedactColourWrittenOnlyWhenItShows)
{
    Item item;
    item.kind = Kind::Redact;
    item.style.redact = RedactMode::Blur;
    EXPECT_FALSE(writeStyle(Kind::Redact, item.style).contains(QStringLiteral("color")));
    item.style.redact = RedactMode::Solid;
    EXPECT_TRUE(writeStyle(Kind::Redact, item.style).contains(QStringLiteral("color")));
}

TEST(Package, WrittenListedAndReadBack)
{
    const Document d = sample();
    const QImage image = picture(d.canvas);
    const QByteArray bytes = pack(d, image, {});
    ASSERT_FALSE(bytes.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.qxedit"));
    ASSERT_TRUE(savePackageFile(path, bytes));
    struct stat st { };
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
    ASSERT_TRUE(unzip.waitForFinished());
    EXPECT_EQ(unzip.readAllStandardOutput(), QByteArray("doc.json\nbase.png\n"));
    QString error;
    const auto back = unpack(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->document, d);
    EXPECT_EQ(back->picture, image);
    // Repacking reuses the encoded picture (entry times may differ).
    const auto again = unpack(pack(back->document, back->picture, back->bytes), &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_EQ(again->document, d);
    EXPECT_EQ(again->bytes, back->bytes);
    EXPECT_TRUE(pack(d, QImage(), {}).isEmpty());
}

TEST(Package, DamagedArchives)
{
    QString error;
    EXPECT_FALSE(unpack(QByteArray("not a zip"), &error));
    EXPECT_EQ(error, QStringLiteral("标注文件已损坏。"));
    Document d = sample();
    const QImage wider = picture(QSize(d.canvas.width() + 10, d.canvas.height()));
    error.clear();
    EXPECT_FALSE(unpack(pack(d, wider, {}), &error));
    EXPECT_EQ(error, QStringLiteral("标注文件已损坏。"));
    QByteArray bytes = pack(d, picture(d.canvas), {});
    bytes[bytes.indexOf("IHDR") + 20] ^= 0x55;
    EXPECT_FALSE(unpack(bytes));
}

TEST(Package, WhatNoEditorMakesIsRefusedAsDamaged)
{
    const auto pen = [](qsizetype points) {
        Item item;
        item.kind = Kind::Pen;
        item.id = 1;
        for (qsizetype k = 0; k < points; ++k)
            item.points.append(QPointF(k % 64, k % 48));
        return item;
    };
    const auto text = [](qsizetype length) {
        Item item;
        item.kind = Kind::Text;
        item.id = 1;
        item.points = {{1, 1}};
        item.text = QString(length, QChar(0x4E2D));
        return item;
    };
    struct Case {
        const char* what;
        QList<Item> items;
        bool read;
    };
    const Case cases[] = {
        {"a pen of the most points", {pen(maxItemPoints)}, true},
        {"a pen of one point more", {pen(maxItemPoints + 1)}, false},
        {"pens of more points than a document holds", QList<Item>(5, pen(maxItemPoints)), false},
        {"a text of the most characters", {text(maxItemText)}, true},
        {"a text of one character more", {text(maxItemText + 1)}, false},
        {"a text far beyond, refused before it is parsed", {text(8 * maxItemText)}, false},
    };
    const QImage image = picture(QSize(64, 48));
    for (const Case& c : cases) {
        Document d;
        d.canvas = image.size();
        d.crop = image.rect();
        d.items = c.items;
        for (qsizetype i = 0; i < d.items.size(); ++i)
            d.items[i].id = std::uint32_t(i + 1);
        d.nextId = std::uint32_t(d.items.size() + 1);
        QString error;
        const auto back = unpack(pack(d, image, {}), &error);
        EXPECT_EQ(bool(back), c.read) << c.what;
        if (back)
            EXPECT_EQ(back->document.items, d.items) << c.what;
        else
            EXPECT_EQ(error, QStringLiteral("标注文件已损坏。")) << c.what;
    }
}

TEST(Package, ProjectKeepsNumbers)
{
    Document d;
    d.canvas = QSize(400, 100);
    for (std::uint32_t id = 1; id <= 3; ++id) {
        Item n;
        n.id = id;
        n.seq = id;
        n.kind = Kind::Number;
        n.series = 1;
        n.points = {QPointF(50.0 + 100 * (id - 1), 50)};
        d.items.append(n);
    }
    Item empty;
    empty.id = 4;
    empty.kind = Kind::Text;
    empty.points = {QPointF(200, 50)};
    d.items.append(empty);
    d.nextId = 5;
    const Package p = projectFor(d, picture(d.canvas), QRect(110, 0, 290, 100));
    ASSERT_EQ(p.document.items.size(), 2);
    EXPECT_EQ(p.document.canvas, QSize(290, 100));
    EXPECT_EQ(p.document.items[0].points[0], QPointF(40, 50));
    const auto values = [&] {
        QList<int> list;
        for (const Item& item : p.document.items)
            list << (item.pinned ? *item.pinned : -1);
        return list;
    }();
    EXPECT_EQ(values, (QList<int>{2, -1}));
    EXPECT_TRUE(projectFor(d, picture(d.canvas), QRect(500, 500, 10, 10)).picture.isNull());
}
