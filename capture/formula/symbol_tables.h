#pragma once

#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>

// The LaTeX converter's vocabulary: symbols with their Unicode text, class and
// Typst name, accents, font styles, spacing widths, function names, integrals.
// Every table is constant; lookups are safe from any thread.
namespace qx::capture::latex {

enum class SymbolClass : std::uint8_t {
    Ordinary = 0,
    LargeOperator = 1,
    Binary = 2,
    Relation = 3,
    Open = 4,
    Close = 5,
    Punctuation = 6,
    Function = 7,
    LimitFunction = 8,
};

struct SymbolInfo {
    QStringView text;
    SymbolClass symbolClass;
    QStringView typst; // empty where there is none
};

struct AccentInfo {
    QStringView command; // without its backslash
    QStringView mark;
    bool under;
    bool wide;
    QStringView typst; // may be empty
};

struct FontStyle {
    QStringView command;
    QStringView mathvariant;
    QStringView typst;
};

// "\\name" is looked up in the command table, anything else in the character table.
const SymbolInfo* symbol(QStringView text);
// The symbol's class, else Function or LimitFunction for a function name, else Ordinary.
SymbolClass symbolClass(QStringView text);
// Large operators and limit functions.
bool takesLimits(QStringView text);
// A bare name ("sin", never "\\sin") that is one of the 32 function names.
bool isFunctionName(QStringView name);
bool isIntegral(QStringView text);
// Width in em of a spacing command, -1 for anything that is not one.
double spaceWidth(QStringView text);
const AccentInfo* accent(QStringView text);
const FontStyle* fontStyle(QStringView text);

// Whether a name is in a constant list of names.
template <std::size_t N> bool isOneOf(const std::array<QStringView, N>& names, QStringView name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The sizes of the tables, for checks.
int commandTableSize();
int characterTableSize();

} // namespace qx::capture::latex
