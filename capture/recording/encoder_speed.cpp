/*
 * Picks an x264 preset and thread count by timing a small synthetic recording on this machine.
 * measureEncoderSpeed() draws a page, scrolls it into a few frames, times their conversion to NV12
 * and then their encoding with one preset after another. Both times are scaled up to the output's
 * pixel count and handed to chooseEncoderSpeed(), which does the arithmetic alone and measures
 * nothing. The preset list must stay ordered fastest first, since both functions stop at the first
 * one that is too dear.
 */
#include "capture/recording/encoder_speed.h"

#include "capture/recording/frame_conversion.h"
#include "capture/recording/mp4_writer.h"

#include "qx/platform/media.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace qx::capture::recording {

namespace {

constexpr double shareOfCores = 0.4;
// A screen can cost twice the trial page: superfast took 28 ms a 1080p frame
// of the recording benchmark's page, video and box, where its trial gave 14.
constexpr double heavierContent = 2.0;
constexpr double busiestThread = 0.45;
constexpr int trialFrames = 8;
constexpr int scrollStep = 6;
const char* const presets[] = {"ultrafast", "superfast", "veryfast"};

// CPU time of the calling thread, so time spent waiting while other programs run is not counted as
// cost.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The output's shape at no more than 640 x 360 pixels.
QSize trialSize(QSize output)
{
    const double pixels = static_cast<double>(output.width()) * output.height();
    // The root turns a ratio of areas into a factor for each side: 1920 x 1080 has 9 times the
    // pixels of 640 x 360, so both sides shrink to a third. Smaller outputs keep their size, apart
    // from the minimum of 16 and the rounding to even that NV12 needs.
    const double factor = std::min(1.0, std::sqrt(640.0 * 360.0 / pixels));
    return evenSize(QSize(std::max(16, static_cast<int>(output.width() * factor)),
        std::max(16, static_cast<int>(output.height() * factor))));
}

// A page of text, rows of words of dark strokes on white within margins,
// taller than `size` by the scrolling of every trial frame.
std::vector<std::uint32_t> trialPage(QSize size)
{
    const int width = size.width();
    const int rows = size.height() + scrollStep * trialFrames;
    std::vector<std::uint32_t> page(static_cast<std::size_t>(width) * rows, 0xFFFFFFFFu);
    // A fixed seed gives the same page in each run, so trials differ by machine and not by
    // content.
    std::uint32_t seed = 1;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const int margin = width / 16;
    for (int y = 8; y + 12 < rows; y += 24) {
        for (int x = margin; x + 8 < width - margin;) {
            const int word = 2 + static_cast<int>(next() % 9);
            for (int g = 0; g < word && x + 8 < width - margin; ++g, x += 8) {
                const std::uint32_t bits = next();
                // Four strokes of 2 pixels start at x + 0, 2, 4 and 6, filling at most the 8
                // pixels of a letter; the loop conditions keep these inside the margin and the
                // rows inside the page.
                for (int stroke = 0; stroke < 4; ++stroke) {
                    if (!(bits >> stroke & 1))
                        continue;
                    const int top = y + static_cast<int>(bits >> (4 + stroke * 3) & 3);
                    for (int row = top; row < y + 11; ++row)
                        std::fill_n(page.begin() + static_cast<std::ptrdiff_t>(row) * width + x + stroke * 2 % 7, 2,
                            0xFF1C212Au);
                }
            }
            x += 9;
        }
    }
    return page;
}

} // namespace

