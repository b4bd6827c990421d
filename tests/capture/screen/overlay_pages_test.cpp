// The overlays drawn by the software renderer give their backing stores'
// pages back while hidden, after the warm-up and after a capture's graphics
// went; the next capture still shows the whole frozen screen.

#include "tests/capture/screen/capture_driver.h"
#include "tests/capture/screen/log_lines.h"
#include "tests/capture/screen/x_display.h"

#include <QFile>
#include <QScreen>

using namespace capture_test;
using qx::platform::movePointer;
using screen_test::XDisplay;

namespace {

const QRect leftHalf(0, 0, 960, 1080);
const QRect rightHalf(960, 0, 960, 1080);

// The places of a coarse grid over the top of the screen, clear of the
// magnifier at the pointer below, where the screen shows no pixel of the
// painted desktop, dimmed or not: black where a frame left pages unpainted.
QStringList unpainted()
{
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QStringList places;
    for (int y = 8; y < 480; y += 40)
        for (int x = 8; x < shown.width(); x += 40)
            if ((shown.pixel(x, y) & 0xFFFFFFu) == 0)
                places << QStringLiteral("%1,%2").arg(x).arg(y);
    return places;
}

// The resident bytes of this process's shared writable mappings of at least
// `size` bytes (the X server's shared-memory segments of the backing stores).
qint64 largeSharedResident(qint64 size)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    qint64 resident = 0;
    bool counted = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2 && words[0].contains('-') && !words[0].endsWith(':')) {
            const QList<QByteArray> ends = words[0].split('-');
            const qint64 length = ends.value(1).toLongLong(nullptr, 16) - ends.value(0).toLongLong(nullptr, 16);
            counted = length >= size && words[1].startsWith("rw") && words[1].endsWith('s');
        } else if (counted && words.value(0) == "Rss:") {
            resident += words.value(1).toLongLong() * 1024;
        }
    }
    return resident;
}

TEST(OverlayPages, CapturesAfterTheWarmUpAndAfterTheGraphicsWentShowTheWholeScreen)
{
    XDisplay display;
    display.paintRoot({{leftHalf, 0x336699}, {rightHalf, 0xCC5500}});
    movePointer({700, 900});
    const LogLines warmed(QStringLiteral("Screen capture: 1 overlay(s) warmed in "));
    CaptureDriver driver;
    driver.capture->prewarmIn(0);
    ASSERT_TRUE(driver.waitFor([&] { return !warmed.lines().isEmpty(); }));
    driver.settle();
    const QSize screen
        = QGuiApplication::primaryScreen()->size() * QGuiApplication::primaryScreen()->devicePixelRatio();
    const qint64 store = qint64(screen.width()) * screen.height() * 4;
    constexpr qint64 slack = 1 << 20;

    for (const char* after : {"the warm-up", "the graphics went"}) {
        SCOPED_TRACE(after);
        // The warm-up gives them back before it says it is done; a capture's graphics go later.
        if (after != std::string("the warm-up"))
            driver.waitFor([&] { return largeSharedResident(store) < slack; }, 30000);
        EXPECT_LT(largeSharedResident(store), slack) << "the hidden overlay kept its backing store";
        ASSERT_TRUE(driver.startAndWait());
        EXPECT_GE(largeSharedResident(store), store - slack) << "the capture drew in no shared backing store";
        QStringList places;
        // Waits for the frame to reach the screen; pages left unpainted stay black.
        driver.waitFor([&] { return (places = unpainted()).isEmpty(); }, 3000);
        EXPECT_TRUE(places.isEmpty()) << "black at " << places.join(QLatin1Char(' ')).toStdString();
        driver.capture->setReleaseDelay(200);
        driver.key(XK_Escape);
        ASSERT_TRUE(driver.waitIdle());
    }
}

} // namespace

int main(int argc, char** argv)
{
    return runCaptureTests(argc, argv);
}
