/*
 * Reads, completes and writes the stored order of the toolbar's buttons, with the button table as
 * the one source of known ids and defaults. Stored text may name unknown, repeated or too few
 * buttons; parsing always yields each table button exactly once. The normalizing functions bring
 * text to one canonical form, so equal choices are stored alike.
 */
#include "capture/settings/toolbar_buttons.h"

namespace qx::captureplugin {

namespace {

bool isButton(const QString& id)
{
    for (const ToolbarButton& button : toolbarButtons()) {
        if (id == QLatin1String(button.id))
            return true;
    }
    return false;
}

// Ids are trimmed and lowered here, so the later comparisons with the table can be exact.
QStringList pieces(QStringView text)
{
    QStringList result;
    for (QStringView piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        result << piece.trimmed().toString().toLower();
    return result;
}

} // namespace

const std::array<ToolbarButton, 27>& toolbarButtons()
{
    static const std::array<ToolbarButton, 27> buttons{{
        {"rect", 0, nullptr},
        {"ellipse", 0, nullptr},
        {"arrow", 0, nullptr},
        {"pen", 0, nullptr},
        {"text", 0, nullptr},
        {"number", 0, nullptr},
        {"mosaic", 0, nullptr},
        {"undo", 0, nullptr},
        {"redo", 0, nullptr},
        {"round", 0, "redo"},
        {"pin", 0, nullptr},
        {"hang", 0, nullptr},
        {"save", 0, nullptr},
        {"cancel", 0, nullptr},
        {"copy", 0, nullptr},
        {"line", 1, nullptr},
        {"marker", 1, nullptr},
        {"spotlight", 1, nullptr},
        {"ocr", 1, nullptr},
        {"table", 1, "ocr"},
        {"formula", 1, nullptr},
        {"translate", 1, nullptr},
        {"qr", 1, nullptr},
        {"long", 1, nullptr},
        {"record", 1, nullptr},
        {"delay", 1, nullptr},
        {"help", 1, nullptr},
    }};
    return buttons;
}

ToolbarRows defaultToolbarRows()
{
    ToolbarRows rows;
    for (const ToolbarButton& button : toolbarButtons())
        rows[button.defaultRow] << QLatin1String(button.id);
    return rows;
}

ToolbarRows toolbarButtonOrder(const QString& text)
{
    ToolbarRows rows;
    const QList<QStringView> parts = QStringView(text).split(QLatin1Char('|'));
    for (qsizetype p = 0; p < parts.size(); ++p) {
        // Every part after the first lands in row 1, so a surplus "|" cannot reach past the two
        // rows.
        QStringList& row = rows[p == 0 ? 0 : 1];
        for (const QString& id : pieces(parts[p])) {
            // Both rows are searched, so the first mention of an id wins across the whole text.
            if (isButton(id) && !rows[0].contains(id) && !rows[1].contains(id))
                row << id;
        }
    }
    // Adds the buttons the text left out, in table order. The table lists "redo" before "round"
    // and "ocr" before "table", so an anchor is already in a row when its follower's turn comes.
    for (const ToolbarButton& button : toolbarButtons()) {
        const QString id = QLatin1String(button.id);
        if (rows[0].contains(id) || rows[1].contains(id))
            continue;
        const QString anchor = button.anchor ? QLatin1String(button.anchor) : QString();
        bool placed = false;
        for (QStringList& row : rows) {
            const qsizetype at = anchor.isEmpty() ? -1 : row.indexOf(anchor);
            // The anchor's row beats the default one: for "pen|redo", "round" goes into row 1
            // behind "redo", although its default is row 0.
            if (at >= 0) {
                row.insert(at + 1, id);
                placed = true;
                break;
            }
        }
        if (!placed)
            rows[button.defaultRow] << id;
    }
    return rows;
}

QString toolbarOrderText(const ToolbarRows& rows)
{
    return rows[0].join(QLatin1Char(',')) + QLatin1Char('|') + rows[1].join(QLatin1Char(','));
}

QString normalizeToolbarOrder(const QString& text)
{
    const ToolbarRows rows = toolbarButtonOrder(text);
    // An empty text parses back to exactly the default rows, so nothing is lost by storing it.
    return rows == defaultToolbarRows() ? QString() : toolbarOrderText(rows);
}

QString normalizeToolbarHidden(const QString& text)
{
    const QStringList hidden = pieces(text);
    QStringList ids;
    for (const ToolbarButton& button : toolbarButtons()) {
        if (hidden.contains(QLatin1String(button.id)))
            ids << QLatin1String(button.id);
    }
    return ids.join(QLatin1Char(','));
}

} // namespace qx::captureplugin
