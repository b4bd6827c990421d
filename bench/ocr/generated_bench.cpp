// The copied text of screens drawn from seeds (generated_screens.h), ours
// beside Debian's tesseract (chi_sim+eng, psm 3, one thread), per kind of
// screen and over all of them. Ours reads as the product's quick table read
// does, in this process, the engine loaded once; tesseract runs one process a
// picture, as many at once as this process may use cores (at most four).
//
// Counters: error, the copied text's character error against the drawn text
// in reading order, white space ignored (Levenshtein), over all screens of the
// entry: their edits summed over their characters summed; screens, how many.
//
// The seeds are split in two: even seeds are for working on the reading
// order, odd ones are held out and the default. Options: --half held-out,
// tuning or all; --screens N (240: seeds 0 to N-1); --pictures FOLDER writes
// each picture with its text and its regions and ends; --report FILE writes
// each screen's texts and errors as JSON once the entries ran.
#include "fixture_components.h"
#include "generated_screens.h"

#include "capture/ocr/capture_ocr.h"
#include "capture/ocr/components.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <memory>

namespace {

using namespace qx::bench::ocr;

struct Options {
    QString half = "held-out";
    int screens = 240;
    QString report;
};

Options options;

struct Result {
    ScreenKind kind = ScreenKind::Windows;
    QString truth;
    QString ours, theirs;
    bool read = false, readByTesseract = false;
};

QMap<int, Result> results;

QList<int> seedsOf(ScreenKind kind)
{
    QList<int> out;
    for (int seed = 0; seed < options.screens; ++seed) {
        const bool held = seed % 2 == 1;
        if (ScreenKind(seed % screenKinds) == kind && (options.half == "all" || (options.half == "held-out") == held))
            out.append(seed);
    }
    return out;
}

// Edits over all of `seeds`' characters, in reading order, white space ignored.
double pooledError(const QList<int>& seeds, bool tesseract)
{
    double edits = 0, characters = 0;
    for (const int seed : seeds) {
        const Result& r = results[seed];
        QString reference = r.truth;
        reference.remove(QRegularExpression("\\s"));
        edits += orderedError(r.truth, tesseract ? r.theirs : r.ours) * reference.size();
        characters += reference.size();
    }
    return characters > 0 ? edits / characters : 0;
}

qx::capture::CaptureOcr& reader()
{
    static std::unique_ptr<qx::capture::CaptureOcr> ocr = [] {
        qx::capture::ocr::setComponentsDir(fixtureComponents());
        return std::make_unique<qx::capture::CaptureOcr>();
    }();
    return *ocr;
}

// Our copied text of the picture, as the quick table read gives it.
QString readOurs(const QImage& picture, QString& error)
{
    QString text;
    QEventLoop loop;
    reader().readTableQuick(picture, 1.0, [&](const qx::capture::CaptureOcr::TableResult& r) {
        text = r.text;
        error = r.error;
        loop.quit();
    });
    loop.exec();
    return text;
}

void ours(benchmark::State& state, ScreenKind kind)
{
    const QList<int> seeds = seedsOf(kind);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (const int seed : seeds) {
            Result& r = results[seed];
            if (r.read)
                continue;
            const GeneratedScreen screen = generatedScreen(seed);
            QString error;
            r.kind = kind;
            r.truth = screen.shot.text;
            r.ours = readOurs(screen.shot.picture, error);
            r.read = true;
            if (!error.isEmpty()) {
                state.SkipWithError(("the read failed: " + error).toStdString().c_str());
                return;
            }
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["error"] = pooledError(seeds, false);
    state.counters["screens"] = double(seeds.size());
}

int cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? std::clamp(CPU_COUNT(&set), 1, 4) : 1;
}

void tesseract(benchmark::State& state, ScreenKind kind)
{
    const QString program = "/usr/bin/tesseract";
    if (access(program.toLocal8Bit().constData(), X_OK) != 0) {
        state.SkipWithError("tesseract is not installed");
        return;
    }
    const QList<int> seeds = seedsOf(kind);
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_THREAD_LIMIT", "1");
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QList<int> waiting;
        for (const int seed : seeds) {
            if (!results[seed].readByTesseract)
                waiting.append(seed);
        }
        // A batch of pictures at a time, one process each.
        for (qsizetype first = 0; first < waiting.size(); first += cores()) {
            std::vector<std::unique_ptr<QProcess>> running;
            const QList<int> batch = waiting.mid(first, cores());
            for (const int seed : batch) {
                const GeneratedScreen screen = generatedScreen(seed);
                Result& r = results[seed];
                r.kind = kind;
                r.truth = screen.shot.text;
                const QString base = folder.filePath(QString::number(seed));
                screen.shot.picture.save(base + ".png");
                auto process = std::make_unique<QProcess>();
                process->setProcessEnvironment(environment);
                process->start(program, {base + ".png", base, "-l", "chi_sim+eng", "--psm", "3"});
                running.push_back(std::move(process));
            }
            for (qsizetype i = 0; i < batch.size(); ++i) {
                QProcess& process = *running[size_t(i)];
                if (!process.waitForFinished(-1) || process.exitCode() != 0) {
                    state.SkipWithError("tesseract failed");
                    return;
                }
                QFile out(folder.filePath(QString::number(batch[i]) + ".txt"));
                Result& r = results[batch[i]];
                r.theirs = out.open(QIODevice::ReadOnly) ? QString::fromUtf8(out.readAll()) : QString();
                r.readByTesseract = true;
            }
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["error"] = pooledError(seeds, true);
    state.counters["screens"] = double(seeds.size());
}

// Over every kind, from what the entries before read.
void overAll(benchmark::State& state, bool byTesseract)
{
    for (auto _ : state)
        state.SetIterationTime(0);
    QList<int> seeds;
    for (int k = 0; k < screenKinds; ++k)
        seeds += seedsOf(ScreenKind(k));
    for (const int seed : seeds) {
        if (!(byTesseract ? results[seed].readByTesseract : results[seed].read)) {
            state.SkipWithError("run the entries of every kind first");
            return;
        }
    }
    state.counters["error"] = pooledError(seeds, byTesseract);
    state.counters["screens"] = double(seeds.size());
}

void registerEntries()
{
    const auto once
        = [](benchmark::internal::Benchmark* b) { b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond); };
    for (const bool byTesseract : {false, true}) {
        const std::string side = byTesseract ? "tesseract/" : "ours/";
        for (int k = 0; k < screenKinds; ++k) {
            const ScreenKind kind = ScreenKind(k);
            const std::string name = side + kindName(kind).toStdString();
            once(byTesseract ? benchmark::RegisterBenchmark(name.c_str(), tesseract, kind)
                             : benchmark::RegisterBenchmark(name.c_str(), ours, kind));
        }
        once(benchmark::RegisterBenchmark((side + "all").c_str(), overAll, byTesseract));
    }
}

int writeReport(const QString& path)
{
    QJsonArray screens;
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        const Result& r = it.value();
        QJsonObject o{{"seed", it.key()}, {"kind", kindName(r.kind)}, {"truth", r.truth}};
        if (r.read) {
            o.insert("ours", r.ours);
            o.insert("ours_error", orderedError(r.truth, r.ours));
        }
        if (r.readByTesseract) {
            o.insert("tesseract", r.theirs);
            o.insert("tesseract_error", orderedError(r.truth, r.theirs));
        }
        screens.append(o);
    }
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(screens).toJson()) >= 0 && file.commit() ? 0 : 3;
}

