/*
 * Tests how pointer pictures are read, scaled, animated and chosen. The helpers build icon, cursor
 * and animated files byte by byte, from bitmap to directory to RIFF chunks, so each test knows the
 * colour, hot spot and timing it should get back. The CursorFiles tests add user settings in the
 * registry, which they write before they create the CursorPictures that reads them. The theme
 * tests read the Adwaita pointer installed on the machine and are skipped where it is absent.
 */
#include "capture/recording/cursor_pictures.h"
#include "capture/recording/theme_cursors.h"

#include "qx/platform/registry.h"

#include <QFile>

#include <QTemporaryDir>
#include <cstring>

#include <gtest/gtest.h>

using namespace qx::capture::recording;
using qx::platform::RegistryHive;
using qx::platform::RegistryValue;

namespace {

// The key holds both the pointer size and the file for each system pointer, under the current
// user.
constexpr const char* cursorsKey = "Control Panel\\Cursors";

void put16(QByteArray& b, int v)
{
    // Low byte first, as these file formats store numbers: 0x0128 becomes 28 01.
    b.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
}

void put32(QByteArray& b, std::uint32_t v)
{
    put16(b, static_cast<int>(v & 0xFFFF));
    put16(b, static_cast<int>(v >> 16));
}

QByteArray bitmapHeader(int w, int h, int bits, int colours)
{
    QByteArray b;
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(w));
    // The header in an icon or cursor file gives twice the height, because the colour rows and the
    // AND mask rows both count: 32 is stored as 64.
    put32(b, static_cast<std::uint32_t>(2 * h));
    put16(b, 1);
    put16(b, bits);
    for (int i = 0; i < 4; ++i)
        put32(b, 0);
    put32(b, static_cast<std::uint32_t>(colours));
    put32(b, 0);
    return b;
}

// 1-bit rows, bottom-up, padded to 4 bytes.
QByteArray bitRows(int w, int h, const std::function<bool(int, int)>& bit)
{
    QByteArray b;
    // Rows are rounded up to whole 32-bit words: 32 pixels take 4 bytes and 48 take 8. The highest
    // bit of a byte is its leftmost pixel, so x = 16 is bit 0x80 of byte 2.
    const int stride = (w + 31) / 32 * 4;
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            if (bit(x, y))
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        }
        b += row;
    }
    return b;
}

// A 32-bit image of one colour with alpha, and an empty AND mask.
QByteArray colourImage(int size, QRgb argb)
{
    QByteArray b = bitmapHeader(size, size, 32, 0);
    for (int i = 0; i < size * size; ++i)
        put32(b, argb);
    // The mask is clear everywhere, so it marks nothing as transparent and the alpha of the pixels
    // alone decides.
    return b + bitRows(size, size, [](int, int) { return false; });
}

// A monochrome image: XOR and AND bits.
QByteArray monochromeImage(
    int size, const std::function<bool(int, int)>& xorBit, const std::function<bool(int, int)>& andBit)
{
    // The two colours announced in the header are the black and white entries that follow it. The
    // XOR rows must come before the AND rows.
    QByteArray b = bitmapHeader(size, size, 1, 2);
    put32(b, 0x000000);
    put32(b, 0xFFFFFF);
    return b + bitRows(size, size, xorBit) + bitRows(size, size, andBit);
}

struct Entry {
    int width;
    int hotX, hotY;
    QByteArray image;
};

