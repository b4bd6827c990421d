#pragma once

// The messages of a translation source file (.ts) as lupdate writes them.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace qx::testi18n {

struct Message {
    QString context;
    QString source;
    QString comment; // the disambiguation
    QStringList translations; // one, or one per plural form
    QString type; // "unfinished", "vanished", "obsolete" or empty when finished
    bool numerus = false;

    QString name() const;
};

// The messages of the file; `error` tells why it could not be read.
std::vector<Message> readCatalogue(const QString& path, QString* error);

// The placeholders of a text ("%1", "%2", "%n", …), sorted.
QStringList placeholders(const QString& text);

} // namespace qx::testi18n
