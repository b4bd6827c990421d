// The float and the 8-bit recognition models side by side: every picture of
// ocr_bench and the screens drawn from seeds (generated_screens.h) read by the
// recognition pass with each form (on a processor without VNNI the 8-bit
// forms are computed exactly, in float), their lines grouped in rows as the
// copied text groups them. Prints the rows whose texts differ and, for each
// half of the benchmark's pictures and of the seeds (even ones for working on
// it, odd ones held out, as ocr_screens_bench splits the seeds), how many rows
// differ of how many; then how many line pieces the 8-bit form read too close
// to call and read again in float (the short pieces it reads in float alone
// count among those read, not as read again), and for each half of the seeds how many
// of the words drawn each form read (the words of a screen's text, white
// space parting them, as a multiset: a lost or added space loses words).
// Detection runs in float in both.
//
// Options: --screens N (40 seeds unless given), --first F (seeds F to
// F+N-1, 0 unless given), --only even|odd (one half of those seeds),
// --no-pictures (the seeds alone), --texts FOLDER (each benchmark picture's
// rows as each form reads them, <name>.float.txt and <name>.8bit.txt),
// --threads N (4).
#include "fixture_components.h"
#include "generated_screens.h"
#include "screenshots.h"

#include "capture/ocr/components.h"
#include "capture/ocr/engine.h"
#include "capture/ocr/reading_order.h"
#include "capture/ocr/recognition_pass.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>

#include <cstdio>
#include <memory>

