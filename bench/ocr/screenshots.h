#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// The pictures the recognition benchmark reads, drawn the same way on every
// run, each with the text drawn on it.
namespace qx::bench::ocr {

struct Screenshot {
    QString name;
    QImage picture;
    // What a reader should give: the lines in reading order, one a line.
    QString text;
    // The cells of a ruled table, a row a line, tab between cells; empty for
    // pictures without one.
    QString table;
    // Whether the order of `text` is the only right one (running text); a
    // desktop's pieces are compared without their order.
    bool ordered = true;
};

// Lines of text over the whole width (`columns` 1), or an article wrapped in
// `columns` columns side by side, read column after column.
Screenshot textPage(const QString& name, QSize size, int columns);
// A 1920 × 1080 desktop: title and menu bars, a folder tree, a file table,
// a terminal, a dialog and a status bar, in Chinese and English at the sizes
// programs draw their text.
Screenshot desktop();
// A 900 × 560 settings window: the kind of capture the product reads at twice
// its size on a 1× screen.
Screenshot settingsWindow();
// Whole screens whose copied text must come in reading order, each window,
// panel and menu read as a block: a 1920 × 1080 desktop of windows (a
// document, a sticky note, a system monitor, a chat) with icons and a dock;
// a 1280 × 800 editor with its File menu open over the document; a
// 1100 × 720 settings page, a side navigation beside a panel of cards; a
// 500 × 300 dialog; a 1920 × 420 terminal whose Chinese is letter-spaced, a
// character's width of room between two characters.
Screenshot desktopWindows();
Screenshot menuOverDocument();
Screenshot settingsPage();
Screenshot saveDialog();
Screenshot terminalWindow();
// The ruled tables of short numbers beside their rules the recognition tests
// read (tests/capture/ocr/screen_tables.h).
QList<Screenshot> ruledTables();

// The pictures by name, drawn once.
const QList<Screenshot>& screenshots();
const Screenshot* findScreenshot(const QString& name);

// Levenshtein distance over the characters without white space, per reference character.
double orderedError(const QString& reference, const QString& read);
// The characters missing from or added to the read, whichever are more, per
// reference character, white space ignored: an error that does not see order.
double orderFreeError(const QString& reference, const QString& read);

} // namespace qx::bench::ocr
