/*
 * Puts documents through writing and reading at two levels: as JSON with writeDocument() and
 * readDocument(), and as a zip of doc.json and base.png with pack() and unpack(). It also cuts a
 * project out of a document with projectFor(). A refused input gives an empty result and a
 * message, and the tests pin both, along with the values that are repaired instead. The last tests
 * bound memory through the peak of the whole process, which they reset just before the call they
 * measure. They read it from Linux's /proc, and one test needs the unzip program.
 */
#include "capture/annotation/annotation_package.h"
#include "capture/annotation/item_shapes.h"
#include "inflating_package.h"
#include "seeded_items.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qx::capture::annot;
using qx::capture::test::seededDocument;
using qx::capture::test::writeInflatingPackage;

namespace {

// Text that does not parse gives an empty object, so a slip in a literal appears as a document or
// item without its keys.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The smallest header that is accepted, on a 100 x 80 canvas, around the given items.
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

// Items are added in the order the reader stacks them, the redaction first and then the spotlight.
// Reading back therefore leaves them in place and the whole document can be compared at once.
Document sample()
{
    Document d;
    d.canvas = QSize(64, 48);
    d.crop = QRect(2, 3, 40, 30);
    d.dpr = 1.25;
    d.series = {Series{1, 1, NumberFormat::Arabic}, Series{4, -3, NumberFormat::Roman}};
    d.currentSeries = 4;
    // The reference points into the list and lasts only until the next append, so each item is
    // finished before another is added.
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
    // This seed has more significant bits than a double's 53, so it would come back changed if it
    // were stored as a plain JSON number.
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
    // The six items would need only 7 here. The larger counters must survive as written instead of
    // being worked out again from the items.
    d.nextId = 10;
    d.nextSeq = 10;
    return d;
}

// The one odd pixel at (3, 3) tells this picture from a plain fill, and means the size must be at
// least 4 x 4.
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
    // The object is turned into text and parsed again, so whatever JSON text cannot carry would
    // show as a difference.
    const auto back = readDocument(QJsonDocument::fromJson(QJsonDocument(writeDocument(d)).toJson()).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d);
    Item stroke;
    stroke.kind = Kind::Text;
    stroke.id = 1;
    stroke.points = {{1, 1}};
    // A stroke of 40 is beyond the range and comes back as its upper end, 16, not as the default.
    stroke.style.textStroke = 40;
    EXPECT_EQ(readItem(writeItem(stroke))->style.textStroke, 16);
    // A pen has no line mode or corner radius of its own, so the values set here do not survive
    // the trip and the defaults come back.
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
    // A version above the known one has a message of its own, telling the user to upgrade; it is
    // not called damage.
    EXPECT_FALSE(readDocument(json(R"({"format":"quillet-annotation","version":3,"canvas":[1,1]})"), &error));
    EXPECT_EQ(error, QStringLiteral("这张图是新版 Quillet 存的，升级后才能编辑"));
    // A version must be a whole number of at least 1, stored as a number, and a canvas needs two
    // positive sides. Each case breaks one of these.
    for (const char* text : {R"({"format":"quillet-annotation","version":2.5,"canvas":[1,1]})",
             R"({"format":"quillet-annotation","version":0,"canvas":[1,1]})",
             R"({"format":"quillet-annotation","version":"2","canvas":[1,1]})",
             R"({"format":"quillet-annotation","version":2,"canvas":[0,1]})",
             R"({"format":"quillet-annotation","version":2,"canvas":[1]})"}) {
        // Cleared on each round, so that the message of the case before cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(readDocument(json(text), &error)) << text;
        EXPECT_EQ(error, QStringLiteral("标注文件已损坏。")) << text;
    }
    // The older version 1 is still read, and a document may leave out its items altogether.
    EXPECT_TRUE(readDocument(json(R"({"format":"quillet-annotation","version":1,"canvas":[5,5]})")));
}

