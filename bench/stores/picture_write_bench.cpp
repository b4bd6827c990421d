// Writing a 4K screen: the raw picture file handed to the host for every copy
// (straight from memory, or converted a chunk at a time), PNG and PDF saves.
#include "capture/stores/pdf_writer.h"
#include "capture/stores/picture_write.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QImage screen(QImage::Format format)
{
    QImage picture(3840, 2160, format);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb((x / 40) & 255, (y / 30) & 255, ((x ^ y) >> 6) & 255);
    }
    return picture;
}

void rawPicture(benchmark::State& state, QImage::Format format)
{
    QTemporaryDir dir;
    const QImage picture = screen(format);
    const QString path = dir.filePath("shot.qimg");
    for (auto _ : state)
        benchmark::DoNotOptimize(qx::capture::writeRawPicture(path, picture));
    state.SetBytesProcessed(state.iterations() * picture.sizeInBytes());
}

// As the copies write it: each picture under a name of its own, the last one
// deleted outside the timing. Renaming over the same name, as above, also
// pays for the file system flushing the new file before it replaces the old.
void rawPictureNewName(benchmark::State& state)
{
    QTemporaryDir dir;
    const QImage picture = screen(QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    for (auto _ : state) {
        const QString path = dir.filePath(QStringLiteral("shot-%1.qimg").arg(++n));
        benchmark::DoNotOptimize(qx::capture::writeRawPicture(path, picture));
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * picture.sizeInBytes());
}

void savedPicture(benchmark::State& state, const char* name)
{
    QTemporaryDir dir;
    const QImage picture = screen(QImage::Format_RGB32);
    const QString path = dir.filePath(QString::fromLatin1(name));
    for (auto _ : state)
        benchmark::DoNotOptimize(qx::capture::writePicture(picture, path));
}

} // namespace

BENCHMARK_CAPTURE(rawPicture, premultiplied, QImage::Format_ARGB32_Premultiplied)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rawPicture, rgb32, QImage::Format_RGB32)->Unit(benchmark::kMillisecond);
BENCHMARK(rawPictureNewName)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(savedPicture, png, "shot.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(savedPicture, pdf, "shot.pdf")->Unit(benchmark::kMillisecond);
