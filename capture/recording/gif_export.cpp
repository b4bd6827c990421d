/*
 * Turns a recorded video into an animated GIF that stores just what changes from frame to frame.
 * GifExport::write() opens a scratch file, lets Encoder::run() fill it and gives it the target's
 * name at the end. run() reads the video, thins it to the wanted rate, scales the pictures and
 * holds each one back until the next arrives, because a GIF frame carries its own display time.
 * Pictures are compared with a canvas of what was written before, using differs() throughout.
 * Times are in 100-ns ticks, GIF delays in hundredths of a second.
 */
#include "capture/recording/gif_export.h"

#include "capture/recording/gif_palette.h"

#include "qx/platform/files.h"
#include "qx/platform/gif_writer.h"
#include "qx/platform/media.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

namespace qx::capture {

using recording::Control;
using recording::Progress;
using recording::Result;

namespace {

constexpr std::uint32_t unexpectedHr = 0x8000FFFF;
constexpr std::uint32_t invalidMediaTypeHr = 0xC00D36B4;
constexpr std::uint32_t abortHr = 0x80004004;
constexpr std::uint32_t noFramesHr = 0xC00D3E84;

// Gives tr() the context GifExport, under which the translations of these texts are looked up.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(GifExport)
};

// Unites the changed span of each row into one box; a null canvas counts as changed everywhere,
// and an empty box means no visible change. Changes in columns 5 to 9 of row 10 and 3 to 4 of row
// 12 give columns 3 to 9, rows 10 to 12.
QRect changedRect(const QImage& picture, const QImage& canvas)
{
    if (canvas.isNull())
        return picture.rect();
    QRect box;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const auto* c = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        int left = 0;
        while (left < picture.width() && !GifExport::differs(p[left], c[left]))
            ++left;
        if (left == picture.width())
            continue;
        int right = picture.width() - 1;
        // Needs no bound: the pixel at `left` is known to differ and stops the scan.
        while (!GifExport::differs(p[right], c[right]))
            --right;
        box |= QRect(left, y, right - left + 1, 1);
    }
    return box;
}

void applyToCanvas(QImage& canvas, const QImage& picture, const QRect& rect)
{
    if (canvas.isNull() || rect == picture.rect()) {
        canvas = picture.copy();
        return;
    }
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* c = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            // A pixel that counts as equal keeps its older colour, because it is written as
            // transparent. Slow drift is thus measured against the colour last written, and shows
            // up once it passes the threshold.
            if (GifExport::differs(p[x], c[x]))
                c[x] = p[x];
        }
    }
}

// The file a GIF is written to until it is complete: unnamed where the file
// system has unnamed files, so that a killed worker leaves nothing behind;
// else a named temporary file, removed unless kept.
class ScratchFile {
public:
    explicit ScratchFile(const QString& folder)
        : named_(QDir(folder).filePath(QStringLiteral(".quillet-gif-XXXXXX")))
    {
        platform::ErrorCode code = platform::error::success;
        unnamed_ = platform::createUnnamedFile(QFile::encodeName(folder).toStdString(), &code);
        // The named file is opened just where unnamed ones are not supported. Other errors do not
        // fall back, and isOpen() then sees the invalid handle's value.
        if (!unnamed_.isValid() && code == platform::error::notSupported && named_.open())
            fd_ = named_.handle();
        else
            fd_ = unnamed_.get();
    }

    bool isOpen() const { return fd_ >= 0; }
    // A descriptor of its own for the GIF writer.
    int duplicate() const { return ::fcntl(fd_, F_DUPFD_CLOEXEC, 0); }
    qint64 size() const
    {
        // Sees what the writer has written through its duplicate, as both descriptors refer to the
        // same open file.
        struct stat st { };
        return ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : 0;
    }
    // Gives the complete file the target's name; a file that is there already stays.
    bool keepAs(const QString& target)
    {
        if (unnamed_.isValid())
            return platform::linkUnnamedFile(unnamed_.get(), QFile::encodeName(target).toStdString())
                == platform::error::success;
        named_.close();
        if (!QFile::rename(named_.fileName(), target))
            return false;
        // Released after the rename has worked. On a failure above, auto-removal is still on and
        // the temporary file goes with this object.
        named_.setAutoRemove(false);
        return true;
    }

private:
    platform::FileHandle unnamed_;
    QTemporaryFile named_;
    int fd_ = -1;
};

