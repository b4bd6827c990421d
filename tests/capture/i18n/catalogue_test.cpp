// The checked-in catalogues against the sources: a text the sources have and
// a catalogue does not translate is a text shipped in Chinese.
#include "catalogue.h"

#include <gtest/gtest.h>

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

using namespace qx::testi18n;

namespace {

// The codes end up in the file names, so en stands for capture_en.ts.
const char* const languages[] = {"en", "ru"};

QString sourceDir()
{
    // An unset variable gives an empty string, not an error.
    return qEnvironmentVariable("QUILLET_SOURCE_DIR");
}

QString committed(const char* language)
{
    return sourceDir() + QStringLiteral("/capture/i18n/capture_%1.ts").arg(QLatin1String(language));
}

// Lists at most the first 40 names, then how many more there are.
std::string listed(const QStringList& names)
{
    // The remainder is counted before the last line is appended: 45 names give 40 lines and "… and
    // 5 more".
    QStringList shown = names.mid(0, 40);
    if (names.size() > shown.size())
        shown.append(QStringLiteral("… and %1 more").arg(names.size() - shown.size()));
    return ("\n  " + shown.join(QStringLiteral("\n  "))).toStdString();
}

// A table cell with its C escapes (\n, \t, \\) resolved.
QString unescaped(const QString& cell)
{
    QString text;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is. Past this check,
        // n and t become control characters and any other character stands for itself, which is
        // how a doubled backslash yields one.
        if (cell[i] != u'\\' || i + 1 == cell.size()) {
            text.append(cell[i]);
            continue;
        }
        const QChar next = cell[++i];
        text.append(next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next);
    }
    return text;
}

bool hasChinese(const QString& text)
{
    // Going through UCS-4 keeps Han characters beyond the basic plane whole; as UTF-16 they would
    // be two surrogates with no script of their own.
    for (const char32_t c : text.toUcs4())
        if (QChar::script(c) == QChar::Script_Han)
            return true;
    return false;
}

} // namespace

