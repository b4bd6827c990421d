/*
 * Feeds ScrollStitcher generated page frames taken at chosen scroll offsets and compares the
 * stitched picture, pixel by pixel, with the same stretch of the page drawn whole. The usual path
 * runs from range, which lists the offsets, through feed, which hands add one frame per offset and
 * keeps the returned steps, to samePicture. A stitcher carries state from frame to frame, so the
 * order of the offsets is part of such a case. Other cases push the rows into files, fill a small
 * file system, reach the row limit, or call findShift, preview and transposeImage directly.
 */
#include "capture/longcapture/scroll_stitcher.h"

#include "tests/capture/longcapture/synthetic_page.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

using qx::capture::ScrollStitcher;
using qx::capture::transposeImage;

namespace {

using Offsets = std::vector<int>;

// Frames go in with an empty hint and false as the last argument. One step comes back per offset,
// so steps[i] belongs to offsets[i]. Sideways, each frame is transposed, which turns the page's
// vertical scroll into a horizontal one.
std::vector<ScrollStitcher::Step> feed(
    ScrollStitcher& stitcher, const SyntheticPage& page, const Offsets& offsets, bool sideways = false)
{
    std::vector<ScrollStitcher::Step> steps;
    for (int offset : offsets) {
        const QImage frame = page.frame(offset);
        steps.push_back(stitcher.add(sideways ? transposeImage(frame) : frame, {}, false));
    }
    return steps;
}

// Each name is followed by a space, the last one too, so expected strings have to end with a
// space.
std::string statuses(const std::vector<ScrollStitcher::Step>& steps)
{
    std::string out;
    for (const auto& s : steps)
        out += ScrollStitcher::statusName(s.status).toStdString() + " ";
    return out;
}

::testing::AssertionResult samePicture(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", expected "
                                             << expected.width() << "x" << expected.height();
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if ((actual.pixel(x, y) & 0xffffff) != (expected.pixel(x, y) & 0xffffff))
                return ::testing::AssertionFailure() << "first difference at " << x << "," << y;
        }
    }
    return ::testing::AssertionSuccess();
}

// Ends on `to` even when the step doesn't divide the distance: range(0, 1500, 61) runs to 1464 and
// then adds 1500, so its last move is 36 rows. The step must not be 0, and `from` must not lie
// beyond `to` in the step's direction, since back() needs an entry.
Offsets range(int from, int to, int step)
{
    Offsets out;
    for (int y = from; step > 0 ? y <= to : y >= to; y += step)
        out.push_back(y);
    if (out.back() != to)
        out.push_back(to);
    return out;
}

ScrollStitcher makeStitcher(ScrollStitcher::Limits limits = {}, bool sideways = false)
{
    const QSize size(SyntheticPage::width, SyntheticPage::viewHeight);
    return ScrollStitcher(sideways ? size.transposed() : size, limits, 0, sideways);
}

TEST(ScrollStitcher, StitchesAPageScrolledDownWithItsBarsOnce)
{
    const SyntheticPage page(2400);
    ScrollStitcher stitcher = makeStitcher();
    const Offsets offsets = range(0, 1500, 61);
    const auto steps = feed(stitcher, page, offsets);
    for (std::size_t i = 0; i < steps.size(); ++i)
        ASSERT_EQ(steps[i].status, ScrollStitcher::Appended) << "step " << i << ": " << statuses(steps);
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].shift, offsets[i] - offsets[i - 1]) << "step " << i;
    EXPECT_EQ(stitcher.fixedTop(), SyntheticPage::header);
    EXPECT_EQ(stitcher.fixedBottom(), SyntheticPage::footer);
    EXPECT_TRUE(samePicture(stitcher.picture(), page.expected(0, 1500)));
    EXPECT_EQ(stitcher.frameCount(), int(offsets.size()));
}

TEST(ScrollStitcher, StitchesAPageScrolledUp)
{
    const SyntheticPage page(2400);
    ScrollStitcher stitcher = makeStitcher();
    const auto steps = feed(stitcher, page, range(1200, 300, -53));
    // Scrolling up gives negative shifts, 1200 to 1147 being -53, and the new rows have to go in
    // above the old ones.
    for (std::size_t i = 1; i < steps.size(); ++i) {
        ASSERT_EQ(steps[i].status, ScrollStitcher::Appended) << statuses(steps);
        EXPECT_LT(steps[i].shift, 0);
    }
    EXPECT_TRUE(samePicture(stitcher.picture(), page.expected(300, 1200)));
}