TEST(DocumentFile, LenientValues)
{
    // Four of the nine items survive: the first with id 7, the two pens with id 0 and the last
    // one. The others fall to a repeated id, a point that is not two numbers, a coordinate of 2^24
    // + 1, and a rectangle with a single point.
    QJsonObject o = base({itemJson(R"({"id":7,"kind":"rect","points":[[1,1],[5,5]]})"),
        itemJson(R"({"id":7,"kind":"ellipse","points":[[1,1],[5,5]]})"),
        itemJson(R"({"id":0,"kind":"pen","points":[[1,1]]})"), itemJson(R"({"id":0,"kind":"pen","points":[[1,1]]})"),
        itemJson(R"({"id":9,"kind":"pen","points":[[1,"x"]]})"),
        itemJson(R"({"id":10,"kind":"pen","points":[[1,2,3]]})"),
        itemJson(R"({"id":11,"kind":"pen","points":[[16777217,2]]})"),
        itemJson(R"({"id":12,"kind":"rect","points":[[1,1]]})"),
        itemJson(R"({"id":3000000000,"kind":"pen","seq":3000000000,"points":[[1,1]]})")});
    // Each value here is present but unusable: a counter too low, a ratio out of range and a crop
    // without width. Each is replaced and the document still opens.
    o.insert(QStringLiteral("nextSeq"), 1);
    o.insert(QStringLiteral("dpr"), 17);
    o.insert(QStringLiteral("crop"), QJsonArray{1, 2, 0, 5});
    // json() returns objects only, so the array is wrapped in one and taken out again. The series
    // leaves out its start and format, which become 1 and Arabic, and the current series falls to
    // it.
    o.insert(QStringLiteral("series"), json(R"({"s":[{"id":4}]})").value(QStringLiteral("s")));
    const auto d = readDocument(o);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->items.size(), 4);
    EXPECT_EQ(d->items[0].id, 7u);
    EXPECT_EQ(d->items[0].kind, Kind::Rect);
    // Fresh ids follow the largest, in file order; an id past the 31-bit range asks for one too.
    EXPECT_EQ(d->items[1].id, 8u);
    // Ids 9 and 10 are free because the items that carried them in the file were dropped.
    EXPECT_EQ(d->items[2].id, 9u);
    EXPECT_EQ(d->items[3].id, 10u);
    // The stored seq of 3,000,000,000 lies past the range too. It is replaced by one that is not
    // zero and leaves the counter within 2^31.
    EXPECT_NE(d->items[3].seq, 0u);
    EXPECT_LE(d->nextSeq, 2147483648u);
    EXPECT_EQ(d->nextId, 11u);
    EXPECT_EQ(d->dpr, 1.0);
    EXPECT_EQ(d->crop, QRect(0, 0, 100, 80));
    EXPECT_EQ(d->series, (QList<Series>{Series{4, 1, NumberFormat::Arabic}}));
    EXPECT_EQ(d->currentSeries, 4u);

    // Six hex digits after a hash are taken in either case and made opaque. Eight digits, a
    // missing hash or a colour name leave the default.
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
    // Redactions go to the bottom, spotlights above them and the rest on top, each group in file
    // order: 2 and 5, then 3, then 1 and 4.
    EXPECT_EQ(order, (QList<std::uint32_t>{2, 5, 3, 1, 4}));
    // The counter goes one past the largest stored seq, 9, though the item holding it is not the
    // last in the file.
    EXPECT_EQ(d->nextSeq, 10u);
}

TEST(DocumentFile, RedactColourWrittenOnlyWhenItShows)
{
    Item item;
    item.kind = Kind::Redact;
    item.style.redact = RedactMode::Blur;
    // A blur has no use for the colour, so it is left out of the file; a solid cover is painted
    // with it.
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
    // The saved file must be readable and writable by its owner alone, whatever the picture shows.
    ASSERT_TRUE(savePackageFile(path, bytes));
    // The struct keyword is needed because a function of the same name hides the type.
    struct stat st { };
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QProcess unzip;
    // With -Z1 unzip prints the bare names in archive order, so the comparison also fixes doc.json
    // ahead of base.png.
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
    // Without a picture there is nothing to pack, and the result is empty bytes.
    EXPECT_TRUE(pack(d, QImage(), {}).isEmpty());
}

TEST(Package, DamagedArchives)
{
    QString error;
    EXPECT_FALSE(unpack(QByteArray("not a zip"), &error));
    EXPECT_EQ(error, QStringLiteral("标注文件已损坏。"));
    Document d = sample();
    // The archive itself is well formed, but its picture is 10 pixels wider than the canvas.
    // unpack() is what compares the two and refuses.
    const QImage wider = picture(QSize(d.canvas.width() + 10, d.canvas.height()));
    error.clear();
    EXPECT_FALSE(unpack(pack(d, wider, {}), &error));
    EXPECT_EQ(error, QStringLiteral("标注文件已损坏。"));
    QByteArray bytes = pack(d, picture(d.canvas), {});
    // In a PNG the four letters IHDR are followed by 13 bytes of data and a four-byte checksum, so
    // offset 20 is the checksum's last byte. The size stays readable and only the check fails.
    bytes[bytes.indexOf("IHDR") + 20] ^= 0x55;
    EXPECT_FALSE(unpack(bytes));
}