namespace {

using namespace qx::bench::ocr;
namespace ocr = qx::capture::ocr;

struct Tally {
    int differing = 0, rows = 0;
    long words = 0;
    long rightWords[2] = {0, 0}; // float, 8-bit
};

QStringList wordsOf(const QString& text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return text.split(whiteSpace, Qt::SkipEmptyParts);
}

// How many of the words of `reference` the read holds, each counted as often
// as both hold it.
long rightWords(const QString& reference, const QStringList& rows)
{
    QHash<QString, int> wanted;
    for (const QString& word : wordsOf(reference))
        ++wanted[word];
    long right = 0;
    for (const QString& word : wordsOf(rows.join(u'\n'))) {
        auto it = wanted.find(word);
        if (it != wanted.end() && *it > 0) {
            --*it;
            ++right;
        }
    }
    return right;
}

bool writeRows(const QString& folder, const QString& name, const char* form, const QStringList& rows)
{
    QFile file(QDir(folder).filePath(name + u'.' + QLatin1String(form) + QStringLiteral(".txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(rows.join(u'\n').toUtf8() + '\n') < 0
        || !file.flush()) {
        std::fprintf(stderr, "ocr_forms_bench: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

// The rows of `picture` read by `engine`; false after printing the error.
bool readRows(ocr::Engine& engine, const QString& name, const QImage& picture, QStringList& rows)
{
    QList<ocr::Line> lines;
    QString error;
    if (!ocr::readPicture(engine, picture, lines, false, &error)) {
        std::fprintf(stderr, "ocr_forms_bench: %s: %s\n", qPrintable(name), qPrintable(error));
        return false;
    }
    rows = ocr::lineTexts(lines);
    return true;
}

// Reads the picture with both forms, prints its differing rows and adds them up.
bool compare(ocr::Engine& floats, ocr::Engine& eightBit, const QString& name, const QImage& picture,
    const QString& reference, Tally& tally, const QString& textsFolder = QString())
{
    QStringList texts[2];
    if (!readRows(floats, name, picture, texts[0]) || !readRows(eightBit, name, picture, texts[1]))
        return false;
    if (!textsFolder.isEmpty()
        && (!writeRows(textsFolder, name, "float", texts[0]) || !writeRows(textsFolder, name, "8bit", texts[1])))
        return false;
    int here = 0;
    for (qsizetype i = 0; i < std::max(texts[0].size(), texts[1].size()); ++i) {
        const QString a = texts[0].value(i), b = texts[1].value(i);
        if (a != b) {
            ++here;
            std::printf("%s: float  \"%s\"\n%s: 8-bit  \"%s\"\n", qPrintable(name), qPrintable(a), qPrintable(name),
                qPrintable(b));
        }
    }
    tally.differing += here;
    tally.rows += int(std::max(texts[0].size(), texts[1].size()));
    tally.words += wordsOf(reference).size();
    for (int form = 0; form < 2; ++form)
        tally.rightWords[form] += rightWords(reference, texts[form]);
    return true;
}

QString optionText(const QStringList& arguments, const char* option)
{
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
}

int optionValue(const QStringList& arguments, const char* option, int fallback)
{
    const QString text = optionText(arguments, option);
    return text.isEmpty() ? fallback : text.toInt();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int screens = optionValue(arguments, "--screens", 40);
    const int first = optionValue(arguments, "--first", 0);
    const int threads = optionValue(arguments, "--threads", 4);

    const QString components = fixtureComponents();
    ocr::setComponentsDir(components);
    QString error;
    const std::unique_ptr<ocr::Engine> floats = ocr::loadEngine(components, threads, &error, ocr::ModelForm::Float);
    const std::unique_ptr<ocr::Engine> eightBit
        = floats ? ocr::loadEngine(components, threads, &error, ocr::ModelForm::EightBit) : nullptr;
    if (!floats || !eightBit) {
        std::fprintf(stderr, "ocr_forms_bench: %s\n", qPrintable(error));
        return 2;
    }
    eightBit->awaitReader();
    if (eightBit->readerForm != ocr::ModelForm::EightBit) {
        std::fprintf(stderr, "ocr_forms_bench: the 8-bit reading model is not in the components fixture\n");
        return 2;
    }

    Tally pictures[2], halves[2];
    const QString texts = optionText(arguments, "--texts");
    if (!texts.isEmpty() && !QDir().mkpath(texts)) {
        std::fprintf(stderr, "ocr_forms_bench: cannot make %s\n", qPrintable(texts));
        return 2;
    }
    const QList<Screenshot>& shots = screenshots();
    const qsizetype pictureCount = arguments.contains("--no-pictures") ? 0 : shots.size();
    for (qsizetype i = 0; i < pictureCount; ++i) {
        if (!compare(*floats, *eightBit, shots[i].name, shots[i].picture, shots[i].text, pictures[i % 2], texts))
            return 2;
    }
    const QString only = optionText(arguments, "--only");
    if (!only.isEmpty() && only != "even" && only != "odd") {
        std::fprintf(stderr, "ocr_forms_bench: --only takes even or odd\n");
        return 2;
    }
    for (int seed = first; seed < first + screens; ++seed) {
        if ((only == "even" && seed % 2 != 0) || (only == "odd" && seed % 2 == 0))
            continue;
        const GeneratedScreen screen = generatedScreen(seed);
        if (!compare(*floats, *eightBit, screen.shot.name, screen.shot.picture, screen.shot.text, halves[seed % 2]))
            return 2;
    }
    std::printf(
        "benchmark pictures, tuning half (even): %d of %d rows differ\n", pictures[0].differing, pictures[0].rows);
    std::printf(
        "benchmark pictures, held-out half (odd): %d of %d rows differ\n", pictures[1].differing, pictures[1].rows);
    std::printf("seeds, tuning half (even): %d of %d rows differ\n", halves[0].differing, halves[0].rows);
    std::printf("seeds, held-out half (odd): %d of %d rows differ\n", halves[1].differing, halves[1].rows);
    for (int half = 0; half < 2; ++half) {
        std::printf("seeds, %s half: right words float %ld, 8-bit %ld, of %ld\n", half == 0 ? "even" : "odd",
            halves[half].rightWords[0], halves[half].rightWords[1], halves[half].words);
    }
    std::printf("8-bit pieces read in float alone (short): %d, read again in float: %d, of %d\n",
        eightBit->piecesReadInFloat.load(), eightBit->piecesReadAgain.load(), eightBit->piecesRead.load());
    return 0;
}
