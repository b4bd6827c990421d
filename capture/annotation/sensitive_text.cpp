#include "capture/annotation/sensitive_text.h"

#include "capture/contracts/redact_line.h"
#include "capture/contracts/redact_rules.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace qx::capture {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiAlnum(QChar c)
{
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

void append(QList<SensitiveMatch>& out, int start, int end, int rank, const char* family)
{
    if (start < end)
        out.append({start, end, rank, QString::fromLatin1(family)});
}

const QRegularExpression& tokens()
{
    static const QRegularExpression re(QStringLiteral(
        "(?<![A-Za-z0-9_-])(?:sk-ant-[A-Za-z0-9_-]{16,}|sk-[A-Za-z0-9_-]{16,}|gh[pousr]_[A-Za-z0-9]{16,}"
        "|github_pat_[A-Za-z0-9_]{16,}|glpat-[A-Za-z0-9_-]{16,}|xox[abpr]-[A-Za-z0-9-]{10,}|AKIA[A-Z0-9]{16}"
        "|AIza[A-Za-z0-9_-]{30,}|eyJ[A-Za-z0-9_-]{8,}\\.[A-Za-z0-9_-]{8,}\\.[A-Za-z0-9_-]{8,})"));
    return re;
}

const QRegularExpression& privateKey()
{
    static const QRegularExpression re(QStringLiteral("-----BEGIN [A-Z ]*PRIVATE KEY-----"));
    return re;
}

const QRegularExpression& assignment()
{
    static const QRegularExpression re(
        QStringLiteral(
            "(?:password|passwd|pwd|secret|token|api[_\\- ]?key|apikey|access[_\\- ]?key|密码|口令|令牌|密钥)"
            "[\"']?[ \\t]*[:=][ \\t]*"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

template <typename Accept> void eachMatch(const QRegularExpression& re, const QString& subject, Accept accept)
{
    auto it = re.globalMatch(subject);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!accept(int(m.capturedStart()), int(m.capturedEnd()), m.captured()))
            return;
    }
}

void findOccurrences(const QString& t, const QStringList& words, int rank, const char* family, bool shortRule,
    QList<SensitiveMatch>& out)
{
    for (const QString& word : words) {
        const QString w = normalizeScanText(word.trimmed());
        if (w.isEmpty())
            continue;
        for (qsizetype at = t.indexOf(w, 0, Qt::CaseInsensitive); at >= 0;
             at = t.indexOf(w, at + 1, Qt::CaseInsensitive)) {
            const int start = int(at), end = int(at + w.size());
            if (!wordBounded(t, start, end))
                continue;
            if (shortRule && w.size() < 3) {
                const QString before = t.left(start).toLower();
                // A home folder here is /home/<name>, so that path part counts as well.
                const bool path = before.endsWith(QLatin1String("users\\")) || before.endsWith(QLatin1String("users/"))
                    || before.endsWith(QLatin1String("/home/"));
                const bool mail
                    = (end < t.size() && t[end] == QLatin1Char('@')) || (start > 0 && t[start - 1] == QLatin1Char('@'));
                if (!path && !mail)
                    continue;
            }
            append(out, start, end, rank, family);
        }
    }
}

bool luhn(const QString& digits)
{
    int sum = 0;
    bool twice = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int v = digits[i].unicode() - '0';
        if (twice) {
            v *= 2;
            if (v > 9)
                v -= 9;
        }
        sum += v;
        twice = !twice;
    }
    return sum % 10 == 0;
}

} // namespace

QString normalizeScanText(const QString& text)
{
    QString s = text;
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u == 0x2013 || u == 0x2014 || u == 0x2212)
            c = QLatin1Char('-');
        else if (u == 0x2018 || u == 0x2019)
            c = QLatin1Char('\'');
        else if (u == 0x201C || u == 0x201D)
            c = QLatin1Char('"');
        else if (u == 0x3000)
            c = QLatin1Char(' ');
        else if (u == 0x3002)
            c = QLatin1Char('.');
        else if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
    }
    return s;
}