TEST(ScrollStitcher, StitchesSidewaysOnTransposedFrames)
{
    const SyntheticPage page(1600);
    ScrollStitcher stitcher = makeStitcher({}, true);
    const auto steps = feed(stitcher, page, range(0, 900, 70), true);
    for (const auto& s : steps)
        ASSERT_EQ(s.status, ScrollStitcher::Appended) << statuses(steps);
    EXPECT_TRUE(samePicture(stitcher.picture(), transposeImage(page.expected(0, 900))));
}

TEST(ScrollStitcher, ReportsUnchangedAndBehindAndAppendsOnlyNewRows)
{
    const SyntheticPage page(2400);
    ScrollStitcher stitcher = makeStitcher();
    // Offset 240 is reached at the sixth frame. The next four lie at or above it and show rows the
    // strip already has, so they are Behind, the second 240 included; 300 is the first to bring
    // new rows again.
    const auto steps = feed(stitcher, page, {0, 60, 120, 120, 180, 240, 180, 120, 180, 240, 300, 360});
    EXPECT_EQ(statuses(steps),
        "appended appended appended unchanged appended appended behind behind behind behind "
        "appended appended ");
    EXPECT_TRUE(samePicture(stitcher.picture(), page.expected(0, 360)));
}

TEST(ScrollStitcher, LosesAFrameThatJumpedTooFarAndGoesOn)
{
    const SyntheticPage page(2400);
    ScrollStitcher stitcher = makeStitcher();
    // The jump from 120 to 900 is Lost, yet the frame at 180 still joins on: it is matched with
    // the frame at 120, from before the loss, not with the one at 900.
    const auto steps = feed(stitcher, page, {0, 60, 120, 900, 180, 240});
    EXPECT_EQ(statuses(steps), "appended appended appended lost appended appended ");
    EXPECT_TRUE(samePicture(stitcher.picture(), page.expected(0, 240)));
}

TEST(ScrollStitcher, PlacesAFrameByATrustedHintWhenNothingMatches)
{
    const SyntheticPage page(2400);
    ScrollStitcher stitcher = makeStitcher();
    feed(stitcher, page, {0, 60});
    // The hint is exact, 60 + 840 = 900, and the last argument is true, unlike in feed. With
    // neither, the jump of 780 rows in the test above ends Lost.
    const ScrollStitcher::Step far = stitcher.add(page.frame(900), {840, true}, true);
    EXPECT_EQ(far.status, ScrollStitcher::Appended);
    EXPECT_TRUE(far.hinted);
    EXPECT_EQ(far.shift, 840);
    EXPECT_TRUE(stitcher.hintUsed());
}

TEST(ScrollStitcher, RefusesAFrameOfTheWrongSizeAndChangesNothing)
{
    const SyntheticPage page(1200);
    ScrollStitcher stitcher = makeStitcher();
    feed(stitcher, page, {0, 50});
    const int height = stitcher.height();
    EXPECT_EQ(stitcher.add(QImage(100, 100, QImage::Format_RGB32), {}, false).status, ScrollStitcher::Lost);
    EXPECT_EQ(
        stitcher.add(page.frame(100).convertToFormat(QImage::Format_RGB16), {}, false).status, ScrollStitcher::Lost);
    EXPECT_EQ(stitcher.height(), height);
    EXPECT_EQ(stitcher.frameCount(), 2);
}

// Linux marks a mapping whose file has been unlinked with (deleted) in this listing, so the count
// shows spilled chunks that no longer have a name. If the listing can't be opened, both calls give
// -1 and the comparison in the spill test fails.
int deletedMappings()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    return int(maps.readAll().count("(deleted)"));
}