// Builds an icon file for type 1 or a cursor file for type 2. Offsets count from the start of the
// file, past the 6-byte header and 16 bytes per entry, so with three entries the first image
// starts at 54.
QByteArray directory(int type, const std::vector<Entry>& entries)
{
    QByteArray b;
    put16(b, 0);
    put16(b, type);
    put16(b, static_cast<int>(entries.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    for (const Entry& e : entries) {
        // Width and height have one byte each, and 256 is stored as 0. The height is written equal
        // to the width, so images here must be square.
        b.append(static_cast<char>(e.width == 256 ? 0 : e.width)).append(static_cast<char>(e.width));
        b.append('\0').append('\0');
        // These two fields hold the hot spot only in a cursor file. In an icon file they mean
        // planes and bit depth, so the numbers given there must not be taken as a hot spot.
        put16(b, e.hotX);
        put16(b, e.hotY);
        put32(b, static_cast<std::uint32_t>(e.image.size()));
        put32(b, offset);
        offset += static_cast<std::uint32_t>(e.image.size());
    }
    for (const Entry& e : entries)
        b += e.image;
    return b;
}

QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray b(id, 4);
    put32(b, static_cast<std::uint32_t>(body.size()));
    b += body;
    // Chunks start at even offsets. The padding byte is not counted in the size written above, so
    // a reader has to skip it by itself.
    if (body.size() % 2)
        b.append('\0');
    return b;
}

// Puts the icons into a RIFF file of form ACON. An empty sequence or rate list leaves its chunk
// out, which lets a test check what the reader falls back to.
QByteArray animated(const std::vector<QByteArray>& icons, const std::vector<std::uint32_t>& sequence,
    const std::vector<std::uint32_t>& rates, std::uint32_t defaultRate)
{
    QByteArray header;
    put32(header, 36);
    put32(header, static_cast<std::uint32_t>(icons.size()));
    // The step count is the length of the sequence, so a file without one says 0 steps, and the
    // reader is still expected to return its frames.
    put32(header, static_cast<std::uint32_t>(sequence.size()));
    for (int i = 0; i < 4; ++i)
        put32(header, 0);
    put32(header, defaultRate);
    put32(header, 1);
    QByteArray frames("fram");
    for (const QByteArray& icon : icons)
        frames += chunk("icon", icon);
    QByteArray seq, rate;
    for (std::uint32_t s : sequence)
        put32(seq, s);
    for (std::uint32_t r : rates)
        put32(rate, r);
    QByteArray body = QByteArray("ACON") + chunk("anih", header) + chunk("LIST", frames);
    if (!rates.empty())
        body += chunk("rate", rate);
    if (!sequence.empty())
        body += chunk("seq ", seq);
    QByteArray riff("RIFF");
    put32(riff, static_cast<std::uint32_t>(body.size()));
    return riff + body;
}

QRgb centre(const CursorPicture& p)
{
    // The test images have one colour each, and the middle lies away from edges that scaling could
    // blend.
    return p.image.pixel(p.image.width() / 2, p.image.height() / 2);
}

class CursorFiles : public ::testing::Test {
protected:
    QTemporaryDir root;
    // Each test gets a new temporary directory as its platform root, so settings written by one
    // test do not reach the next.
    void SetUp() override { qputenv("QX_PLATFORM_ROOT", root.path().toLocal8Bit()); }
    void TearDown() override { qunsetenv("QX_PLATFORM_ROOT"); }

    QString file(const char* name, const QByteArray& data)
    {
        const QString path = root.filePath(QString::fromLatin1(name));
        QFile f(path);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The file is closed, and so flushed, when f goes out of scope.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
};

} // namespace

TEST(CursorPictures, IconDirectoryPicksTheNearestEntryAtLeastAsWide)
{
    const QByteArray data = directory(2,
        {{16, 1, 1, colourImage(16, 0xFFFF0000)}, {32, 4, 8, colourImage(32, 0xFF00FF00)},
            {48, 6, 6, colourImage(48, 0xFF0000FF)}});
    struct Case {
        int size;
        QRgb colour;
        QPoint hot;
    };
    // Size 24 takes the 32 entry and scales its hot spot (4, 8) to (3, 6). Size 64 has no entry as
    // wide, so the largest is enlarged and (6, 6) becomes (8, 8). Size 8 halves the 16 entry,
    // where 0.5 rounds up to 1.
    const Case cases[]
        = {{24, 0xFF00FF00, {3, 6}}, {32, 0xFF00FF00, {4, 8}}, {64, 0xFF0000FF, {8, 8}}, {8, 0xFFFF0000, {1, 1}}};
    for (const Case& c : cases) {
        const CursorPicture p = readIconDirectory(data, c.size);
        ASSERT_FALSE(p.image.isNull()) << c.size;
        EXPECT_EQ(p.image.width(), c.size);
        EXPECT_EQ(centre(p), c.colour) << c.size;
        EXPECT_EQ(p.hotSpot, c.hot) << c.size;
        EXPECT_GT(p.serial, 0u);
    }
    // An icon entry's hot spot is its middle.
    EXPECT_EQ(readIconDirectory(directory(1, {{32, 4, 8, colourImage(32, 0xFF00FF00)}}), 32).hotSpot, QPoint(16, 16));

    // The table ends at byte 54, so 20 bytes cut it short and 100 bytes leave only 6 bytes of
    // pixels after the first bitmap header. Type 3 is neither icon nor cursor, and "BM" is too
    // short for a header.
    for (const QByteArray& bad : {QByteArray(), data.left(20), data.left(100),
             directory(3, {{32, 0, 0, colourImage(32, 0xFF00FF00)}}), directory(2, {{32, 0, 0, QByteArray("BM")}})})
        EXPECT_TRUE(readIconDirectory(bad, 32).image.isNull());
}

TEST(CursorPictures, MasksGiveTransparencyAndInversion)
{
    // A classic text beam: a white bar that inverts (AND and XOR set), black ends.
    const QByteArray beam = directory(2,
        {{32, 16, 16,
            monochromeImage(
                32, [](int x, int y) { return x == 16 && y > 2; }, [](int x, int y) { return x != 16 || y > 2; })}});
    // Read at its own size, so no scaling blends neighbouring pixels and single ones can be
    // checked. Outside column 16 the AND bit is set over black, which leaves the screen as it is.
    const CursorPicture p = readIconDirectory(beam, 32);
    ASSERT_FALSE(p.image.isNull());
    ASSERT_FALSE(p.invertMask.isNull());
    EXPECT_EQ(qAlpha(p.image.pixel(16, 10)), 0);
    EXPECT_EQ(p.invertMask.pixelColor(16, 10).alpha(), 255);
    EXPECT_EQ(p.image.pixel(16, 1), 0xFF000000u); // AND clear, XOR black: opaque black
    EXPECT_EQ(qAlpha(p.image.pixel(3, 3)), 0);
    EXPECT_EQ(p.invertMask.pixelColor(3, 3).alpha(), 0);

    // A colour bitmap without alpha uses its mask; nothing inverts.
    QImage colour(4, 4, QImage::Format_ARGB32);
    // Alpha is 0 in every pixel, which would make the picture invisible if it were used. The mask
    // decides instead: black keeps a pixel, and it comes out as opaque red.
    colour.fill(0x00FF0000);
    QImage mask(4, 4, QImage::Format_ARGB32);
    mask.fill(Qt::black);
    mask.setPixel(0, 0, 0xFFFFFFFF);
    colour.setPixel(0, 0, 0); // AND set over black: transparent, no inversion
    const CursorPicture masked = composeCursorPicture(colour, mask, {1, 2});
    EXPECT_EQ(qAlpha(masked.image.pixel(0, 0)), 0);
    EXPECT_EQ(masked.image.pixel(1, 1), 0xFFFF0000u);
    EXPECT_TRUE(masked.invertMask.isNull());
    EXPECT_EQ(masked.hotSpot, QPoint(1, 2));
    EXPECT_TRUE(composeCursorPicture(QImage(), QImage(), {}).image.isNull());
}

TEST(CursorPictures, AnimatedFilesFollowTheirSequenceAndRates)
{
    const QByteArray red = directory(2, {{32, 0, 0, colourImage(32, 0xFFFF0000)}});
    const QByteArray blue = directory(2, {{32, 0, 0, colourImage(32, 0xFF0000FF)}});
    // The rates belong to the steps and not to the icons. End times are in units of 100 ns and
    // come from the running total of 2, 3 and 7 sixtieths: the second is 500000, where adding the
    // rounded steps would give 499999. The default rate of 9 plays no part.
    const CursorAnimation a = readCursorFile(animated({red, blue}, {1, 0, 1}, {2, 0, 4}, 9), 32);
    ASSERT_EQ(a.frames.size(), 3u);
    EXPECT_EQ(centre(a.frames[0]), 0xFF0000FFu);
    EXPECT_EQ(centre(a.frames[1]), 0xFFFF0000u);
    // Rates in 1/60 s, 0 counting as 1.
    EXPECT_EQ(a.endTimes, (std::vector<std::int64_t>{2 * 10'000'000 / 60, 3 * 10'000'000 / 60, 7 * 10'000'000 / 60}));
    // Without "seq " and "rate": the frames in order at the default rate.
    const CursorAnimation plain = readCursorFile(animated({red, blue}, {}, {}, 6), 32);
    EXPECT_EQ(plain.endTimes, (std::vector<std::int64_t>{1'000'000, 2'000'000}));
    // A sequence naming a frame that does not exist makes the whole file unusable.
    EXPECT_TRUE(readCursorFile(animated({red, blue}, {0, 5}, {}, 6), 32).frames.empty());
    // A plain file is one still frame.
    const CursorAnimation still = readCursorFile(red, 32);
    EXPECT_EQ(still.endTimes, (std::vector<std::int64_t>{10'000'000}));
}

TEST_F(CursorFiles, PointerSizeFromTheUserSetting)
{
    struct Case {
        std::optional<std::uint32_t> base;
        double scale;
        int size;
    };
    // 48 * 1.5 is 72. A base of 600 is refused and not cut down, so it gives the default 32, as a
    // missing value does. The scaled result is kept within 16 to 256: 320 becomes 256 and 3.2
    // becomes 16.
    const Case cases[] = {{48, 1.5, 72}, {600, 1, 32}, {std::nullopt, 1, 32}, {32, 10, 256}, {32, 0.1, 16}};
    for (const Case& c : cases) {
        if (c.base)
            qx::platform::writeRegistryValue(
                RegistryHive::CurrentUser, cursorsKey, "CursorBaseSize", RegistryValue::dword(*c.base));
        else
            qx::platform::deleteRegistryValue(RegistryHive::CurrentUser, cursorsKey, "CursorBaseSize");
        EXPECT_EQ(CursorPictures(c.scale).cursorSize(), c.size) << c.scale;
    }
}

TEST_F(CursorFiles, SystemPointersUseTheUsersFileAndSize)
{
    const QByteArray red
        = directory(2, {{32, 2, 2, colourImage(32, 0xFFFF0000)}, {64, 4, 4, colourImage(64, 0xFFFF0000)}});
    // Blue has only a 64 entry and red has 32 and 64, so at pointer size 48 both frames come from
    // a 64 entry.
    const QByteArray blue = directory(2, {{64, 0, 0, colourImage(64, 0xFF0000FF)}});
    file("busy.ani", animated({red, blue}, {0, 1}, {6, 6}, 6));
    qputenv("QX_TEST_CURSORS", root.path().toLocal8Bit());
    // The path is stored with a variable in it, so the file is found only if the value is
    // expanded; the variable has to stay set until the file has been read.
    qx::platform::writeRegistryValue(RegistryHive::CurrentUser, cursorsKey, "Wait",
        {qx::platform::RegistryKind::ExpandString, "%QX_TEST_CURSORS%/busy.ani", 0});
    qx::platform::writeRegistryValue(RegistryHive::CurrentUser, cursorsKey, "CursorBaseSize", RegistryValue::dword(48));

    qx::platform::cursor::CursorImage watch;
    watch.serial = 7;
    watch.name = "watch";
    watch.width = watch.height = 24;
    // Green is in neither frame of the file, so it would show at once if the pointer's own picture
    // were used.
    watch.argb.assign(24 * 24, 0xFF00FF00);
    CursorPictures pictures(1.0);
    // The animation starts at the time of this first call, 100, and not at zero. Each frame lasts
    // 6/60 s, or 1000000 units, so the cycle of two starts again after 2000000.
    const CursorPicture* first = pictures.pictureAt(watch, 100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->image.width(), 48); // the 64 entry, scaled to the pointer size
    EXPECT_EQ(centre(*first), 0xFFFF0000u);
    EXPECT_EQ(centre(*pictures.pictureAt(watch, 100 + 1'000'000)), 0xFF0000FFu); // 0.1 s later
    EXPECT_EQ(centre(*pictures.pictureAt(watch, 100 + 2'000'000)), 0xFFFF0000u); // the cycle again

    // Without a file a system pointer is its own picture at the pointer size;
    // other pointers keep their size.
    qx::capture::recording::CursorAnimation beam = loadCursorAnimation(
        [] {
            qx::platform::cursor::CursorImage c;
            c.serial = 8;
            c.name = "xterm";
            c.width = c.height = 24;
            c.hotX = c.hotY = 12;
            c.argb.assign(24 * 24, 0xFF000000);
            return c;
        }(),
        48);
    ASSERT_EQ(beam.frames.size(), 1u);
    EXPECT_EQ(beam.frames[0].image.width(), 48);
    // The hot spot grows with the picture: 12 * 48 / 24 = 24.
    EXPECT_EQ(beam.frames[0].hotSpot, QPoint(24, 24));
    watch.name = "custom-thing";
    watch.serial = 9;
    EXPECT_EQ(pictures.pictureAt(watch, 0)->image.width(), 24);
    qunsetenv("QX_TEST_CURSORS");
}

namespace {

// The animated wait pointer of the theme this machine has.
const char* const themeWatch = "/usr/share/icons/Adwaita/cursors/watch";

QByteArray readWhole(const char* path)
{
    QFile file(QString::fromLatin1(path));
    // A file that is missing or unreadable gives an empty array, which the tests below take as the
    // sign to skip.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ThemeCursors, AnXcursorFileGivesTheFramesOfTheNearestSizeWithTheirDelays)
{
    const QByteArray watch = readWhole(themeWatch);
    if (watch.isEmpty())
        GTEST_SKIP() << "no Adwaita pointer theme";
    const CursorAnimation frames = readXcursorFile(watch, 26);
    ASSERT_EQ(frames.frames.size(), 60u);
    EXPECT_EQ(frames.frames[0].image.size(), QSize(24, 24));
    // Each of the 60 frames lasts 16 ms, and 1 ms is 10000 units of 100 ns, so the cycle ends at
    // 9600000.
    EXPECT_EQ(frames.endTimes.back(), 60 * 16 * 10'000);
    EXPECT_NE(frames.frames[0].image, frames.frames[30].image);
    EXPECT_EQ(readXcursorFile(watch, 90).frames.at(0).image.size(), QSize(96, 96));

    struct Broken {
        const char* name;
        QByteArray data;
    };
    QByteArray wide = watch;
    const auto put
        = [](QByteArray& data, qsizetype at, std::uint32_t value) { std::memcpy(data.data() + at, &value, 4); };
    std::uint32_t first = 0;
    // The file header takes 16 bytes, and the position is the third 32-bit field of the first
    // table entry, at byte 24. In the image itself the width follows four such fields, hence the
    // 16 added to the position below.
    std::memcpy(&first, watch.constData() + 16 + 8, 4); // where the first image is
    put(wide, first + 16, 0x10000);
    const Broken broken[] = {
        {"not a cursor file", QByteArray("RIFF0000ACON")},
        {"cut in its table", watch.first(40)},
        {"cut in a picture", watch.first(first + 100)},
        {"a picture wider than any pointer", wide},
    };
    for (const Broken& b : broken)
        EXPECT_TRUE(readXcursorFile(b.data, 24).frames.empty()) << b.name;
}

// The server shows one picture of an animated theme pointer; the recording
// plays the theme's frames in its place, and only for the theme's own picture.
TEST(ThemeCursors, AnAnimatedThemePointerPlaysWhereTheServerShowsOnePicture)
{
    if (readWhole(themeWatch).isEmpty())
        GTEST_SKIP() << "no Adwaita pointer theme";
    qputenv("XCURSOR_PATH", "/usr/share/icons");
    qputenv("XCURSOR_THEME", "Adwaita");
    const CursorAnimation theme = readXcursorFile(readWhole(themeWatch), 24);
    const QImage& first = theme.frames.at(0).image;
    struct Case {
        const char* name;
        bool sameAsTheTheme;
        bool plays;
    };
    // The same picture is shown in all three cases, apart from one pixel in the second. It plays
    // only when both the name and the pixels match the theme; under the name left_ptr it stays
    // still.
    const Case cases[] = {{"watch", true, true}, {"watch", false, false}, {"left_ptr", true, false}};
    std::uint64_t serial = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CursorPictures pictures(1.0);
        qx::platform::cursor::CursorImage shown;
        shown.serial = ++serial;
        shown.name = c.name;
        shown.width = first.width();
        shown.height = first.height();
        shown.hotX = theme.frames[0].hotSpot.x();
        shown.hotY = theme.frames[0].hotSpot.y();
        for (int y = 0; y < first.height(); ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(first.constScanLine(y));
            shown.argb.insert(shown.argb.end(), line, line + first.width());
        }
        if (!c.sameAsTheTheme)
            shown.argb[0] ^= 0xFF000000u;
        const CursorPicture* start = pictures.pictureAt(shown, 0);
        ASSERT_NE(start, nullptr);
        // Kept as an image of its own, so the comparison does not depend on what the second call
        // does to the picture behind the first pointer.
        const QImage atStart = start->image;
        // One unit into frame 30, halfway through the cycle; the test above makes sure that this
        // frame differs from frame 0.
        const CursorPicture* later = pictures.pictureAt(shown, 30 * 16 * 10'000 + 1);
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(later->image != atStart, c.plays);
    }
    qunsetenv("XCURSOR_THEME");
    qunsetenv("XCURSOR_PATH");
}
