/*
 * Compares, searches and numbers the records of an annotation document. Items lie in one list
 * whose order is the stacking order, and clampInsertIndex keeps new ones inside the band of their
 * kind. Badge values are not stored: relinkNumbers derives them by walking a series in seq order
 * and pins an item where the derived value would differ from the one shown. badgeText then turns a
 * value into its label.
 */
#include "capture/annotation/annotation_records.h"

#include "capture/annotation/hit_testing.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qx::capture::annot {

namespace {

bool sameCoordinate(double a, double b)
{
    // The relative test below would demand exact equality when one side is 0, so an absolute limit
    // is used there: 0 and 1e-13 count as equal.
    if (a == 0 || b == 0)
        return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

QString limitedItemText(QString text)
{
    if (text.size() > maxItemText) {
        text.truncate(maxItemText);
        // A cut between the halves of a surrogate pair leaves a lone high half at the end;
        // dropping it gives one unit less than the limit.
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

bool Item::operator==(const Item& o) const
{
    if (id != o.id || kind != o.kind || seq != o.seq || points.size() != o.points.size())
        return false;
    // Points shared with the other item are its own.
    for (qsizetype i = 0; points.constData() != o.points.constData() && i < points.size(); ++i) {
        if (!sameCoordinate(points[i].x(), o.points[i].x()) || !sameCoordinate(points[i].y(), o.points[i].y()))
            return false;
    }
    return style == o.style && text == o.text && series == o.series && pinned == o.pinned && seed == o.seed
        && closed == o.closed;
}

bool Document::operator==(const Document& o) const
{
    return canvas == o.canvas && crop == o.crop && dpr == o.dpr && items == o.items && series == o.series
        && currentSeries == o.currentSeries && nextId == o.nextId && nextSeq == o.nextSeq;
}

// The pointer leads into items and is good only until that list is changed in length or order.
Item* Document::findItem(std::uint32_t id)
{
    for (Item& item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

const Item* Document::findItem(std::uint32_t id) const
{
    return const_cast<Document*>(this)->findItem(id);
}

NumberFormat Document::seriesFormat(std::uint32_t id) const
{
    for (const Series& s : series) {
        if (s.id == id)
            return s.format;
    }
    return NumberFormat::Arabic;
}

ItemIndex::ItemIndex(const Document& document)
{
    positions_.reserve(document.items.size());
    // Runs from back to front because insert replaces an earlier entry, which leaves the first of
    // equal ids.
    for (qsizetype i = document.items.size() - 1; i >= 0; --i)
        positions_.insert(document.items[i].id, int(i));
}

const Item* ItemIndex::find(const Document& document, std::uint32_t id) const
{
    const int i = indexOf(id);
    return i >= 0 ? &document.items[i] : nullptr;
}

Item* ItemIndex::find(Document& document, std::uint32_t id) const
{
    const int i = indexOf(id);
    return i >= 0 ? &document.items[i] : nullptr;
}

int Document::indexOf(std::uint32_t id) const
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].id == id)
            return int(i);
    }
    return -1;
}

int Document::redactionCount() const
{
    int n = 0;
    while (n < items.size() && items[n].kind == Kind::Redact)
        ++n;
    return n;
}

// Fits index into the band of kind; a negative index means the top of it. With n = 2, s = 3 and 6
// items, a redaction goes to 0..2, a spotlight to 2..3 and other kinds to 3..6.
int Document::clampInsertIndex(Kind kind, int index) const
{
    const int n = redactionCount();
    const int s = firstAboveRedactions(*this);
    const int count = int(items.size());
    int low = s, high = count;
    if (kind == Kind::Redact) {
        low = 0;
        high = n;
    } else if (kind == Kind::Spotlight) {
        low = n;
        high = s;
    }
    return index < 0 ? high : std::clamp(index, low, high);
}

// Example: a series starting at 1 showed 1, 2, 3 and the middle item is gone. The first item still
// gets 1, the next would get 2 but shown says 3, so it is pinned to 3 and counting goes on from 4.
// Items absent from shown take the running value.
void Document::relinkNumbers(const QHash<std::uint32_t, int>& shown)
{
    QList<Item*> numbers;
    for (Item& item : items) {
        if (item.kind == Kind::Number)
            numbers.append(&item);
    }
    std::stable_sort(numbers.begin(), numbers.end(),
        [](const Item* a, const Item* b) { return a->series != b->series ? a->series < b->series : a->seq < b->seq; });
    int counter = 1;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        Item* item = numbers[i];
        if (i == 0 || item->series != numbers[i - 1]->series) {
            counter = 1;
            for (const Series& s : series) {
                if (s.id == item->series) {
                    counter = s.start;
                    break;
                }
            }
        }
        if (item->pinned)
            counter = *item->pinned;
        const auto it = shown.constFind(item->id);
        if (it != shown.constEnd() && *it != counter) {
            item->pinned = *it;
            counter = *it;
        }
        counter = nextBadgeValue(counter);
    }
}

int nextBadgeValue(int value)
{
    return value < std::numeric_limits<int>::max() ? value + 1 : value;
}

QString badgeText(int value, NumberFormat format)
{
    if (format == NumberFormat::Roman && value >= 1 && value <= 3999) {
        static const std::pair<int, const char*> pairs[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"},
            {100, "C"}, {90, "XC"}, {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
        QString text;
        for (const auto& [number, letters] : pairs) {
            while (value >= number) {
                text += QLatin1String(letters);
                value -= number;
            }
        }
        return text;
    }
    // Letters count without a zero digit, hence the value - 1: 26 gives Z, 27 gives AA. Values
    // below 1 fall through to plain digits.
    if ((format == NumberFormat::Upper || format == NumberFormat::Lower) && value >= 1) {
        const char base = format == NumberFormat::Upper ? 'A' : 'a';
        QString text;
        while (value > 0) {
            text.prepend(QLatin1Char(char(base + (value - 1) % 26)));
            value = (value - 1) / 26;
        }
        return text;
    }
    return QString::number(value);
}

} // namespace qx::capture::annot