TEST(ScrollStitcher, SpillsToPrivateFilesWithTheSameResult)
{
    const SyntheticPage page(2400);
    ScrollStitcher inMemory = makeStitcher();
    const Offsets offsets = range(0, 1500, 61);
    feed(inMemory, page, offsets);

    // Taken after the in-memory stitcher is filled, so that any mappings it made are in the
    // baseline and an increase comes from the spilled one.
    const int before = deletedMappings();
    ScrollStitcher::Limits limits;
    limits.memoryPixels = 0;
    ScrollStitcher spilled = makeStitcher(limits);
    feed(spilled, page, offsets);
    EXPECT_GT(deletedMappings(), before) << "no chunk lives in an unlinked file";
    const QImage picture = spilled.picture();
    EXPECT_TRUE(samePicture(picture, inMemory.picture()));
    spilled.reset();
    EXPECT_EQ(spilled.height(), 0);
    EXPECT_TRUE(spilled.picture().isNull());
}

// A tmpfs of `bytes` in a mount namespace of this process's own; empty when mounting is not allowed.
QString smallFileSystem(const QTemporaryDir& folder, const char* bytes)
{
    // A new mount namespace starts as a copy whose mounts may still propagate to the original.
    // Making the whole tree private first keeps the tmpfs below from showing up in the rest of the
    // system. Without the privileges for this, the caller skips its test.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return {};
    const QByteArray options = QByteArray("size=") + bytes + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder.path()).constData(), "tmpfs", 0, options.constData()) != 0)
        return {};
    return folder.path();
}

TEST(ScrollStitcher, AFullSpillFolderEndsFullWithTheRowsKept)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString tmpfs = smallFileSystem(folder, "1m");
    if (tmpfs.isEmpty())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmpfs));

    const SyntheticPage page(4000);
    ScrollStitcher::Limits limits;
    limits.memoryPixels = 0;
    ScrollStitcher stitcher = makeStitcher(limits);
    const Offsets offsets = range(0, 3600, 61);
    int lastAppended = -1;
    bool full = false;
    for (int offset : offsets) {
        const auto step = stitcher.add(page.frame(offset), {}, false);
        if (step.status == ScrollStitcher::Appended)
            lastAppended = offset;
        if (step.status == ScrollStitcher::Full) {
            full = true;
            break;
        }
    }
    EXPECT_TRUE(full) << "a 1 MiB spill folder cannot hold " << offsets.back() << " rows";
    EXPECT_TRUE(stitcher.full());
    ASSERT_GT(lastAppended, 0);
    // The rows stitched before the folder filled are the picture, made in memory.
    EXPECT_TRUE(samePicture(stitcher.picture(), page.expected(0, lastAppended)));
    // Mapped spill files keep the tmpfs busy, so the rows have to be released before it can be
    // unmounted.
    stitcher.reset();
    ::umount(QFile::encodeName(tmpfs).constData());
    // A null value means the variable was not set at all, so it is removed again rather than left
    // behind as an empty one.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

TEST(ScrollStitcher, EndsFullAtTheRowLimit)
{
    const SyntheticPage page(2400);
    ScrollStitcher::Limits limits;
    limits.maxRows = 400;
    ScrollStitcher stitcher = makeStitcher(limits);
    const auto steps = feed(stitcher, page, range(0, 600, 60));
    EXPECT_EQ(steps.back().status, ScrollStitcher::Full);
    EXPECT_TRUE(stitcher.full());
    EXPECT_EQ(stitcher.picture().height(), 400);
}

TEST(ScrollStitcher, LimitsRowsByPixelsAndDirection)
{
    // Rows of 1000 pixels give 536870, the whole part of 2^29 / 1000. For 100 pixels the same
    // division would give 5368709, and the lower cap of 2^20 rows applies. The sideways case stops
    // at 65535.
    EXPECT_EQ(ScrollStitcher(QSize(1000, 500), {}, 0, false).rowLimit(), 536870);
    EXPECT_EQ(ScrollStitcher(QSize(100, 500), {}, 0, false).rowLimit(), 1048576);
    EXPECT_EQ(ScrollStitcher(QSize(500, 100), {}, 0, true).rowLimit(), 65535);
}