TEST(Package, WhatNoEditorMakesIsRefusedAsDamaged)
{
    const auto pen = [](qsizetype points) {
        Item item;
        item.kind = Kind::Pen;
        item.id = 1;
        // The remainders keep every point on the 64 x 48 canvas, so the number of points is the
        // only thing that can cause a refusal.
        for (qsizetype k = 0; k < points; ++k)
            item.points.append(QPointF(k % 64, k % 48));
        return item;
    };
    const auto text = [](qsizetype length) {
        Item item;
        item.kind = Kind::Text;
        item.id = 1;
        item.points = {{1, 1}};
        // This character takes three bytes in UTF-8. A text of maxItemText of them must still
        // open, so the limit counts characters and not bytes.
        item.text = QString(length, QChar(0x4E2D));
        return item;
    };
    struct Case {
        const char* what;
        QList<Item> items;
        bool read;
    };
    // Each limit is tried at its exact value and one past it. Five full pens are each allowed
    // alone and fail only by their total.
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
        // The copies made from one pen share an id and would be dropped as repeats before their
        // points added up, so each gets its own.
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
    // Three badges at x = 50, 150 and 250 show 1, 2 and 3.
    for (std::uint32_t id = 1; id <= 3; ++id) {
        Item n;
        n.id = id;
        n.seq = id;
        n.kind = Kind::Number;
        n.series = 1;
        n.points = {QPointF(50.0 + 100 * (id - 1), 50)};
        d.items.append(n);
    }
    // This text lies inside the crop but has no characters, so only its emptiness can keep it out
    // of the project.
    Item empty;
    empty.id = 4;
    empty.kind = Kind::Text;
    empty.points = {QPointF(200, 50)};
    d.items.append(empty);
    d.nextId = 5;
    // The crop runs from x = 110 to 399 and loses the first badge. The second moves to 150 - 110 =
    // 40 and is pinned to 2, or it would now count as 1. The third needs no pin, as counting on
    // from 2 gives it 3.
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
    // A crop that misses the picture gives a package with a null picture.
    EXPECT_TRUE(projectFor(d, picture(d.canvas), QRect(500, 500, 10, 10)).picture.isNull());
}

