/*
 * Turns settings text and account names into the word lists redaction works with.
 * captureRedactRules joins both lists with the two switches and leaves the other kinds at their
 * initial values.
 */
#include "capture/contracts/redact_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace qx::capture {

QStringList splitRedactWords(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\n\\r，、；]"));
    QStringList out;
    for (const QString& part : text.split(separators)) {
        const QString word = part.trimmed();
        // Repeats are compared with case here: "ab，AB;;ab" gives "ab" and "AB", as the empty piece
        // and the second "ab" are dropped.
        if (!word.isEmpty() && !out.contains(word))
            out.append(word);
    }
    return out;
}

QStringList redactUserWords(const QString& account, const QString& computer, const QString& homeFolder)
{
    QStringList out;
    for (const QString& value : {account, computer, homeFolder}) {
        const QString word = value.trimmed();
        if (!word.isEmpty() && !out.contains(word, Qt::CaseInsensitive))
            out.append(word);
    }
    return out;
}

QStringList currentUserWords()
{
    QString account = qEnvironmentVariable("USER");
    // A USER of nothing but white space counts as unset too, since it would be trimmed away later.
    if (account.trimmed().isEmpty())
        account = qEnvironmentVariable("LOGNAME");
    return redactUserWords(account, QSysInfo::machineHostName(), QFileInfo(QDir::homePath()).fileName());
}

RedactRules captureRedactRules(bool network, bool allText, const QString& words)
{
    RedactRules rules;
    rules.network = network;
    rules.allText = allText;
    rules.words = splitRedactWords(words);
    rules.userWords = currentUserWords();
    return rules;
}

} // namespace qx::capture