// Each screen of the half as NAME.png, its text as NAME.txt, its regions
// one after another as NAME.regions.txt, a blank line between two.
int writePictures(const QString& folder)
{
    QDir().mkpath(folder);
    for (int k = 0; k < screenKinds; ++k) {
        for (const int seed : seedsOf(ScreenKind(k))) {
            const GeneratedScreen screen = generatedScreen(seed);
            const QString base = folder + "/" + screen.shot.name;
            QStringList regions;
            for (const QStringList& region : screen.regions)
                regions.append(region.join('\n'));
            QSaveFile text(base + ".txt"), parts(base + ".regions.txt");
            if (!screen.shot.picture.save(base + ".png") || !text.open(QIODevice::WriteOnly)
                || text.write(screen.shot.text.toUtf8() + "\n") < 0 || !text.commit()
                || !parts.open(QIODevice::WriteOnly) || parts.write(regions.join("\n\n").toUtf8() + "\n") < 0
                || !parts.commit())
                return 3;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The product's line about each read it made would bury the table.
    QLoggingCategory::setFilterRules("default.info=false");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const auto value = [&](const char* option) {
        const qsizetype at = arguments.indexOf(option);
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
    };
    if (arguments.contains("--half"))
        options.half = value("--half");
    if (arguments.contains("--screens"))
        options.screens = value("--screens").toInt();
    options.report = value("--report");
    if (!QStringList{"held-out", "tuning", "all"}.contains(options.half) || options.screens <= 0) {
        fprintf(stderr, "usage: %s [--half held-out|tuning|all] [--screens N] [--pictures FOLDER] [--report FILE]\n",
            argv[0]);
        return 2;
    }
    if (arguments.contains("--pictures"))
        return writePictures(value("--pictures"));
    registerEntries();
    // Our own options are not the benchmark library's.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--half" || a == "--screens" || a == "--report")
            ++i;
        else
            rest.push_back(argv[i]);
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return options.report.isEmpty() ? 0 : writeReport(options.report);
}