// lupdate only sees texts inside qsTr() and its kin: a bare literal never
// reaches a catalogue. Search keywords of the settings rows stay Chinese.
TEST(CaptureCatalogues, EveryChineseTextOfTheQmlFilesGoesThroughTranslation)
{
    // A backslash is matched together with the character after it, so an escaped quote does not
    // end the literal.
    static const QRegularExpression literal(QStringLiteral(R"re("(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*')re"));
    // Matched against the text left of a literal and anchored at its end, so the call must open
    // directly before the literal and on the same line. A qsTr( whose text starts on the next line
    // is therefore reported as bare.
    static const QRegularExpression wrapped(
        QStringLiteral(R"re((?:qsTr|QT_TR_NOOP)\(\s*$|(?:qsTranslate|QT_TRANSLATE_NOOP)\(\s*"[^"]*"\s*,\s*$)re"));
    QStringList bare;
    int files = 0;
    QDirIterator it(
        sourceDir() + QStringLiteral("/capture"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ++files;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString& line = lines[n];
            // Only lines that begin with // are passed over as comments; a quoted Chinese text in
            // a comment behind code is still reported.
            if (line.trimmed().startsWith(QLatin1String("//")) || line.contains(QLatin1String("keywords:")))
                continue;
            for (const QRegularExpressionMatch& m : literal.globalMatch(line)) {
                if (hasChinese(m.captured()) && !wrapped.match(line.left(m.capturedStart())).hasMatch())
                    bare.append(QStringLiteral("%1:%2: %3")
                                    .arg(QDir(sourceDir()).relativeFilePath(file.fileName()))
                                    .arg(n + 1)
                                    .arg(m.captured()));
            }
        }
    }
    // Without this, a wrong source directory would find no files and the test would pass with
    // nothing checked.
    EXPECT_GT(files, 0);
    EXPECT_TRUE(bare.isEmpty()) << "Chinese texts outside qsTr():" << listed(bare);
}

TEST(CaptureCatalogues, EveryTextOfTheSourcesHasAFinishedTranslation)
{
    ASSERT_FALSE(sourceDir().isEmpty());
    // The directory and the catalogues written into it are removed when this object goes out of
    // scope, also when an assertion leaves the test early.
    QTemporaryDir fresh;
    ASSERT_TRUE(fresh.isValid());
    // The same refresh the maintainers run, written beside the sources instead of over them.
    QProcess update;
    update.start(sourceDir() + QStringLiteral("/scripts/update-translations"), {fresh.path()});
    // Gives the script two minutes. The wait also fails when the script cannot be started, hence
    // the error string in the message.
    ASSERT_TRUE(update.waitForFinished(120000)) << update.errorString().toStdString();
    ASSERT_EQ(update.exitCode(), 0) << update.readAllStandardError().toStdString();
    for (const char* language : languages) {
        SCOPED_TRACE(language);
        QString error;
        const std::vector<Message> after
            = readCatalogue(fresh.filePath(QStringLiteral("capture_%1.ts").arg(QLatin1String(language))), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QStringList untranslated;
        // Texts gone from the sources are marked vanished or obsolete, not unfinished, so they do
        // not count here.
        for (const Message& message : after)
            if (message.type == u"unfinished")
                untranslated.append(message.name());
        EXPECT_TRUE(untranslated.isEmpty())
            << untranslated.size() << " texts without a finished translation in capture_" << language
            << ".ts (run scripts/update-translations and translate them):" << listed(untranslated);
    }
}

TEST(CaptureCatalogues, TranslationsKeepThePlaceholdersOfTheirSource)
{
    // This test reads the committed files directly and does not need the update script.
    for (const char* language : languages) {
        SCOPED_TRACE(language);
        QString error;
        const std::vector<Message> messages = readCatalogue(committed(language), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QStringList wrong;
        for (const Message& message : messages) {
            // A type that is not empty means unfinished or no longer used, and such a translation
            // need not match yet.
            if (!message.type.isEmpty())
                continue;
            // Both lists are sorted, so a translation may reorder its placeholders: "%2 of %1"
            // agrees with "%1: %2". Plural forms are checked one by one, and a form that leaves
            // out %n is reported.
            const QStringList wanted = placeholders(message.source);
            for (const QString& translation : message.translations)
                if (placeholders(translation) != wanted)
                    wrong.append(message.name() + QStringLiteral(" → \"") + translation + QLatin1Char('"'));
        }
        EXPECT_TRUE(wrong.isEmpty()) << "translations whose %1, %2 or %n differ from their source:" << listed(wrong);
    }
}

// The English texts the plug-in ships, as its own table lists them (context,
// source, English): a catalogue that words one differently, or lost it, fails.
TEST(CaptureCatalogues, TheEnglishCatalogueShipsTheTextsOfItsTable)
{
    // Text mode turns CRLF into LF; otherwise the last cell of a line could end in a carriage
    // return and differ from the catalogue.
    QFile table(sourceDir() + QStringLiteral("/tests/capture/i18n/shipped_english.tsv"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text)) << table.fileName().toStdString();
    QString error;
    const std::vector<Message> messages = readCatalogue(committed("en"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The table has no column for a disambiguation or plural forms, so messages with either are
    // left out. The separator keeps the keys apart: context AB with source C must not meet context
    // A with source BC.
    QHash<QString, QString> shipped; // context and source, NUL between them
    for (const Message& message : messages)
        if (message.type.isEmpty() && !message.numerus && message.comment.isEmpty())
            shipped.insert(message.context + QChar() + message.source, message.translations.value(0));

    QStringList wrong;
    int rows = 0;
    for (const QString& line : QString::fromUtf8(table.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList cells = line.split(u'\t');
        // The line is split before its escapes are resolved, so a tab inside a text has to be
        // written as \t or the count of cells is wrong.
        ASSERT_EQ(cells.size(), 3) << line.toStdString();
        ++rows;
        const QString context = cells[0], source = unescaped(cells[1]), english = unescaped(cells[2]);
        const auto found = shipped.constFind(context + QChar() + source);
        if (found == shipped.cend())
            wrong.append(context + QStringLiteral(" / \"") + source + QStringLiteral("\": not in the catalogue"));
        else if (*found != english)
            wrong.append(context + QStringLiteral(" / \"") + source + QStringLiteral("\": \"") + *found
                + QStringLiteral("\", not \"") + english + QLatin1Char('"'));
    }
    // Guards against a table that was emptied or cut short, which would otherwise pass with few
    // comparisons made.
    EXPECT_GT(rows, 100);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " English texts differ from the table:" << listed(wrong);
}
