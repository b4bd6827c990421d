// Text recognition against Debian's tesseract (chi_sim+eng) on the same
// pictures, one process a read on either side: ours is this program started
// again with --read, which reads the picture as the product's quick table
// read does (CaptureOcr: the engine loaded on the first job, the picture
// enlarged as the product enlarges it, the product's thread count); theirs is
// the tesseract program. Both get the cores this process may use (taskset);
// tesseract runs one thread (OMP_THREAD_LIMIT=1): more gain it nothing on
// these pictures, and its OpenMP threads spin and fall far behind when the
// cores are shared.
//
// Counters a read: cpu_ms (the child's processor time, from its rusage when
// it ends: steadier than the clock on a busy machine), peak_mb (the child's
// peak resident size), error (character error against the drawn text, white
// space ignored: of the copied text, in reading order, for running text and
// whole screens; order-free for the older desktop and settings pictures,
// whose texts are kept in drawing order), and for ruled tables cells_ok (1
// when the rows are the drawn ones). The idle case also reads once and keeps the process until the
// engine has been given back: warm_mb is the resident size a second after
// the read, idle_mb once the engine went after the product's idle time.
// medians.py beside this file runs it several times and prints the medians
// and the ratios. --pictures FOLDER writes every picture and its text there;
// --texts FOLDER what this build reads of each.
#include "fixture_components.h"
#include "screenshots.h"

#include "capture/ocr/capture_ocr.h"
#include "capture/ocr/components.h"
#include "capture/ocr/detection.h"
#include "capture/ocr/engine.h"
#include "capture/ocr/line_reading.h"
#include "capture/ocr/reading_order.h"
#include "capture/ocr/recognition_pass.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using namespace qx::bench::ocr;
namespace ocr = qx::capture::ocr;

// A size from /proc/<pid>/status ("VmHWM:" the peak, "VmRSS:" now), in kilobytes.
long statusKb(const std::string& file, std::string_view key)
{
    std::ifstream status(file);
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    }
    return 0;
}

double seconds(timeval t)
{
    return double(t.tv_sec) + t.tv_usec / 1e6;
}

// The child's side: reads the picture in `png` as the product's quick table
// read, writes {text, table, read_cpu_ms, peak_kb[, warm_kb, idle_kb]} to
// `out` and returns the exit code.
int readInThisProcess(const QString& png, double scale, const QString& out, bool idle)
{
    ocr::setComponentsDir(fixtureComponents());
    QImage picture(png);
    if (picture.isNull())
        return 2;
    QJsonObject result;
    qx::capture::CaptureOcr reader;
    QObject::connect(&reader, &qx::capture::CaptureOcr::modelUnloaded, qApp, [&] {
        result.insert("idle_kb", double(statusKb("/proc/self/status", "VmRSS:")));
        qApp->quit();
    });
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    reader.readTableQuick(picture, scale, [&](const qx::capture::CaptureOcr::TableResult& r) {
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const double cpu
            = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) - seconds(before.ru_stime);
        result.insert("text", r.text);
        result.insert("table", r.tableText);
        result.insert("error_text", r.error);
        result.insert("read_cpu_ms", cpu * 1000.0);
        result.insert("peak_kb", double(statusKb("/proc/self/status", "VmHWM:")));
        if (!idle)
            qApp->quit();
        // Once the worker has tidied up after the job.
        QTimer::singleShot(
            1000, qApp, [&] { result.insert("warm_kb", double(statusKb("/proc/self/status", "VmRSS:"))); });
    });
    picture = QImage(); // the read holds its own copy while it needs one
    qApp->exec();
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(result).toJson()) < 0 || !file.commit())
        return 3;
    return result.contains("text") && result.value("error_text").toString().isEmpty() ? 0 : 4;
}

struct Child {
    double cpuMs = 0;
    double wallMs = 0;
    double peakKb = 0;
    bool ok = false;
};

