#pragma once

// The kinds of text one-click redaction hides, as the capture's settings and
// the user's account give them.

#include <QString>
#include <QStringList>

namespace qx::capture {

struct RedactRules {
    bool phone = true;
    bool idNumber = true;
    bool card = true;
    bool email = true;
    bool secret = true;
    bool identity = true;
    bool network = false;
    bool allText = false;
    QStringList words;
    QStringList userWords;

    bool operator==(const RedactRules&) const = default;
};

// The custom words of a settings text: split on commas, semicolons, line
// breaks and their full-width forms, trimmed, without empty entries and repeats.
QStringList splitRedactWords(const QString& text);

// The user's own names: the account name, the computer's name and the name of
// the home folder, trimmed, without empty entries and case-insensitive repeats.
QStringList redactUserWords(const QString& account, const QString& computer, const QString& homeFolder);

// The same from this process's environment: USER (or LOGNAME), the host name
// and the last part of the home folder's path.
QStringList currentUserWords();

// The rules as the capture builds them: the six families on, network
// addresses, whole lines and the custom words as the settings say.
RedactRules captureRedactRules(bool network, bool allText, const QString& words);

} // namespace qx::capture
