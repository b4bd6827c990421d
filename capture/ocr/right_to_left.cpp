/*
 * Turns a line from picture order into reading order by walking it backwards and copying
 * left-to-right runs whole. Units are first marked by direction, then spaces are settled from
 * their neighbours, and the rebuilt text yields a map from old to new indices that moves the
 * positions along. Text without a character of the Arabic ranges is left untouched.
 */
#include "capture/ocr/right_to_left.h"

#include <algorithm>
#include <vector>

namespace qx::capture::ocr {

namespace {

bool isArabic(char16_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF)
        || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool isLeftToRight(char16_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    if (c < 0x80)
        return std::u16string_view(u":*./%+-").find(c) != std::u16string_view::npos;
    // Digits of the Arabic script run left to right too, so a number must not be reversed.
    return (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

} // namespace

void fixRightToLeft(QString& text, QList<CharPosition>* positions)
{
    const qsizetype n = text.size();
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isArabic(c.unicode()); }))
        return;

    std::vector<bool> ltr(n);
    for (qsizetype i = 0; i < n; ++i)
        ltr[i] = isLeftToRight(text[i].unicode());
    // A run of spaces between two left-to-right characters belongs to their run.
    for (qsizetype i = 0; i < n;) {
        if (text[i] != u' ') {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && text[end] == u' ')
            ++end;
        const bool between = i > 0 && end < n && ltr[i - 1] && ltr[end];
        for (qsizetype k = i; k < end; ++k)
            ltr[k] = between;
        i = end;
    }

    QString result;
    result.reserve(n);
    std::vector<qsizetype> newIndex(n);
    // With two Arabic letters, a space and "12" at 0 to 4, "12" is copied first, then the space,
    // then the letters from the right: newIndex becomes 4, 3, 2, 0, 1.
    for (qsizetype last = n - 1; last >= 0;) {
        qsizetype first = last;
        if (ltr[last]) {
            while (first > 0 && ltr[first - 1])
                --first;
        }
        for (qsizetype k = first; k <= last; ++k) {
            newIndex[k] = result.size();
            result.append(text[k]);
        }
        last = first - 1;
    }
    text = result;

    if (!positions)
        return;
    for (CharPosition& position : *positions) {
        if (position.index >= 0 && position.index < n)
            position.index = int(newIndex[position.index]);
    }
    std::stable_sort(positions->begin(), positions->end(),
        [](const CharPosition& a, const CharPosition& b) { return a.index < b.index; });
}

} // namespace qx::capture::ocr
