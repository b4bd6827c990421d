#pragma once

// Finding sensitive text in recognised lines: the text forms, the detectors of
// secrets, identity card numbers, bank cards, phone numbers, e-mail addresses,
// user names, network addresses and custom words, and the placing of a
// character range along its line and onto the ink of the picture.

#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>

namespace qx::capture {

struct RedactLine;
struct RedactRules;

struct SensitiveMatch {
    int start = 0;
    int end = 0;
    int rank = 0;
    QString family;

    bool operator==(const SensitiveMatch&) const = default;
};

QString normalizeScanText(const QString& text);
QString digitLookalikes(const QString& text);
bool digitBounded(const QString& text, int start, int end);
bool wordBounded(const QString& text, int start, int end);
bool isPlaceholderSecret(const QString& value);
bool plausibleIdNumber(const QString& number);

void findSecrets(const QString& t, QList<SensitiveMatch>& out);
void findIdNumbers(const QString& t, const QString& d, QList<SensitiveMatch>& out);
void findCards(const QString& t, const QString& d, QList<SensitiveMatch>& out);
void findPhones(const QString& t, const QString& d, QList<SensitiveMatch>& out);
void findEmails(const QString& t, QList<SensitiveMatch>& out);
void findUserNames(const QString& t, const QStringList& userWords, QList<SensitiveMatch>& out);
void findNetworkAddresses(const QString& t, QList<SensitiveMatch>& out);
void findWords(const QString& t, const QStringList& words, QList<SensitiveMatch>& out);

double charWeight(QChar c);

// Start and end fractions of a range along its line, then the centre fractions
// of its first and last characters and of the nearest characters before and
// after it that are not white space (far off the line when there are none).
using RangeFractions = std::array<double, 6>;
RangeFractions rangeFractions(const RedactLine& line, int start, int end);
QRectF rangeBox(const QPolygonF& quad, double a, double b);

struct InkColumns {
    int left = 0;
    QList<bool> ink;
    bool at(int x) const { return x >= left && x - left < ink.size() && ink[x - left]; }
};
InkColumns inkColumns(const QImage& picture, int x, int reach, int top, int bottom);
QRectF fitToInk(const QRectF& r, const QImage& picture, double lineHeight, double xFirst, double xLast,
    double xPrevious, double xNext);

struct SensitiveBox {
    QRect rect;
    QString family;

    bool operator==(const SensitiveBox&) const = default;
};

// The boxes that hide one line's matches: overlaps resolved by rank, each range
// placed along the line, fitted to the ink when a picture is given, padded, and
// boxes that nearly touch merged; sorted by left edge.
QList<SensitiveBox> lineBoxes(const RedactLine& line, QList<SensitiveMatch> matches, const QImage& picture);

// Every box to hide in the recognised lines under the rules, sorted by top,
// then left.
QList<SensitiveBox> scanSensitive(const QList<RedactLine>& lines, const RedactRules& rules, const QImage& picture);

} // namespace qx::capture