// Holds the state of one export and is meant for a single run(). The options, control, progress
// function and scratch file are kept as references, so they must outlive it.
class Encoder {
public:
    Encoder(const GifExport::Options& options, Control& control, const std::function<void(const Progress&)>& progress,
        const ScratchFile& target)
        : options_(options)
        , control_(control)
        , progress_(progress)
        , target_(target)
    {
    }

    std::uint32_t run(const QString& input);
    const Progress& report() const { return report_; }

private:
    const GifExport::Options& options_;
    Control& control_;
    const std::function<void(const Progress&)>& progress_;
    const ScratchFile& target_;
    std::unique_ptr<platform::gif::Writer> writer_;
    // The written frames laid over each other; null until the first one is written.
    QImage canvas_;
    // The picture waiting for its delay, with the box in which it differs from the canvas.
    QImage pending_;
    QRect pendingRect_;
    std::int64_t pendingTime_ = 0;
    bool hasPending_ = false;
    // Hundredths of a second given out so far, as written after rounding and clamping.
    std::int64_t delaySum_ = 0;
    std::int64_t duration_ = 0;
    Progress report_;

    std::uint32_t flushFrame(std::int64_t time);
    std::uint32_t writeFrame(const QImage& picture, const QRect& rect, int delay);
};

std::uint32_t Encoder::writeFrame(const QImage& picture, const QRect& rect, int delay)
{
    platform::gif::Frame frame;
    // The format stores the delay in 16 bits, and many viewers slow down frames shorter than 2
    // hundredths.
    frame.delay = std::clamp(delay, 2, 65535);
    // Nothing changed, but the time must still pass: a single transparent pixel carries the delay.
    if (rect.isEmpty()) {
        frame.width = frame.height = 1;
        frame.palette = {0x00000000u, 0xFF000000u};
        frame.indices = {0};
        frame.transparentIndex = 0;
        return platform::media::fromWin32(writer_->add(frame));
    }
    QImage cut = picture.copy(rect).convertToFormat(QImage::Format_ARGB32);
    bool transparency = false;
    // Pixels that match the canvas become transparent so that the earlier frame shows through. The
    // canvas is addressed with the box's offset, as `cut` starts at the box's corner.
    if (!canvas_.isNull()) {
        for (int y = 0; y < cut.height(); ++y) {
            auto* p = reinterpret_cast<QRgb*>(cut.scanLine(y));
            const auto* c = reinterpret_cast<const QRgb*>(canvas_.constScanLine(y + rect.top())) + rect.left();
            for (int x = 0; x < cut.width(); ++x) {
                if (GifExport::differs(p[x], c[x])) {
                    p[x] |= 0xFF000000u;
                } else {
                    p[x] = 0;
                    transparency = true;
                }
            }
        }
    }
    // Reached by the first frame, which has no canvas to show through, and by a box in which each
    // pixel changed.
    if (!transparency)
        cut = picture.copy(rect).convertToFormat(QImage::Format_RGB32);
    IndexedPicture indexed = quantize(cut, transparency);
    frame.left = rect.left();
    frame.top = rect.top();
    frame.width = rect.width();
    frame.height = rect.height();
    frame.palette = std::move(indexed.palette);
    frame.indices = std::move(indexed.indices);
    frame.transparentIndex = indexed.transparentIndex;
    return platform::media::fromWin32(writer_->add(frame));
}

