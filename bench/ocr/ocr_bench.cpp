// Reading screenshots of text: cold (engine loaded inside the timing) and
// warm reads at 1920 × 1080 and 3840 × 2160, of one column of lines and of a
// two-column article, against Debian's tesseract
// (chi_sim+eng) on the same pictures, each side with the same number of
// threads (the second argument; tesseract's OpenMP pool is held to it with
// OMP_THREAD_LIMIT). Counters: the character error rate against the drawn
// text (white space ignored), the peak resident memory (ours while the
// engine is loaded, tesseract's whole process), cold, the engine's load, and
// tesseract's own processor time (ours is the CPU column: its one thread
// runs the models), which a loaded machine disturbs less than the clock.
// The engine runs the models as the install step prepared them. Pin the run
// to as many cores as threads, e.g. taskset -c 2 ocr_bench; medians.py
// beside this file runs it several times and prints the medians.
#include "capture/ocr/components.h"
#include "capture/ocr/engine.h"
#include "capture/ocr/reading_order.h"
#include "capture/ocr/recognition_pass.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using namespace qx::capture::ocr;

const QStringList sentences{
    "The quick brown fox jumps over the lazy dog 2026",
    "屏幕上的文字可以在本机识别，不需要联网。",
    "Invoice number 4711 total amount 1234.56 EUR",
    "截图以后可以复制文字、翻译或者搜索。",
    "Settings saved to the data folder at 21:45",
    "识别结果按照阅读顺序排列，表格保持原样。",
};

struct Screenshot {
    QImage picture;
    QString text; // the drawn lines, one a line
};

// The sentences run on and wrapped to `width`: between words, or between any
// two wide characters.
QStringList wrapped(const QFontMetrics& metrics, int width, int count)
{
    QStringList lines;
    QString line;
    for (int i = 0; static_cast<int>(lines.size()) < count; ++i) {
        const QString sentence = sentences[i % sentences.size()] + " ";
        for (qsizetype k = 0; k < sentence.size();) {
            qsizetype end = k + 1;
            if (sentence[k].unicode() < 0x2e80) {
                while (end < sentence.size() && sentence[end - 1] != u' ' && sentence[end].unicode() < 0x2e80)
                    ++end;
            }
            const QString piece = sentence.mid(k, end - k);
            if (metrics.horizontalAdvance(line + piece) > width && !line.isEmpty()) {
                lines.append(line.trimmed());
                line.clear();
            }
            line += piece;
            k = end;
        }
    }
    return lines.mid(0, count);
}

// Lines of text in one column, or wrapped in two side by side like an article
// (read column after column, as the reference has them).
Screenshot screenshot(QSize size, int columns)
{
    const int pixels = size.height() / 45; // 24 px at 1080 rows, 48 px at 2160
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(pixels);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    QStringList drawn;
    const int step = pixels * 2;
    const int rows = (size.height() - step) / step;
    const int gutter = 3 * pixels;
    const int width = (size.width() - 2 * pixels - (columns - 1) * gutter) / columns;
    const QStringList article = wrapped(QFontMetrics(font), width, rows * columns);
    for (int c = 0, i = 0; c < columns; ++c) {
        for (int y = step; y + step < size.height(); y += step, ++i) {
            const QString line = columns == 1
                ? sentences[i % sentences.size()] + " " + sentences[(i + 1) % sentences.size()]
                : article[i];
            painter.drawText(
                QRect(pixels + c * (width + gutter), y, width, step), Qt::AlignLeft | Qt::AlignVCenter, line);
            drawn.append(line);
        }
    }
    return {picture, drawn.join('\n')};
}

const Screenshot& shot(int height, int columns)
{
    static const Screenshot shots[2][2] = {{screenshot(QSize(1920, 1080), 1), screenshot(QSize(1920, 1080), 2)},
        {screenshot(QSize(3840, 2160), 1), screenshot(QSize(3840, 2160), 2)}};
    return shots[height == 1080 ? 0 : 1][columns == 1 ? 0 : 1];
}

// Levenshtein distance over the characters without white space, per reference character.
double errorRate(const QString& reference, const QString& read)
{
    auto strip = [](const QString& s) {
        QString out;
        for (QChar c : s)
            if (!c.isSpace())
                out += c;
        return out;
    };
    const QString a = strip(reference);
    const QString b = strip(read);
    std::vector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return a.isEmpty() ? 0.0 : double(row[b.size()]) / a.size();
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A size from /proc/self/status ("VmHWM:" the peak, "VmRSS:" now), in megabytes.
double statusMegabytes(std::string_view key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    }
    return 0;
}

double peakMegabytes()
{
    return statusMegabytes("VmHWM:");
}

QString components()
{
    return QStringLiteral(QX_OCR_FIXTURE "/components/") + runtimeComponentId;
}

QString readWithEngine(Engine& engine, const QImage& picture)
{
    QList<Line> lines;
    QString error;
    if (!readPicture(engine, picture, lines, false, &error))
        return QString();
    return lineTexts(lines).join('\n');
}

