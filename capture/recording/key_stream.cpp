/*
 * Translates the key-cap settings between text and number, and classifies virtual-key codes for
 * the display filter. The parsers fall back to 0 on unknown text, and the text functions fall back
 * to the text of 0. passesKeyFilter combines the classifiers below it in the list of modes with
 * the modifiers held.
 */
#include "capture/recording/key_stream.h"

namespace qx::capture::keycaps {

namespace {
// The index is the place number, so reordering the entries changes what a stored number means;
// both functions below also rely on there being six.
const char* const placeTexts[]
    = {"bottom-right", "bottom-center", "bottom-left", "top-left", "top-center", "top-right"};
}

int parseKeyPlace(const QString& text)
{
    for (int i = 0; i < 6; ++i) {
        if (text == QLatin1String(placeTexts[i]))
            return i;
    }
    return 0;
}

QString keyPlaceText(int place)
{
    return QLatin1String(place >= 0 && place < 6 ? placeTexts[place] : placeTexts[0]);
}

int parseKeyDisplay(const QString& text)
{
    if (text == QLatin1String("shortcuts"))
        return 1;
    // The match is exact, so "All" with a capital gives 0, the same as "off".
    return text == QLatin1String("all") ? 2 : 0;
}

QString keyDisplayText(int mode)
{
    return QLatin1String(mode == 1 ? "shortcuts" : mode == 2 ? "all" : "off");
}

std::uint8_t modifierBit(unsigned key)
{
    switch (key) {
    case 7:
        return 16;
    case 16:
    case 160:
    case 161:
        return 2;
    case 17:
    case 162:
    case 163:
        return 1;
    case 18:
    case 164:
    // The right Alt counts as plain Alt here; when it acts as AltGr, the tracker has already
    // replaced it with 7.
    case 165:
        return 4;
    case 91:
    case 92:
        return 8;
    default:
        return 0;
    }
}

bool isMouseButton(unsigned key)
{
    return key == 1 || key == 2 || key == 4 || key == 5 || key == 6;
}

bool isSpecialKey(unsigned key)
{
    switch (key) {
    case 8:
    case 9:
    case 13:
    case 19:
    case 27:
    case 44:
    case 45:
    case 46:
    case 93:
        return true;
    default:
        return (key >= 33 && key <= 40) || (key >= 112 && key <= 135) || (key >= 173 && key <= 179);
    }
}

bool passesKeyFilter(int mode, unsigned key, std::uint8_t modifiers)
{
    if (mode == 2)
        return true;
    if (isMouseButton(key))
        return true;
    if (mode != 1)
        return false;
    // Shift alone does not make a shortcut: Shift with A (65) gives 2 & 13 = 0 and is hidden, Ctrl
    // with A gives 1 and is shown. A modifier's own press passes by its key, as its bit is not yet
    // set.
    return modifierBit(key) != 0 || isSpecialKey(key) || (modifiers & shortcutModifiers) != 0;
}

} // namespace qx::capture::keycaps
