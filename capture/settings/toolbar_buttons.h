#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace qx::captureplugin {

// The capture toolbar's two rows of button ids: row 0 beside the selection.
using ToolbarRows = std::array<QStringList, 2>;

struct ToolbarButton {
    const char* id;
    int defaultRow;
    const char* anchor; // a button missing from a stored order goes after it; null for none
};

const std::array<ToolbarButton, 27>& toolbarButtons();
ToolbarRows defaultToolbarRows();

// The complete order a stored "Capture/ToolbarOrder" text stands for.
ToolbarRows toolbarButtonOrder(const QString& text);
// Rows joined with ",", the two rows with "|".
QString toolbarOrderText(const ToolbarRows& rows);

// The stored forms: empty for the default order; the known hidden ids in table order.
QString normalizeToolbarOrder(const QString& text);
QString normalizeToolbarHidden(const QString& text);

} // namespace qx::captureplugin
