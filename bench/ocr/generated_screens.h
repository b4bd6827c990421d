#pragma once

#include "screenshots.h"

#include <QList>
#include <QString>
#include <QStringList>

// Screens drawn from a seed: desktops of two to four windows side by side,
// stacked or overlapping, settings windows whose side navigation differs
// from the page only by its fill, menus open over documents, pages of cards
// and articles in two or three columns, light and dark, at 1x and 2x, with
// outlines of 0 to 2 px from 1.1:1 contrast, corner radii of 0 to 12 px and
// shadows or none. Each screen keeps the text it shows, by region, the
// regions in the order a person reads them: top to bottom, side by side from
// left to right, a window or a card whole, a menu before the document it
// covers; text hidden under a window or a menu is not kept.
namespace qx::bench::ocr {

enum class ScreenKind { Windows, Sidebar, Menu, Cards, Columns };
inline constexpr int screenKinds = 5;

QString kindName(ScreenKind kind);

struct GeneratedScreen {
    Screenshot shot; // named <kind>-<seed>, its text the regions' one after another
    ScreenKind kind = ScreenKind::Windows;
    int seed = 0;
    // Each region's texts in reading order, one a drawn line or piece of a line.
    QList<QStringList> regions;
};

// The same picture and texts for the same seed; the kind is the seed modulo
// screenKinds, so any run of seeds holds every kind.
GeneratedScreen generatedScreen(int seed);

} // namespace qx::bench::ocr