TEST(ScrollStitcher, FindsIdenticalFramesUnchangedAndPlainFramesNowhere)
{
    const SyntheticPage page(1200);
    ScrollStitcher stitcher = makeStitcher();
    const auto a = ScrollStitcher::analyse(page.frame(100), 0);
    EXPECT_TRUE(stitcher.findShift(*a, *a, {}).unchanged);

    QImage caret = page.frame(100);
    for (int y = 100; y < 102; ++y)
        for (int x = 50; x < 52; ++x)
            caret.setPixel(x, y, qRgb(0, 0, 0));
    EXPECT_TRUE(stitcher.findShift(*a, *ScrollStitcher::analyse(caret, 0), {}).unchanged);

    QImage plain(SyntheticPage::width, SyntheticPage::viewHeight, QImage::Format_RGB32);
    plain.fill(qRgb(200, 200, 200));
    QImage plainer = plain;
    plainer.fill(qRgb(100, 100, 100));
    // The two plain frames differ in every pixel, so they are not unchanged, yet they have no
    // detail that could tell a shift. A false `found` therefore doesn't mean unchanged.
    const auto m = stitcher.findShift(*ScrollStitcher::analyse(plain, 0), *ScrollStitcher::analyse(plainer, 0), {});
    EXPECT_FALSE(m.found);
    EXPECT_FALSE(m.unchanged);

    const auto moved = stitcher.findShift(*a, *ScrollStitcher::analyse(page.frame(137), 0), {});
    EXPECT_TRUE(moved.found);
    EXPECT_EQ(moved.shift, 37);
    EXPECT_EQ(moved.staticTop, SyntheticPage::header);
    EXPECT_GE(moved.staticBottom, SyntheticPage::footer); // blank page rows above the footer stay too
}

TEST(ScrollStitcher, PreviewShowsTheNewestEndScaled)
{
    const SyntheticPage page(2400);
    ScrollStitcher stitcher = makeStitcher();
    feed(stitcher, page, range(0, 600, 60));
    // A box shorter than the scaled strip is filled completely, while a very tall one gets the
    // whole strip at its own length. The scale here is one half and an odd height rounds up: 841
    // rows would give 421.
    const QImage preview = stitcher.preview(QSize(160, 100));
    EXPECT_EQ(preview.size(), QSize(160, 100));
    const QImage whole = stitcher.preview(QSize(160, 100000));
    EXPECT_EQ(whole.size(), QSize(160, (stitcher.height() + 1) / 2));
}

// The rows of the newest frame reach the strip late; a picture taken at any step still has them.
TEST(ScrollStitcher, APictureTakenBetweenStepsIsTheStitchSoFar)
{
    const SyntheticPage page(2400);
    for (const bool spill : {false, true}) {
        ScrollStitcher::Limits limits;
        if (spill)
            limits.memoryPixels = 0;
        ScrollStitcher stitcher = makeStitcher(limits);
        // These offsets scroll up to 600. The next run goes back over rows already held, and 982
        // is its first offset past 900 to add at the other end. The same stitcher goes on after
        // each picture, so taking one must not disturb the rows still waiting.
        feed(stitcher, page, range(900, 600, -70));
        EXPECT_TRUE(samePicture(stitcher.picture(), page.expected(600, 900))) << "spill " << spill;
        feed(stitcher, page, range(650, 1400, 83));
        EXPECT_TRUE(samePicture(stitcher.picture(), page.expected(600, 1400))) << "spill " << spill;
        feed(stitcher, page, {1300, 1200, 1350, 1500});
        EXPECT_TRUE(samePicture(stitcher.picture(), page.expected(600, 1500))) << "spill " << spill;
    }
}

TEST(TransposeImage, SwapsRowsAndColumns)
{
    // Each pixel carries its own coordinates in red and green, which fit a byte at 70 by 130, so
    // one that lands in the wrong place shows.
    QImage picture(70, 130, QImage::Format_ARGB32);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 70; ++x)
            picture.setPixel(x, y, qRgba(x, y, x ^ y, 255));
    const QImage t = transposeImage(picture);
    ASSERT_EQ(t.size(), QSize(130, 70));
    EXPECT_EQ(t.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 70; ++x)
            ASSERT_EQ(t.pixel(y, x), picture.pixel(x, y));
    EXPECT_EQ(transposeImage(QImage(3, 2, QImage::Format_RGB16)).format(), QImage::Format_RGB32);
    EXPECT_TRUE(transposeImage(QImage()).isNull());
}

TEST(ScrollStitcher, NamesItsStatuses)
{
    EXPECT_EQ(ScrollStitcher::statusName(ScrollStitcher::Waiting), u"waiting");
    EXPECT_EQ(ScrollStitcher::statusName(ScrollStitcher::Full), u"full");
    EXPECT_EQ(ScrollStitcher::statusName(9), QString());
}

} // namespace