namespace {

// The most the process's resident memory has reached since the last reset.
std::int64_t peakBytes()
{
    // The kernel gives the peak in kB on the VmHWM line, hence the factor of 1024. The result is
    // -1 when the file cannot be opened or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The file is read in one go because files under /proc report a size of zero.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Lets the peak start again from what is resident now.
void resetPeak()
{
    // Of the values this file takes, 5 is the one that resets VmHWM. If it cannot be opened, the
    // old peak stands.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The texts of a document's file that a reader may meet: as written,
// indented, with a byte order mark, a key given twice, items that are not
// objects, and cut short, broken or deeply nested.
QList<QByteArray> textsOf(const Document& d, QRandomGenerator& random)
{
    const QJsonObject o = writeDocument(d);
    const QByteArray compact = QJsonDocument(o).toJson(QJsonDocument::Compact);
    QList<QByteArray> texts{
        compact, QJsonDocument(o).toJson(QJsonDocument::Indented), "\xEF\xBB\xBF  " + compact + "\n"};
    QByteArray twice = compact;
    // The extra keys go in right after the opening brace and end in a comma, ahead of the real
    // ones. Both ways of reading must agree on which of the two values counts.
    twice.insert(1, R"("items":[{"id":1,"kind":"rect","points":[[1,1],[5,5]]}],"series":7,"dpr":3,)");
    texts.append(twice);
    QByteArray strays = compact;
    // The searched text is 9 characters long, so this is the place just after the bracket. The
    // inserted entries end in a comma and so need a first item behind them.
    const qsizetype items = strays.indexOf(R"("items":[)") + 9;
    strays.insert(items, R"(12,"x",[1,[2]],null,{},{"id":"3"},)");
    texts.append(strays);
    // The bound is below the full length, so at least the closing brace is lost, and the text may
    // even be empty.
    texts.append(compact.left(qsizetype(random.bounded(int(compact.size())))));
    QByteArray broken = compact;
    // One byte is replaced by one of eight characters, mostly JSON punctuation. The text may still
    // parse by chance, which is why the outcome is compared and not assumed.
    broken[qsizetype(random.bounded(int(broken.size())))] = "{}[],:\"x"[random.bounded(8)];
    texts.append(broken);
    texts.append("[" + compact + "]");
    texts.append(compact + " x");
    // The document, its item list and the item add three levels around these arrays. 1021 thus
    // reaches 1024, the deepest Qt's parser accepts, and 1022 goes one past it. A reader that
    // parses each item alone has to count the outer levels itself.
    for (const int depth : {1000, 1021, 1022, 1030}) {
        QByteArray deep = compact;
        deep.insert(items, "{\"deep\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "},");
        texts.append(deep);
    }
    return texts;
}

} // namespace

// A document read from its text one item at a time is the document read
// from the parsed object, refused alike with the same words, whatever the
// text holds.
TEST(DocumentFile, ReadFromItsTextAsFromItsParsedObject)
{
    // A fixed seed makes the cuts and broken bytes the same on every run.
    QRandomGenerator random(5);
    for (quint32 seed = 1; seed <= 12; ++seed) {
        Document d = seededDocument(seed, QSize(300, 200), 25);
        if (seed % 3 == 0)
            d.series.append({77, 3, NumberFormat::Circled});
        for (const QByteArray& text : textsOf(d, random)) {
            QJsonParseError parse;
            const QJsonDocument parsed = QJsonDocument::fromJson(text, &parse);
            QString expectedError, error;
            // The expected result comes from parsing the whole text first and reading the object,
            // the way the other tests do.
            const std::optional<Document> expected = parse.error == QJsonParseError::NoError && parsed.isObject()
                ? readDocument(parsed.object(), &expectedError)
                : std::nullopt;
            // Text that is no JSON object never reaches the object reader, so its message is
            // filled in here.
            if (parse.error != QJsonParseError::NoError || !parsed.isObject())
                expectedError = QStringLiteral("标注文件已损坏。");
            const std::optional<Document> read = readDocument(text, &error);
            // Both must agree on success before either result is looked into.
            ASSERT_EQ(bool(read), bool(expected)) << seed << ": " << text.left(120).toStdString();
            if (read)
                EXPECT_EQ(*read, *expected) << seed;
            else
                EXPECT_EQ(error, expectedError) << seed << ": " << text.left(120).toStdString();
        }
    }
}

// A hundred thousand items are read holding the parsed text of one at a
// time: the peak is the text, the document and little more.
TEST(Package, ManyItemsAreReadOneParsedItemAtATime)
{
    Document d;
    d.canvas = QSize(640, 480);
    d.crop = QRect(QPoint(0, 0), d.canvas);
    for (int i = 0; i < 100000; ++i) {
        Item box;
        box.id = box.seq = std::uint32_t(i + 1);
        box.kind = Kind::Redact;
        // The remainders keep each 8 x 8 box on the canvas: the furthest ends at 637 of 640 across
        // and 477 of 480 down.
        box.points = rectPoints(QRect(i % 630, i / 630 % 470, 8, 8));
        box.seed = std::uint64_t(i) * 31;
        d.items.append(box);
    }
    d.nextId = d.nextSeq = 100001;
    const QByteArray bytes = pack(d, picture(d.canvas), {});
    // The source items are released and the peak reset before the first reading, so the growth
    // measured is that of reading alone.
    d.items.clear();
    resetPeak();
    const std::int64_t before = peakBytes();
    const auto back = unpack(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->document.items.size(), 100000);
    EXPECT_LT(peakBytes() - before, 120ll << 20) << "parsed whole, the items took over 200 MB at their peak";
}

// A picture entry longer than any PNG of the document's canvas is refused
// before it is inflated; one carrying megabytes of text beside the picture
// still opens.
TEST(Package, APictureEntryFarLongerThanItsCanvasNeedsIsRefusedUninflated)
{
    const QImage image = picture(QSize(320, 200));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inflating.qxedit"));
    // The picture needs 256,000 bytes as raw pixels, against the 256 MB asked for here.
    ASSERT_TRUE(writeInflatingPackage(path.toStdString(), image, 256ull << 20));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The archive stays below 1 MB, so its own size gives no hint of what it would inflate to.
    EXPECT_LT(bytes.size(), 1 << 20);
    // Reset after the file has been read in, so that its bytes and the making of the package are
    // not counted.
    resetPeak();
    const std::int64_t before = peakBytes();
    QString error;
    EXPECT_FALSE(unpack(bytes, &error));
    EXPECT_EQ(error, QStringLiteral("标注文件已损坏。"));
    EXPECT_LT(peakBytes() - before, 32ll << 20) << "the picture entry was inflated";

    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    QImageWriter writer(&buffer, "PNG");
    // Six million characters of comment make the PNG's contents far longer than its pixels need
    // while it remains a valid picture.
    writer.setText(QStringLiteral("Comment"), QString(6 << 20, QLatin1Char('q')));
    ASSERT_TRUE(writer.write(image));
    Document d;
    d.canvas = image.size();
    d.crop = image.rect();
    // Handing over the encoded bytes makes pack() store them as they are, comment included, where
    // an empty argument would have the picture encoded afresh.
    const auto opened = unpack(pack(d, image, png), &error);
    ASSERT_TRUE(opened) << error.toStdString();
    EXPECT_EQ(opened->picture, image);
}
