// GIF export of a 60 s 1920 x 1080 screen clip (a page of text with a box
// moving over it and a band that scrolls every second), at 960 pixels and
// 10 and 15 frames a second: time, CPU and size of our export against
// ffmpeg's palettegen / paletteuse at the same size and rate.
#include "bench/recording/cpu_time.h"
#include "capture/recording/failure.h"
#include "capture/recording/gif_export.h"
#include "capture/recording/mp4_writer.h"
#include "capture/recording/recording_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace qx::capture;
using namespace qx::capture::recording;

namespace {

constexpr int seconds = 60;
constexpr int fps = 30;
constexpr int width = 1920;
constexpr int height = 1080;
constexpr int longest = 960;

// Writes the clip faster than real time through the recording's own encoder.
bool makeClip(const QString& path)
{
    Options options;
    options.region = QRect(0, 0, width, height);
    options.path = path;
    options.fps = fps;
    // The page is drawn once and kept unchanged; each frame starts as a copy of it, so the cost of
    // drawing the page is paid a single time.
    const QImage still = syntheticPicture(options.region.size());
    QImage frame(still.size(), QImage::Format_RGB32);
    try {
        VideoPipeline pipeline(options, path, EncoderCandidate{false, 1});
        for (int n = 0; n < seconds * fps; ++n) {
            // Copying the whole picture back wipes out the previous frame's box and band. A single
            // copy of all bytes works only while both images have the same size and bytes per
            // line.
            std::memcpy(frame.bits(), still.constBits(), static_cast<std::size_t>(still.sizeInBytes()));
            // Integer division holds the shift for 30 frames, then moves it 30 rows: frame 95 is
            // in second 3, so the shift is 90. At second 20 it reaches 600 and wraps to 0.
            const int shift = (n / fps) * 30 % 600; // the band scrolls once a second
            for (int y = 0; y < 200; ++y)
                std::memcpy(frame.scanLine(700 + y), still.constScanLine(100 + (y + shift) % 600), width * 4);
            // The box moves 4 pixels a frame and starts again at the left after 460 frames. Its
            // left edge is at most 1836, so its last column, 1905, stays inside the 1920 pixels of
            // a row.
            const QRect box = QRect(n * 4 % (width - 80), height / 2, 70, 35);
            for (int y = box.top(); y <= box.bottom(); ++y) {
                // QRect's right() is the last column inside the box, hence the + 1 for the
                // exclusive end that std::fill expects.
                auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
                std::fill(line + box.left(), line + box.right() + 1, qRgb(40, 110, 200));
            }
            // Times count 10,000,000 to the second. Multiplying before dividing keeps rounding
            // from adding up: frame 1 is at 333,333 and frame 3 at exactly 1,000,000. The product
            // needs 64 bits, as it passes the 32-bit range within the clip.
            pipeline.write(frame.constBits(), static_cast<std::int64_t>(n) * 10'000'000 / fps);
        }
        pipeline.finalize();
    } catch (const Failure& failure) {
        std::printf("gif_bench: making the clip failed: %s\n", qPrintable(failure.step()));
        return false;
    }
    return true;
}

void ours(const QString& input, const QString& output, int gifFps)
{
    GifExport::Options options;
    options.path = output;
    options.fps = gifFps;
    options.longest = longest;
    Control control;
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const Result r = GifExport::write(input, options, control, {});
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    if (!r.error.isEmpty()) {
        std::printf("quillet %2d fps: %s\n", gifFps, qPrintable(r.error));
        return;
    }
    std::printf("quillet %2d fps: %6.1f s, CPU %6.1f s, %7.2f MB, %lld frames\n", gifFps,
        static_cast<double>(timer.elapsed()) / 1000, cpu, static_cast<double>(r.bytes) / 1e6,
        static_cast<long long>(r.frames));
}

void reference(const QString& input, const QString& output, int gifFps)
{
    // The frames are split because palettegen has to see them all before paletteuse can map any.
    // The scale sets the width to 960 and derives the height, 540, which matches a limit on the
    // longer side only because the clip is wider than tall.
    const QString filter
        = QStringLiteral("fps=%1,scale=%2:-1:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse")
              .arg(gifFps)
              .arg(longest);
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    // This total includes a child only once it has been waited for, so the difference is taken
    // after waitForFinished.
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    ffmpeg.start(
        QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-i", input, "-vf", filter, "-loop", "0", output});
    if (!ffmpeg.waitForFinished(600'000) || ffmpeg.exitCode() != 0) {
        std::printf("ffmpeg  %2d fps: failed %s\n", gifFps, ffmpeg.readAll().constData());
        return;
    }
    std::printf("ffmpeg  %2d fps: %6.1f s, CPU %6.1f s, %7.2f MB\n", gifFps,
        static_cast<double>(timer.elapsed()) / 1000, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore,
        static_cast<double>(QFileInfo(output).size()) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is made, which is when Qt loads its platform
    // plug-in.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    if (!makeClip(clip))
        return 1;
    std::printf("clip: %d s of %dx%d at %d fps, %.1f MB; GIFs %d pixels on the longer side\n", seconds, width, height,
        fps, static_cast<double>(QFileInfo(clip).size()) / 1e6, longest);
    for (int gifFps : {10, 15}) {
        ours(clip, dir.filePath(QStringLiteral("ours-%1.gif").arg(gifFps)), gifFps);
        reference(clip, dir.filePath(QStringLiteral("ffmpeg-%1.gif").arg(gifFps)), gifFps);
    }
    return 0;
}