std::uint32_t Encoder::flushFrame(std::int64_t time)
{
    // Taken from the rounded end time minus all earlier delays, so rounding errors do not add up.
    // Frames ending at 333333, 666666 and 1000000 ticks round to 3, 7 and 10 and get delays of 3,
    // 4 and 3. A delay raised to 2 is likewise made up for by later ones.
    const std::int64_t delay = std::clamp<std::int64_t>((time + 50'000) / 100'000 - delaySum_, 2, 65535);
    if (const std::uint32_t hr = writeFrame(pending_, pendingRect_, static_cast<int>(delay)))
        return hr;
    // After the write, because writeFrame() compares with the canvas as it was before this frame.
    applyToCanvas(canvas_, pending_, pendingRect_);
    delaySum_ += delay;
    ++report_.frames;
    report_.elapsed = time / 10'000;
    report_.bytes = target_.size();
    // Held at 99, as 100 is set once the file has its name; -1 stands for an unknown duration.
    report_.percent
        = duration_ > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(99, time * 100 / duration_)) : -1;
    if (progress_)
        progress_(report_);
    return 0;
}

std::uint32_t Encoder::run(const QString& input)
{
    platform::media::HResult hr = 0;
    std::unique_ptr<platform::media::VideoReader> reader
        = platform::media::VideoReader::open(QFile::encodeName(input).toStdString(), &hr);
    if (!reader)
        return hr;
    const int w = reader->width();
    const int h = reader->height();
    if (w < 1 || h < 1 || w > 32768 || h > 32768)
        return unexpectedHr;
    QSize output(w, h);
    if (options_.sourceScale == 2)
        output = QSize(static_cast<int>(std::lround(w / 2.0)), static_cast<int>(std::lround(h / 2.0)));
    // Halving comes before the limit: 3840 x 2160 with a source scale of 2 and a longest side of
    // 1280 goes to 1920 x 1080 and then 1280 x 720.
    output = GifExport::frameSize(output, options_.longest);
    duration_ = reader->duration();

    platform::ErrorCode code = 0;
    writer_ = platform::gif::Writer::create(target_.duplicate(), output.width(), output.height(), &code);
    if (!writer_)
        return platform::media::fromWin32(code);

    // At the top rate of 50 the interval is 200000 ticks, which is exactly the smallest delay of 2
    // hundredths.
    const std::int64_t interval = 10'000'000 / std::clamp(options_.fps, 5, 50);
    QSize buffer(w, h);
    const QRect crop(0, 0, w, h);
    std::int64_t origin = -1;
    std::int64_t latestEnd = 0;
    std::int64_t nextDue = 0;
    std::vector<std::uint8_t> pixels;
    while (!control_.discard.load()) {
        platform::media::VideoReader::Frame frame;
        bool end = false;
        if (const platform::media::HResult failed = reader->next(&frame, &end))
            return failed;
        if (end)
            break;
        if (frame.width != buffer.width() || frame.height != buffer.height()) {
            // A decoded frame may be up to 64 pixels larger than the announced size in each
            // direction, and the surplus is cropped below; a smaller one is refused.
            if (frame.width < w || frame.width > w + 64 || frame.height < h || frame.height > h + 64)
                return invalidMediaTypeHr;
            buffer = QSize(frame.width, frame.height);
        }
        if (origin < 0)
            origin = frame.time;
        const std::int64_t t = std::max<std::int64_t>(0, frame.time - origin);
        // Updated before frames are skipped, so that a skipped last frame still counts towards the
        // length. A frame without a duration counts as one interval.
        latestEnd = std::max(latestEnd, t + (frame.duration > 0 ? frame.duration : interval));
        // Skipped before its pixels are fetched, which spares the conversion and scaling.
        if (hasPending_ && t < nextDue)
            continue;
        pixels.resize(static_cast<std::size_t>(buffer.width()) * buffer.height() * 4);
        if (const platform::media::HResult failed = reader->pixels(pixels.data()))
            return failed;
        QImage picture(pixels.data(), buffer.width(), buffer.height(), buffer.width() * 4, QImage::Format_RGB32);
        // Either copy detaches the picture from `pixels`, which the next round overwrites while
        // this picture is still pending.
        picture = crop == QRect(QPoint(0, 0), buffer) ? picture.copy() : picture.copy(crop);
        if (picture.size() != output)
            picture = picture.scaled(output, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (hasPending_) {
            if (const std::uint32_t failed = flushFrame(t))
                return failed;
        }
        // Must follow flushFrame(), which has just brought the canvas up to the previous picture.
        pendingRect_ = changedRect(picture, canvas_);
        pending_ = std::move(picture);
        pendingTime_ = t;
        hasPending_ = true;
        // The next point on a fixed grid, so a late frame does not shift the ones after it. At 15
        // fps the interval is 666666; a frame at 700000 sets 1333332, the same as one at 666666
        // would.
        nextDue = t - (t % interval) + interval;
    }
    if (control_.discard.load())
        return abortHr;
    if (!hasPending_)
        return noFramesHr;
    // The last picture stays until the latest of the frames' end and the stated duration, and for
    // at least one interval.
    if (const std::uint32_t failed = flushFrame(std::max({latestEnd, duration_, pendingTime_ + interval})))
        return failed;
    return platform::media::fromWin32(writer_->close());
}

} // namespace