void coldRead(benchmark::State& state)
{
    const Screenshot& s = shot(int(state.range(0)), int(state.range(2)));
    QString read;
    double loadMs = 0;
    resetPeak();
    for (auto _ : state) {
        QString error;
        QElapsedTimer load;
        load.start();
        std::unique_ptr<Engine> engine = loadEngine(components(), int(state.range(1)), &error);
        loadMs += load.nsecsElapsed() / 1e6;
        if (!engine) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        read = readWithEngine(*engine, s.picture);
    }
    state.counters["load_ms"] = loadMs / double(state.iterations());
    state.counters["cer"] = errorRate(s.text, read);
    state.counters["peak_mb"] = peakMegabytes();
}

// Also the resident size before the engine is loaded and after it is released.
void warmRead(benchmark::State& state)
{
    const Screenshot& s = shot(int(state.range(0)), int(state.range(2)));
    const double before = statusMegabytes("VmRSS:");
    QString error;
    std::unique_ptr<Engine> engine = loadEngine(components(), int(state.range(1)), &error);
    if (!engine) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    QString read = readWithEngine(*engine, s.picture);
    resetPeak();
    for (auto _ : state)
        read = readWithEngine(*engine, s.picture);
    state.counters["cer"] = errorRate(s.text, read);
    state.counters["peak_mb"] = peakMegabytes();
    engine.reset();
    state.counters["before_mb"] = before;
    state.counters["released_mb"] = statusMegabytes("VmRSS:");
}

double seconds(timeval t)
{
    return double(t.tv_sec) + t.tv_usec / 1e6;
}

// tesseract IMAGE OUT -l chi_sim+eng with OMP_THREAD_LIMIT = threads, its
// output and its peak memory.
void tesseractRead(benchmark::State& state)
{
    const Screenshot& s = shot(int(state.range(0)), int(state.range(2)));
    QTemporaryDir folder;
    const QString png = folder.path() + "/shot.png";
    const QString out = folder.path() + "/out";
    s.picture.save(png);
    const std::string program = "/usr/bin/tesseract";
    if (access(program.c_str(), X_OK) != 0) {
        state.SkipWithError("tesseract is not installed");
        return;
    }
    // Our environment with the thread limit in place of any given one.
    std::vector<std::string> environment{"OMP_THREAD_LIMIT=" + std::to_string(state.range(1))};
    for (char** e = environ; *e; ++e) {
        if (std::string_view(*e).rfind("OMP_THREAD_LIMIT=", 0) != 0)
            environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    long peakKb = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        std::vector<std::string> args{program, png.toStdString(), out.toStdString(), "-l", "chi_sim+eng"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
            state.SkipWithError("tesseract did not start");
            return;
        }
        // The child's own peak, read while it runs (its rusage starts from ours),
        // and its own processor time, from its rusage when it ends.
        int status = 0;
        rusage usage{};
        const std::string statusFile = "/proc/" + std::to_string(pid) + "/status";
        while (wait4(pid, &status, WNOHANG, &usage) == 0) {
            std::ifstream file(statusFile);
            std::string line;
            while (std::getline(file, line)) {
                if (line.rfind("VmHWM:", 0) == 0)
                    peakKb = std::max(peakKb, std::stol(line.substr(6)));
            }
            usleep(20000);
        }
        cpuSeconds += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    std::ifstream text(out.toStdString() + ".txt");
    std::stringstream buffer;
    buffer << text.rdbuf();
    state.counters["cer"] = errorRate(s.text, QString::fromStdString(buffer.str()));
    state.counters["peak_mb"] = peakKb / 1024.0;
    state.counters["child_cpu_ms"] = cpuSeconds * 1000.0 / double(state.iterations());
}

// Picture rows × threads × text columns, one thread each side by default.
void pictures(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rows", "threads", "columns"})
        ->ArgsProduct({{1080, 2160}, {1}, {1, 2}})
        ->Unit(benchmark::kMillisecond);
}

// A blank picture of degenerate shape (1 × 100000, 100000 × 1): read in
// bounded time and memory, whatever the small-text enlargement would ask.
void degenerateRead(benchmark::State& state)
{
    const QSize size = state.range(0) == 0 ? QSize(1, 100000) : QSize(100000, 1);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QString error;
    std::unique_ptr<Engine> engine = loadEngine(components(), 1, &error);
    if (!engine) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    resetPeak();
    for (auto _ : state)
        benchmark::DoNotOptimize(readWithEngine(*engine, picture));
    state.counters["peak_mb"] = peakMegabytes();
}

BENCHMARK(degenerateRead)->ArgName("wide")->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(coldRead)->Apply(pictures)->Iterations(2);
BENCHMARK(warmRead)->Apply(pictures)->Iterations(3);
BENCHMARK(tesseractRead)->Apply(pictures)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
