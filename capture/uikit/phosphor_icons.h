#pragma once

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

// The Phosphor icon fonts (regular and fill) and the lookup of icons by
// Phosphor name, by reference ("ph:name", "ph-fill:name") or by a character
// of the system icon font.
namespace qx::icons {

struct PhosphorRow {
    const char* name;
    int length;
    char32_t code;
};

struct Glyph {
    QString text; // the one character of the code point
    QString family;
    bool found = false;
};

// Loads both fonts unless the regular family is already known.
void loadPhosphorFonts();
// The family names as the font database reports them; empty until loaded.
QString regularFamily();
QString fillFamily();

std::optional<PhosphorRow> phosphorCode(QByteArrayView name);
Glyph glyphByName(const QString& name, bool filled);
Glyph glyphFor(const QString& reference);

// The rows of the tables, for checks of their order and size.
int phosphorRowCount();
int nativeRowCount();

} // namespace qx::icons