EncoderSpeed chooseEncoderSpeed(std::span<const PresetCost> costs, double readSeconds, int fps, int cores)
{
    EncoderSpeed speed{QStringLiteral("ultrafast"), 1};
    if (costs.empty())
        return speed;
    const double budget = shareOfCores * std::max(1, cores);
    // The first preset stands even when it is over the budget. With 8 cores the budget is 3.2; at
    // 30 fps, 2 ms of reading and costs of 10, 14 and 60 ms, the second needs (28 + 2) ms x 30 =
    // 0.9 and fits, the third (120 + 2) ms x 30 = 3.66 and does not.
    const PresetCost* chosen = &costs.front();
    for (const PresetCost& cost : costs) {
        if ((cost.seconds * heavierContent + readSeconds) * fps > budget)
            break;
        chosen = &cost;
    }
    speed.preset = chosen->preset;
    // Reading is left out, as these are the encoder's threads. In the example above the load is
    // 0.014 x 2 x 30 = 0.84, and 0.84 / 0.45 rounds up to 2 threads.
    const double load = chosen->seconds * heavierContent * fps;
    speed.threads = std::clamp(static_cast<int>(std::ceil(load / busiestThread)), 1, std::max(1, cores));
    return speed;
}

EncoderSpeed measureEncoderSpeed(QSize output, int fps, int quality)
{
    const QSize size = trialSize(output);
    const int width = size.width();
    const int height = size.height();
    const std::vector<std::uint32_t> page = trialPage(size);
    const int stride = width;
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(width) * height);
    std::vector<std::vector<std::uint8_t>> pictures(trialFrames);
    double read = 0;
    for (int i = 0; i < trialFrames; ++i) {
        // The page scrolled on and a box moved over it.
        std::memcpy(frame.data(), page.data() + static_cast<std::size_t>(i) * scrollStep * width, frame.size() * 4);
        // The clamps keep the box inside very small frames: at a width of 16 the last box starts
        // at column 15 and is 1 pixel wide.
        const int boxLeft = std::min(width - 1, i * 12);
        for (int y = height / 3; y < std::min(height, height / 3 + 60); ++y)
            std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(y) * width + boxLeft, std::min(90, width - boxLeft),
                0xFF2870C8u);
        // NV12 takes a full plane of luma and half as much again for the chroma.
        pictures[static_cast<std::size_t>(i)].resize(static_cast<std::size_t>(stride) * height * 3 / 2);
        std::uint8_t* y = pictures[static_cast<std::size_t>(i)].data();
        const double started = threadSeconds();
        bgraToNv12(reinterpret_cast<const std::uint8_t*>(frame.data()), width * 4, width, height, y, stride,
            y + static_cast<std::ptrdiff_t>(stride) * height, stride);
        read += threadSeconds() - started;
    }
    // The page scrolls down, then back up: the first pass fills the
    // encoder's buffers, the second is timed.
    std::vector<const std::uint8_t*> planes;
    for (const std::vector<std::uint8_t>& p : pictures)
        planes.push_back(p.data());
    for (auto p = pictures.rbegin(); p != pictures.rend(); ++p)
        planes.push_back(p->data());

    // Cost is taken to grow with the pixel count: a 640 x 360 trial of a 1920 x 1080 output is
    // multiplied by 9.
    const double scale = static_cast<double>(output.width()) * output.height() / (static_cast<double>(width) * height);
    const double readSeconds = read / trialFrames * scale;
    const int cores = QThread::idealThreadCount();
    platform::media::VideoSettings settings;
    settings.width = width;
    settings.height = height;
    settings.fps = fps;
    settings.gop = 2 * fps;
    settings.quality = quality;
    settings.qp = quantizer(quality);
    settings.threads = 1;
    std::vector<PresetCost> costs;
    for (const char* preset : presets) {
        settings.preset = preset;
        double seconds = 0;
        // A failing preset ends the trial but keeps the costs gathered so far. If the first one
        // fails, the list is empty and the chooser falls back to ultrafast with one thread.
        if (platform::media::Mp4Sink::timeSoftwareEncoding(
                settings, planes.data(), static_cast<int>(planes.size()), trialFrames, stride, &seconds)
            & 0x80000000u)
            break;
        costs.push_back({QString::fromLatin1(preset), seconds * scale});
        // The same test as in chooseEncoderSpeed(), made here so that no time goes into slower
        // presets. The cost is already in the list, and the chooser passes over it unless it is
        // the first.
        if ((costs.back().seconds * heavierContent + readSeconds) * fps > shareOfCores * cores)
            break;
    }
    return chooseEncoderSpeed(costs, readSeconds, fps, cores);
}

} // namespace qx::capture::recording
