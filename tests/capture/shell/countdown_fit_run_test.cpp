// The delayed capture's badge as the user meets it, started from the tray
// menu in Chinese, English and Russian: its caption lies whole on it, read
// from the screen's pixels, and the badge stays on its monitor. Review
// pictures go under tests/review/countdown.
#include "tests/capture/shell/fit_run.h"
#include "tests/capture/shell/plugin_windows.h"
#include "tests/host/stand_in_host.h"
#include "tests/support/fit_desktop.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace qx::testhost;

namespace {

constexpr auto patience = 60s;
const char* const locales[] = {"zh", "en", "ru"};

class CountdownFitRun : public FitRun {};

// How far the caption's ink, the white of its letters right of the number,
// stays off the badge's right edge; -1 when the badge shows no caption.
int roomRightOfTheCaption(const QImage& badge, double scale)
{
    const QRgb fill = badge.pixel(badge.width() - 3, badge.height() / 2);
    const auto ink = [&](QRgb p) {
        return std::max({std::abs(qRed(p) - qRed(fill)), std::abs(qGreen(p) - qGreen(fill)),
                   std::abs(qBlue(p) - qBlue(fill))})
            > 48;
    };
    const int corner = int(std::ceil(8 * scale)) + 2; // the rounded corners' own edge
    int right = -1;
    for (int y = corner; y < badge.height() - corner; ++y)
        for (int x = int(std::lround(64 * scale)); x < badge.width(); ++x)
            if (ink(badge.pixel(x, y)))
                right = std::max(right, x);
    return right < 0 ? -1 : badge.width() - 1 - right;
}

TEST_F(CountdownFitRun, TheCaptionLiesWholeOnTheBadge)
{
    const auto own = desktop.managerUnlessRunning();
    ASSERT_TRUE(!own || own->manages()) << own->failure();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        auto host = start(locale);
        const pid_t pid = host->process().pid();
        ASSERT_TRUE(host->notify("menu", {{"id", "delay10"}}));
        // The badge alone is shown for the ten seconds; it is read once it has settled.
        std::optional<PluginWindow> badge;
        QImage shot, last;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            const std::vector<PluginWindow> shown = shownPluginWindows(pid);
            if (shown.size() != 1)
                continue;
            badge = shown.front();
            last = shot;
            shot = QGuiApplication::primaryScreen()
                       ->grabWindow(0, badge->x, badge->y, badge->width, badge->height)
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
            if (!last.isNull() && last == shot && roomRightOfTheCaption(shot, desktop.factor()) >= 0)
                break;
        }
        ASSERT_TRUE(badge) << host->process().fullLog();
        if (const std::string folder = desktop.reviewFolder(); !folder.empty()) {
            QDir().mkpath(QString::fromStdString(folder));
            shot.save(QString::fromStdString(folder + "/countdown-" + locale + ".png"));
        }
        EXPECT_TRUE(screen.contains(QRect(badge->x, badge->y, badge->width, badge->height)))
            << "the badge leaves the screen";
        EXPECT_GE(roomRightOfTheCaption(shot, desktop.factor()), 8)
            << "the caption runs to the badge's edge in a " << badge->width << " px badge";
        shutDown(*host);
    }
}

} // namespace