// Runs a program with stdout and stderr on /dev/null; its processor time,
// clock time and peak resident size (read while it runs).
Child runChild(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> environment = extraEnvironment;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        for (const std::string& extra : extraEnvironment)
            replaced = replaced || entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1);
        if (!replaced)
            environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Child child;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return child;
    // The child's own peak, polled while it runs (a spawned child's rusage
    // peak starts from ours), and its own processor time when it ends.
    const std::string statusFile = "/proc/" + std::to_string(pid) + "/status";
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        child.peakKb = std::max(child.peakKb, double(statusKb(statusFile, "VmHWM:")));
        usleep(10000);
    }
    child.wallMs = clock.nsecsElapsed() / 1e6;
    child.cpuMs = (seconds(usage.ru_utime) + seconds(usage.ru_stime)) * 1000.0;
    child.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return child;
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

double errorOf(const Screenshot& shot, const QString& read)
{
    return shot.ordered ? orderedError(shot.text, read) : orderFreeError(shot.text, read);
}

// The picture as a PNG file both readers open.
QString pictureFile(const Screenshot& shot)
{
    static QTemporaryDir folder;
    const QString path = folder.path() + "/" + shot.name + ".png";
    if (!QFile::exists(path))
        shot.picture.save(path);
    return path;
}