// Ignores small colour noise from video compression; alpha is not looked at. Channel differences
// of 4, 4 and 0 count as equal, 4, 4 and 1 differ by their sum of 9, and a single 5 is enough
// alone.
bool GifExport::differs(QRgb a, QRgb b)
{
    const int dr = std::abs(qRed(a) - qRed(b));
    const int dg = std::abs(qGreen(a) - qGreen(b));
    const int db = std::abs(qBlue(a) - qBlue(b));
    return dr > 4 || dg > 4 || db > 4 || dr + dg + db > 8;
}

QSize GifExport::frameSize(QSize size, std::int32_t longest)
{
    const int limit = std::clamp(longest, 64, 4096);
    // Shrinks but never enlarges: 1000 x 3000 with a limit of 1200 becomes 400 x 1200.
    if (size.width() > limit || size.height() > limit)
        return size.scaled(limit, limit, Qt::KeepAspectRatio);
    return size;
}

Result GifExport::write(const QString& input, const Options& options, Control& control,
    const std::function<void(const Progress&)>& progress)
{
    Result result;
    // A discarded export returns an empty result, with neither a path nor an error.
    if (control.discard.load())
        return result;
    // An early check that saves the encoding; keepAs() decides in the end.
    if (QFileInfo::exists(options.path)) {
        result.error = Text::tr("文件已存在，请选择其他保存名称。");
        return result;
    }
    // Without a scratch folder the file is made beside the target.
    const QString folder = options.scratch.isEmpty() ? QFileInfo(options.path).absolutePath() : options.scratch;
    ScratchFile scratch(folder);
    if (!scratch.isOpen()) {
        result.error = Text::tr("无法创建 GIF 文件，请检查保存位置和剩余空间。");
        return result;
    }

    Encoder encoder(options, control, progress, scratch);
    const std::uint32_t hr = encoder.run(input);
    static_cast<Progress&>(result) = encoder.report();
    // The count so far belongs to the scratch file; it is replaced by the real size once the GIF
    // has its name.
    result.bytes = 0;
    // Tested before `hr`, so that the abort code of a discarded run is not reported as an error.
    if (control.discard.load())
        return Result();
    if (hr) {
        result.error = Text::tr("无法生成 GIF（错误 %1）。").arg(hr, 8, 16, QLatin1Char('0'));
        return result;
    }
    // Named without replacing: a file that appeared at the target meanwhile
    // stays. The scratch file was made 0600 and the GIF keeps that mode, as
    // the MP4 does.
    if (!scratch.keepAs(options.path)) {
        result.error = Text::tr("无法保存 GIF，请检查文件是否已存在或磁盘是否已满。");
        return result;
    }
    result.path = options.path;
    result.bytes = QFileInfo(options.path).size();
    result.percent = 100;
    return result;
}

} // namespace qx::capture