QString digitLookalikes(const QString& text)
{
    QString s = text;
    for (QChar& c : s) {
        if (c == QLatin1Char('I') || c == QLatin1Char('l') || c == QLatin1Char('|'))
            c = QLatin1Char('1');
        else if (c == QLatin1Char('O') || c == QLatin1Char('o'))
            c = QLatin1Char('0');
    }
    return s;
}

bool digitBounded(const QString& t, int start, int end)
{
    return (start <= 0 || !isAsciiDigit(t[start - 1])) && (end >= t.size() || !isAsciiDigit(t[end]));
}

bool wordBounded(const QString& t, int start, int end)
{
    if (start > 0 && start < t.size() && isAsciiAlnum(t[start]) && isAsciiAlnum(t[start - 1]))
        return false;
    if (end >= t.size())
        return true;
    if (end > 0 && !isAsciiAlnum(t[end - 1]))
        return true;
    return !isAsciiAlnum(t[end]);
}

bool isPlaceholderSecret(const QString& value)
{
    QString v = value.trimmed();
    const auto quote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`'); };
    while (!v.isEmpty() && quote(v.front()))
        v.remove(0, 1);
    while (!v.isEmpty() && (quote(v.back()) || v.back() == QLatin1Char(',') || v.back() == QLatin1Char(';')))
        v.chop(1);
    if (v.isEmpty() || QStringLiteral("$<[{(").contains(v.front())
        || (v.size() >= 2 && v.startsWith(QLatin1Char('%')) && v.endsWith(QLatin1Char('%'))))
        return true;
    const QString lower = v.toLower();
    static const char* const prefixes[] = {"process.env", "os.environ", "env(", "your", "null", "none", "undefined",
        "redacted", "example", "changeme", "placeholder", "true", "false"};
    for (const char* p : prefixes) {
        if (lower.startsWith(QLatin1String(p)))
            return true;
    }
    if (lower.contains(QLatin1String("your")))
        return true;
    const QString masks = QStringLiteral("*xX#-.?_\u00B7\u2022\u25CF\u2A2F");
    if (std::all_of(v.begin(), v.end(), [&](QChar c) { return masks.contains(c); }))
        return true;
    const qsizetype i = std::max(v.lastIndexOf(QLatin1Char('_')), v.lastIndexOf(QLatin1Char('-')));
    if (i > 0 && v.size() - i - 1 > 3) {
        const QString rest = v.mid(i + 1);
        if (std::all_of(rest.begin(), rest.end(),
                [](QChar c) { return c == QLatin1Char('x') || c == QLatin1Char('X') || c == QLatin1Char('*'); }))
            return true;
    }
    return v.size() > 3 && std::all_of(v.begin(), v.end(), [&](QChar c) { return c == v.front(); });
}

bool plausibleIdNumber(const QString& c)
{
    const qsizetype n = c.size();
    if ((n != 18 && n != 15) || c[0] == QLatin1Char('0'))
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        if (!isAsciiDigit(c[i]) && !(n == 18 && i == 17))
            return false;
    }
    const auto number = [&c](int from, int count) { return QStringView(c).mid(from, count).toInt(); };
    const int year = n == 18 ? number(6, 4) : 1900 + number(6, 2);
    const int month = n == 18 ? number(10, 2) : number(8, 2);
    const int day = n == 18 ? number(12, 2) : number(10, 2);
    return QDate::isValid(year, month, day) && year > 1899 && year <= QDate::currentDate().year();
}

void findSecrets(const QString& t, QList<SensitiveMatch>& out)
{
    const qsizetype before = out.size();
    eachMatch(tokens(), t, [&](int start, int, const QString& matched) {
        const qsizetype cut = [&] {
            const qsizetype dash = matched.indexOf(QLatin1Char('-')), under = matched.indexOf(QLatin1Char('_'));
            if (dash < 0)
                return under;
            return under < 0 ? dash : std::min(dash, under);
        }();
        const QString value = cut < 0 ? matched : matched.mid(cut + 1);
        if (isPlaceholderSecret(value))
            return true;
        append(out, start, int(t.size()), 0, "secret");
        return false;
    });
    if (out.size() > before)
        return;
    const QRegularExpressionMatch key = privateKey().match(t);
    if (key.hasMatch()) {
        append(out, int(key.capturedStart()), int(t.size()), 0, "secret");
        return;
    }
    eachMatch(assignment(), t, [&](int, int end, const QString&) {
        qsizetype stop = end;
        while (stop < t.size() && !QStringLiteral(" \t,;").contains(t[stop]))
            ++stop;
        if (isPlaceholderSecret(t.mid(end, stop - end)))
            return true;
        append(out, end, int(t.size()), 0, "secret");
        return false;
    });
}

void findIdNumbers(const QString& t, const QString& d, QList<SensitiveMatch>& out)
{
    static const QRegularExpression re(QStringLiteral("[1-9]\\d{16}[\\dXx]|[1-9]\\d{14}"));
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    eachMatch(re, d, [&](int start, int end, const QString& c) {
        if (!digitBounded(t, start, end) || !plausibleIdNumber(c))
            return true;
        if (c.size() == 18) {
            int sum = 0;
            for (int i = 0; i < 17; ++i)
                sum += (c[i].unicode() - '0') * weights[i];
            if (QLatin1String("10X98765432")[sum % 11] != c[17].toUpper())
                return true;
        }
        append(out, start, end, 1, "id");
        return true;
    });
}

void findCards(const QString& t, const QString& d, QList<SensitiveMatch>& out)
{
    static const QRegularExpression re(QStringLiteral("\\d{4}(?:[ -]\\d{4}){2,3}(?:[ -]\\d{1,3})?|\\d{13,19}"));
    eachMatch(re, d, [&](int start, int end, const QString& matched) {
        if (!digitBounded(t, start, end))
            return true;
        QString n;
        for (QChar c : matched) {
            if (isAsciiDigit(c) || c == QLatin1Char('X') || c == QLatin1Char('x'))
                n.append(c);
        }
        const bool digits = std::all_of(n.begin(), n.end(), isAsciiDigit);
        if (n.size() >= 13 && n.size() <= 19 && QStringLiteral("34569").contains(n[0])
            && !std::all_of(n.begin(), n.end(), [&](QChar c) { return c == n[0]; }) && !plausibleIdNumber(n) && digits
            && luhn(n))
            append(out, start, end, 2, "card");
        return true;
    });
}

void findPhones(const QString& t, const QString& d, QList<SensitiveMatch>& out)
{
    static const QRegularExpression re(QStringLiteral("(?:(?:\\+|00)86[ -]?)?1[3-9]\\d[ -]?\\d{4}[ -]?\\d{4}"));
    eachMatch(re, d, [&](int start, int end, const QString&) {
        if (digitBounded(t, start, end))
            append(out, start, end, 3, "phone");
        return true;
    });
}

void findEmails(const QString& t, QList<SensitiveMatch>& out)
{
    static const QRegularExpression re(
        QStringLiteral("[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)*\\.[A-Za-z]{2,}"));
    eachMatch(re, t, [&](int start, int end, const QString&) {
        append(out, start, end, 4, "email");
        return true;
    });
}

void findUserNames(const QString& t, const QStringList& userWords, QList<SensitiveMatch>& out)
{
    findOccurrences(t, userWords, 5, "identity", true, out);
}

void findNetworkAddresses(const QString& t, QList<SensitiveMatch>& out)
{
    static const QRegularExpression ipv4(QStringLiteral("(?<![0-9.])(?:\\d{1,3}\\.){3}\\d{1,3}(?![0-9.])"));
    static const QRegularExpression version(
        QStringLiteral("(?:version|ver\\.?|v|版本|版)[ ]*$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression mac(
        QStringLiteral("(?<![0-9A-Fa-f:\\-])(?:[0-9A-Fa-f]{2}[:\\-]){5}[0-9A-Fa-f]{2}(?![0-9A-Fa-f])"));
    static const QRegularExpression ipv6(QStringLiteral(
        "(?<![0-9A-Fa-f:])(?:[0-9A-Fa-f]{1,4}:){7}[0-9A-Fa-f]{1,4}(?![0-9A-Fa-f:])|(?<![0-9A-Fa-f:])(?:[0-9A-Fa-f]{1,4}"
        ":){1,6}:(?:[0-9A-Fa-f]{1,4}(?::[0-9A-Fa-f]{1,4}){0,5})?(?![0-9A-Fa-f:])"));
    eachMatch(ipv4, t, [&](int start, int end, const QString& matched) {
        const QStringList parts = matched.split(QLatin1Char('.'));
        const bool inRange = std::all_of(parts.begin(), parts.end(), [](const QString& p) { return p.toInt() <= 255; });
        if (inRange && !version.match(t.left(start)).hasMatch())
            append(out, start, end, 6, "ip");
        return true;
    });
    for (const QRegularExpression* re : {&mac, &ipv6}) {
        eachMatch(*re, t, [&](int start, int end, const QString&) {
            append(out, start, end, 6, "ip");
            return true;
        });
    }
}

void findWords(const QString& t, const QStringList& words, QList<SensitiveMatch>& out)
{
    findOccurrences(t, words, 7, "word", false, out);
}

double charWeight(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF) || c.isSurrogate())
        return 1.0;
    if (c.isSpace() || QStringLiteral("!'(),.:;[]ijl|").contains(c))
        return 0.3;
    if (QStringLiteral("@MWmw").contains(c))
        return 0.85;
    if (u >= 'A' && u <= 'Z')
        return 0.68;
    return 0.56;
}

// The centres given for the characters before and after a range are those of
// the nearest ones with ink: white space has none, so a glyph at the range's
// edge is never taken for it. Where the line holds no such character, the
// centre lies far off, so that glyph is the range's.
constexpr double noNeighbour = 1e6;

RangeFractions rangeFractions(const RedactLine& line, int start, int end)
{
    const QString& text = line.text;
    const int n = int(text.size());
    const int s = std::clamp(start, 0, n);
    const int e = std::clamp(end, s, n);
    const auto& chars = line.positions;
    bool valid = !chars.isEmpty();
    for (qsizetype i = 0; valid && i < chars.size(); ++i)
        valid = chars[i].index >= 0 && chars[i].index < n && (i == 0 || chars[i].index > chars[i - 1].index);
    if (valid) {
        const qsizetype m = chars.size();
        const auto x = [&](qsizetype i) { return double(chars[i].x); };
        const auto w = [&](qsizetype i) { return charWeight(text[chars[i].index]); };
        qsizetype g = 0, last = 0;
        for (qsizetype i = 0; i < m; ++i) {
            if (chars[i].index <= s)
                g = i;
            if (chars[i].index < e)
                last = i;
        }
        const qsizetype k = std::max(g, last);
        double a = 0, b = 1;
        if (m > 1) {
            a = g > 0 ? x(g - 1) + (x(g) - x(g - 1)) * w(g - 1) / (w(g - 1) + w(g))
                      : x(0) - (x(1) - x(0)) * w(0) / (w(0) + w(1));
            b = k == m - 1 ? x(k) + (x(k) - x(k - 1)) * w(k) / (w(k - 1) + w(k))
                           : x(k) + (x(k + 1) - x(k)) * w(k) / (w(k) + w(k + 1));
        }
        a = std::clamp(a, 0.0, 1.0);
        b = std::clamp(b, 0.0, 1.0);
        qsizetype p = g - 1, q = k + 1;
        while (p >= 0 && text[chars[p].index].isSpace())
            --p;
        while (q < m && text[chars[q].index].isSpace())
            ++q;
        return {a, b, x(g), x(k), p >= 0 ? x(p) : -noNeighbour, q < m ? x(q) : noNeighbour};
    }
    QList<double> before(n + 1, 0);
    for (int j = 0; j < n; ++j)
        before[j + 1] = before[j] + charWeight(text[j]);
    const double total = before[n];
    if (n == 0 || total <= 0)
        return {0, 1, 0.5, 0.5, 0, 1};
    const auto centre = [&](int j) { return (before[j] + charWeight(text[j]) / 2) / total; };
    const double a = before[s] / total;
    const double b = s == e ? a : before[e] / total;
    const double first = s == n ? a : centre(s);
    const int lastIndex = std::max(s, e - 1);
    const double lastCentre = lastIndex == n ? b : centre(lastIndex);
    int p = s - 1, q = e;
    while (p >= 0 && text[p].isSpace())
        --p;
    while (q < n && text[q].isSpace())
        ++q;
    return {a, b, first, lastCentre, p >= 0 ? centre(p) : -noNeighbour, q < n ? centre(q) : noNeighbour};
}

QRectF rangeBox(const QPolygonF& q, double a, double b)
{
    const QPolygonF slice{
        q[0] + (q[1] - q[0]) * a, q[0] + (q[1] - q[0]) * b, q[3] + (q[2] - q[3]) * b, q[3] + (q[2] - q[3]) * a};
    return slice.boundingRect();
}

InkColumns inkColumns(const QImage& picture, int x, int reach, int top, int bottom)
{
    InkColumns result;
    const int left = std::max(0, x - reach - 1);
    const int right = std::min(x + reach + 1, picture.width() - 1);
    const int rowTop = std::max(0, top);
    const int rowEnd = std::min(bottom, picture.height());
    if (picture.isNull() || right < left || rowEnd <= rowTop)
        return result;
    std::array<int, 32> bins{};
    std::array<long, 32> sums{};
    for (int y = rowTop; y < rowEnd; ++y) {
        const uchar* line = picture.constScanLine(y);
        for (int c = left; c <= right; ++c) {
            ++bins[line[c] / 8];
            sums[line[c] / 8] += line[c];
        }
    }
    const auto fullest = std::max_element(bins.begin(), bins.end()) - bins.begin();
    const int bg = int(sums[fullest] / std::max(1, bins[fullest]));
    result.left = left;
    result.ink.resize(right - left + 1);
    for (int c = left; c <= right; ++c) {
        for (int y = rowTop; y < rowEnd && !result.ink[c - left]; ++y)
            result.ink[c - left] = std::abs(int(picture.constScanLine(y)[c]) - bg) > 47;
    }
    return result;
}

QRectF fitToInk(const QRectF& r, const QImage& picture, double h, double xf, double xl, double xp, double xn)
{
    const int e = std::max(3, int(std::lround(0.45 * h)));
    const int reach = 3 * e;
    const int top = int(std::floor(r.top())), bottom = int(std::ceil(r.bottom()));
    double left = r.left(), right = r.right();
    const int o = int(std::lround(r.left()));
    const InkColumns lc = inkColumns(picture, o, reach, top, bottom);
    const auto firstInk = [](const InkColumns& cols, int from, int to, int step) -> std::optional<int> {
        for (int x = from; step > 0 ? x <= to : x >= to; x += step) {
            if (step < 0 && x < cols.left)
                break;
            if (cols.at(x))
                return x;
        }
        return std::nullopt;
    };
    if (lc.at(o)) {
        int t = o, steps = 0;
        while (lc.at(t - 1) && steps < reach) {
            --t;
            ++steps;
        }
        int d = o;
        while (lc.at(d + 1) && d - o < reach)
            ++d;
        if (!lc.at(t - 1) && !lc.at(d + 1)) {
            const double c = (t + d) / 2.0;
            if (std::abs(c - xp) >= std::abs(c - xf))
                left = t;
            else if (const auto found = firstInk(lc, d + 1, d + 1 + e, 1))
                left = *found;
        }
    } else if (const auto found = firstInk(lc, o + 1, o + e, 1)) {
        left = *found;
    }
    const int q = int(std::lround(r.right()));
    const InkColumns rc = inkColumns(picture, q, reach, top, bottom);
    int u = q - 1;
    if (rc.at(u)) {
        int steps = 0;
        while (rc.at(u - 1) && steps < reach) {
            --u;
            ++steps;
        }
        int i = q;
        while (rc.at(i) && i - q < reach)
            ++i;
        if (!rc.at(u - 1) && !rc.at(i)) {
            const double c = (u + i - 1) / 2.0;
            if (std::abs(c - xn) >= std::abs(c - xl))
                right = i;
            else if (const auto found = firstInk(rc, u - 2, u - e - 2, -1))
                right = *found + 1;
        }
    } else if (const auto found = firstInk(rc, q - 2, q - e - 1, -1)) {
        right = *found + 1;
    }
    if (left < right)
        return QRectF(QPointF(left, r.top()), QPointF(right, r.bottom()));
    return r;
}

QList<SensitiveBox> lineBoxes(const RedactLine& line, QList<SensitiveMatch> matches, const QImage& picture)
{
    const QPolygonF& q = line.corners;
    if (q.size() < 4 || line.text.isEmpty() || matches.isEmpty())
        return {};
    std::stable_sort(matches.begin(), matches.end(), [](const SensitiveMatch& a, const SensitiveMatch& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.start < b.start;
    });
    QList<SensitiveMatch> kept;
    for (const SensitiveMatch& m : matches) {
        const bool overlaps = std::any_of(
            kept.begin(), kept.end(), [&](const SensitiveMatch& k) { return m.start < k.end && k.start < m.end; });
        if (!overlaps)
            kept.append(m);
    }
    const auto length = [](const QPointF& v) { return std::hypot(v.x(), v.y()); };
    const double h = (length(q[3] - q[0]) + length(q[2] - q[1])) / 2;
    const auto middleX = [&q](double f) {
        return ((q[0].x() + f * (q[1].x() - q[0].x())) + (q[3].x() + f * (q[2].x() - q[3].x()))) / 2;
    };
    QList<SensitiveBox> boxes;
    for (const SensitiveMatch& m : kept) {
        const bool whole = m.family == QLatin1String("text");
        const RangeFractions f = whole ? RangeFractions{0, 1, 0.5, 0.5, 0, 1} : rangeFractions(line, m.start, m.end);
        QRectF r = rangeBox(q, f[0], f[1]);
        if (!picture.isNull() && !whole)
            r = fitToInk(r, picture, h, middleX(f[2]), middleX(f[3]), middleX(f[4]), middleX(f[5]));
        const double side = std::max(0.15 * h, 2.0);
        r.adjust(-side, -0.1 * h, side, 0.1 * h);
        boxes.append({r.toAlignedRect(), m.family});
    }
    std::stable_sort(boxes.begin(), boxes.end(),
        [](const SensitiveBox& a, const SensitiveBox& b) { return a.rect.left() < b.rect.left(); });
    QList<SensitiveBox> merged;
    for (const SensitiveBox& box : boxes) {
        if (!merged.isEmpty() && box.rect.left() <= merged.last().rect.right() + 0.5 * h)
            merged.last().rect |= box.rect;
        else
            merged.append(box);
    }
    return merged;
}

QList<SensitiveBox> scanSensitive(const QList<RedactLine>& lines, const RedactRules& rules, const QImage& picture)
{
    QList<SensitiveBox> out;
    for (const RedactLine& line : lines) {
        if (line.corners.size() < 4 || line.text.isEmpty())
            continue;
        QList<SensitiveMatch> matches;
        if (rules.allText) {
            matches.append({0, int(line.text.size()), 8, QStringLiteral("text")});
        } else {
            const QString t = normalizeScanText(line.text);
            const QString d = digitLookalikes(t);
            if (rules.secret)
                findSecrets(t, matches);
            if (rules.idNumber)
                findIdNumbers(t, d, matches);
            if (rules.card)
                findCards(t, d, matches);
            if (rules.phone)
                findPhones(t, d, matches);
            if (rules.email)
                findEmails(t, matches);
            if (rules.identity)
                findUserNames(t, rules.userWords, matches);
            if (rules.network)
                findNetworkAddresses(t, matches);
            if (!rules.words.isEmpty())
                findWords(t, rules.words, matches);
        }
        out += lineBoxes(line, std::move(matches), picture);
    }
    std::stable_sort(out.begin(), out.end(), [](const SensitiveBox& a, const SensitiveBox& b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    return out;
}

} // namespace qx::capture