void ours(benchmark::State& state, const Screenshot* shot, double scale, bool idle)
{
    const QString png = pictureFile(*shot);
    const QString out = png + ".json";
    std::vector<std::string> args{QCoreApplication::applicationFilePath().toStdString(), "--read", png.toStdString(),
        "--scale", std::to_string(scale), "--out", out.toStdString()};
    if (idle)
        args.emplace_back("--idle");
    Child total;
    QJsonObject result;
    for (auto _ : state) {
        QFile::remove(out);
        const Child child = runChild(args, {"QT_QPA_PLATFORM=offscreen"});
        result = QJsonDocument::fromJson(readAll(out).toUtf8()).object();
        if (!child.ok) {
            state.SkipWithError(("the read failed: " + result.value("error_text").toString()).toStdString().c_str());
            return;
        }
        total.cpuMs += child.cpuMs;
        total.wallMs += child.wallMs;
        total.peakKb = std::max({total.peakKb, child.peakKb, result.value("peak_kb").toDouble()});
        state.SetIterationTime(child.wallMs / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["cpu_ms"] = total.cpuMs / n;
    state.counters["peak_mb"] = total.peakKb / 1024.0;
    state.counters["read_cpu_ms"] = result.value("read_cpu_ms").toDouble();
    if (!shot->text.isEmpty())
        state.counters["error"] = errorOf(*shot, result.value("text").toString());
    if (!shot->table.isEmpty())
        state.counters["cells_ok"] = result.value("table").toString() == shot->table ? 1 : 0;
    if (idle) {
        state.counters["warm_mb"] = result.value("warm_kb").toDouble() / 1024.0;
        state.counters["idle_mb"] = result.value("idle_kb").toDouble() / 1024.0;
    }
}

// tesseract PICTURE OUT -l chi_sim+eng --psm 3 (its own page layout
// analysis, the default) on one thread.
void tesseract(benchmark::State& state, const Screenshot* shot)
{
    const std::string program = "/usr/bin/tesseract";
    if (access(program.c_str(), X_OK) != 0) {
        state.SkipWithError("tesseract is not installed");
        return;
    }
    const QString png = pictureFile(*shot);
    const QString out = png + ".tesseract";
    Child total;
    for (auto _ : state) {
        const Child child = runChild(
            {program, png.toStdString(), out.toStdString(), "-l", "chi_sim+eng", "--psm", "3"}, {"OMP_THREAD_LIMIT=1"});
        if (!child.ok) {
            state.SkipWithError("tesseract failed");
            return;
        }
        total.cpuMs += child.cpuMs;
        total.wallMs += child.wallMs;
        total.peakKb = std::max(total.peakKb, child.peakKb);
        state.SetIterationTime(child.wallMs / 1000.0);
    }
    state.counters["cpu_ms"] = total.cpuMs / double(state.iterations());
    state.counters["peak_mb"] = total.peakKb / 1024.0;
    if (!shot->text.isEmpty())
        state.counters["error"] = errorOf(*shot, readAll(out + ".txt"));
}

// A blank picture of degenerate shape (1 × 100000, 100000 × 1): read in
// bounded time and memory, whatever the small-text enlargement would ask.
void degenerateRead(benchmark::State& state)
{
    const QSize size = state.range(0) == 0 ? QSize(1, 100000) : QSize(100000, 1);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QString error;
    std::unique_ptr<ocr::Engine> engine
        = ocr::loadEngine(fixtureComponents() + "/" + ocr::runtimeComponentId, 1, &error);
    if (!engine) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    std::ofstream("/proc/self/clear_refs") << "5";
    for (auto _ : state) {
        QList<ocr::Line> lines;
        benchmark::DoNotOptimize(ocr::readPicture(*engine, picture, lines, false, &error));
    }
    state.counters["peak_mb"] = statusKb("/proc/self/status", "VmHWM:") / 1024.0;
}

// One detection band (the top left 1056 × 320 of the desktop, as its first
// strip's first band is detected) on the engine's detection threads of an
// engine of `threads`, run after run in this process: what the detection pool
// gains from its threads, without the processes and the reading beside it.
void detectBand(benchmark::State& state)
{
    const Screenshot* desktop = findScreenshot("desktop");
    QString error;
    std::unique_ptr<ocr::Engine> engine
        = ocr::loadEngine(fixtureComponents() + "/" + ocr::runtimeComponentId, int(state.range(0)), &error);
    if (!desktop || !engine) {
        state.SkipWithError(desktop ? error.toStdString().c_str() : "no desktop picture");
        return;
    }
    const QImage band = ocr::onWhite(desktop->picture).copy(0, 0, 1056, 320);
    qsizetype boxes = 0;
    for (auto _ : state)
        boxes = ocr::detect(*engine, band).size();
    state.counters["boxes"] = double(boxes);
}

// The recognition pass over the menu on a one-thread engine, run after run
// in this process: the models' time a read without the process start, the
// engine's load and the first touch of their memory, steady enough to weigh
// a runtime setting that moves it by a few percent.
void readMenu(benchmark::State& state)
{
    const Screenshot* menu = findScreenshot("menu");
    QString error;
    std::unique_ptr<ocr::Engine> engine
        = ocr::loadEngine(fixtureComponents() + "/" + ocr::runtimeComponentId, 1, &error);
    if (!menu || !engine) {
        state.SkipWithError(menu ? error.toStdString().c_str() : "no menu picture");
        return;
    }
    qsizetype lines = 0;
    for (auto _ : state) {
        QList<ocr::Line> read;
        if (!ocr::readPicture(*engine, menu->picture, read, false, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        lines = read.size();
    }
    state.counters["lines"] = double(lines);
}

// A blank 500 × 300 picture: what a read costs before there is any text to
// find (process start, the engine's load, a look over the picture), on
// either side.
const Screenshot* blankPicture()
{
    static const Screenshot blank = [] {
        Screenshot shot;
        shot.name = QStringLiteral("blank-500x300");
        shot.picture = QImage(500, 300, QImage::Format_RGB32);
        shot.picture.fill(Qt::white);
        return shot;
    }();
    return &blank;
}

// Every picture by both readers; ruled tables at the product's enlargement
// (scale 1: twice their size) and at their own size (scale 2); the fixed
// cost on a blank picture; the idle case on the 2160-row page, the largest read.
void registerReads()
{
    auto options
        = [](benchmark::internal::Benchmark* b) { b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond); };
    for (const Screenshot& shot : screenshots()) {
        const std::string name = shot.name.toStdString();
        if (!shot.table.isEmpty()) {
            options(benchmark::RegisterBenchmark(("ours/" + name + "/at:2").c_str(), ours, &shot, 1.0, false));
            options(benchmark::RegisterBenchmark(("ours/" + name + "/at:1").c_str(), ours, &shot, 2.0, false));
        } else {
            options(benchmark::RegisterBenchmark(("ours/" + name).c_str(), ours, &shot, 1.0, false));
        }
        options(benchmark::RegisterBenchmark(("tesseract/" + name).c_str(), tesseract, &shot));
    }
    options(benchmark::RegisterBenchmark("fixed/ours", ours, blankPicture(), 1.0, false));
    options(benchmark::RegisterBenchmark("fixed/tesseract", tesseract, blankPicture()));
    benchmark::RegisterBenchmark("idle/page-2160", ours, findScreenshot("page-2160"), 1.0, true)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("detectBand", detectBand)
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(4)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("readMenu", readMenu)->Iterations(6)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("degenerateRead", degenerateRead)
        ->ArgName("wide")
        ->DenseRange(0, 1)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

// Every picture as NAME.png with its text as NAME.txt in `folder`, to look at
// or to read by hand.
int writePictures(const QString& folder)
{
    for (const Screenshot& shot : screenshots()) {
        QSaveFile text(folder + "/" + shot.name + ".txt");
        if (!shot.picture.save(folder + "/" + shot.name + ".png") || !text.open(QIODevice::WriteOnly)
            || text.write(shot.text.toUtf8() + "\n") < 0 || !text.commit())
            return 3;
    }
    return 0;
}

// Every picture read once as the benchmark reads it (ruled tables at both
// scales), our text and table text as NAME.txt (NAME.at:1.txt, NAME.at:2.txt)
// in `folder`: two builds' folders compare line by line.
int writeTexts(const QString& folder)
{
    QDir().mkpath(folder);
    for (const Screenshot& shot : screenshots()) {
        const std::vector<std::pair<QString, double>> reads = shot.table.isEmpty()
            ? std::vector<std::pair<QString, double>>{{QString(), 1.0}}
            : std::vector<std::pair<QString, double>>{{QStringLiteral(".at:2"), 1.0}, {QStringLiteral(".at:1"), 2.0}};
        for (const auto& [suffix, scale] : reads) {
            const QString png = pictureFile(shot);
            const QString out = png + ".json";
            QFile::remove(out);
            const Child child
                = runChild({QCoreApplication::applicationFilePath().toStdString(), "--read", png.toStdString(),
                               "--scale", std::to_string(scale), "--out", out.toStdString()},
                    {"QT_QPA_PLATFORM=offscreen"});
            const QJsonObject result = QJsonDocument::fromJson(readAll(out).toUtf8()).object();
            QSaveFile text(folder + "/" + shot.name + suffix + ".txt");
            const QString written = child.ok
                ? result.value("text").toString() + "\n\n" + result.value("table").toString() + "\n"
                : "the read failed: " + result.value("error_text").toString() + "\n";
            if (!text.open(QIODevice::WriteOnly) || text.write(written.toUtf8()) < 0 || !text.commit()) {
                fprintf(stderr, "%s: %s\n", qPrintable(text.fileName()), qPrintable(text.errorString()));
                return 3;
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.contains("--read")) {
        const auto value = [&](const char* option) {
            const qsizetype at = arguments.indexOf(option);
            return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
        };
        return readInThisProcess(
            value("--read"), value("--scale").toDouble(), value("--out"), arguments.contains("--idle"));
    }
    if (arguments.contains("--texts")) {
        const qsizetype at = arguments.indexOf("--texts");
        return at + 1 < arguments.size() ? writeTexts(arguments[at + 1]) : 2;
    }
    if (arguments.contains("--pictures")) {
        const qsizetype at = arguments.indexOf("--pictures");
        return at + 1 < arguments.size() ? writePictures(arguments[at + 1]) : 2;
    }
    registerReads();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
