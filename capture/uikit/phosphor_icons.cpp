/*
 * Turns an icon reference into a character and the font family that draws it. glyphFor() takes a
 * prefixed name or a single system icon character, maps either to a Phosphor name, finds that
 * name's code point through phosphorCode() and lets build() pair it with a family. The two family
 * names are shared state filled by loadPhosphorFonts(); until that has run, the glyph lookups
 * report nothing found. Both tables are searched by halving, so their rows must stay sorted.
 */
#include "capture/uikit/phosphor_icons.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtGui/QFontDatabase>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace qx::icons {

namespace {

// Rows must be in the order nameBefore() defines, each with the exact byte length of its name; a
// row out of place can be missed by the binary search although it is in the table.
constexpr PhosphorRow phosphorRows[] = {
#include "phosphor_names.inc"
};

// Maps one system character to a Phosphor name and a weight. Several codes may share a name:
// 0xE718 gives the regular "push-pin" and 0xE841 the filled one. Rows are kept in ascending code
// order, because glyphFor() searches them with std::lower_bound.
struct NativeRow {
    char16_t code;
    const char* name;
    bool filled;
};

// System icon-font characters the interface still uses, by code point.
constexpr NativeRow nativeRows[] = {
    {0xE16E, "funnel", true},
    {0xE70B, "notepad", false},
    {0xE70D, "caret-down", false},
    {0xE70E, "caret-up", false},
    {0xE70F, "pencil-simple", false},
    {0xE710, "plus", false},
    {0xE711, "x", false},
    {0xE712, "dots-three", false},
    {0xE713, "gear", false},
    {0xE714, "video-camera", false},
    {0xE715, "envelope-simple", false},
    {0xE718, "push-pin", false},
    {0xE719, "storefront", false},
    {0xE71A, "square", false},
    {0xE71B, "link", false},
    {0xE71C, "funnel", false},
    {0xE720, "microphone", false},
    {0xE721, "magnifying-glass", false},
    {0xE722, "camera", false},
    {0xE724, "paper-plane-right", false},
    {0xE728, "list-star", false},
    {0xE72B, "arrow-left", false},
    {0xE72C, "arrow-clockwise", false},
    {0xE734, "star", false},
    {0xE736, "book-open", false},
    {0xE738, "minus", false},
    {0xE739, "square", false},
    {0xE73A, "check-square", false},
    {0xE73E, "check", false},
    {0xE73F, "corners-in", false},
    {0xE740, "corners-out", false},
    {0xE74A, "arrow-up", false},
    {0xE74B, "arrow-down", false},
    {0xE74D, "trash", false},
    {0xE74E, "floppy-disk", false},
    {0xE74F, "speaker-slash", false},
    {0xE753, "cloud", false},
    {0xE756, "terminal-window", false},
    {0xE765, "keyboard", false},
    {0xE767, "speaker-high", false},
    {0xE768, "play", false},
    {0xE769, "pause", false},
    {0xE76C, "caret-right", false},
    {0xE76D, "pen", false},
    {0xE76F, "dots-six-vertical", false},
    {0xE771, "paint-brush", false},
    {0xE774, "globe", false},
    {0xE777, "arrow-counter-clockwise", false},
    {0xE77A, "push-pin-slash", false},
    {0xE77F, "clipboard-text", false},
    {0xE790, "palette", false},
    {0xE7A6, "arrow-u-up-right", false},
    {0xE7A7, "arrow-u-up-left", false},
    {0xE7BA, "warning", false},
    {0xE7C9, "cursor", false},
    {0xE7E6, "highlighter", false},
    {0xE7E8, "power", false},
    {0xE7EF, "shield-check", false},
    {0xE7F4, "monitor", false},
    {0xE81C, "clock-counter-clockwise", false},
    {0xE823, "clock", false},
    {0xE838, "folder-open", false},
    {0xE841, "push-pin", true},
    {0xE890, "eye", false},
    {0xE895, "arrows-clockwise", false},
    {0xE896, "download-simple", false},
    {0xE8A4, "bookmark-simple", false},
    {0xE8A5, "file-text", false},
    {0xE8A7, "arrow-square-out", false},
    {0xE8A9, "squares-four", false},
    {0xE8AC, "textbox", false},
    {0xE8B0, "cursor-click", false},
    {0xE8B5, "tray-arrow-down", false},
    {0xE8B7, "folder", false},
    {0xE8BB, "x", false},
    {0xE8BD, "chat-text", false},
    {0xE8C1, "translate", false},
    {0xE8C8, "copy", false},
    {0xE8CB, "arrows-down-up", false},
    {0xE8CE, "network", false},
    {0xE8D2, "text-aa", false},
    {0xE8D7, "key", false},
    {0xE8D9, "star", true},
    {0xE8DA, "folder-open", false},
    {0xE8DD, "text-b", false},
    {0xE8DE, "swap", false},
    {0xE8E5, "arrow-square-out", false},
    {0xE8EA, "device-mobile", false},
    {0xE8EF, "calculator", false},
    {0xE8F4, "folder-plus", false},
    {0xE8FC, "desktop", false},
    {0xE8FD, "list-bullets", false},
    {0xE916, "timer", false},
    {0xE91B, "image", false},
    {0xE921, "minus", false}, // caption buttons: minimize, maximize, restore
    {0xE922, "square", false},
    {0xE923, "copy", false},
    {0xE928, "fingerprint", false},
    {0xE943, "code", false},
    {0xE946, "info", false},
    {0xE962, "mouse", false},
    {0xE968, "hard-drives", false},
    {0xE99A, "robot", false},
    {0xE9D5, "scroll", false},
    {0xE9D9, "pulse", false},
    {0xEA3A, "circle", false},
    {0xEA80, "lightbulb", false},
    {0xEA86, "puzzle-piece", false},
    {0xEB9F, "image", false},
    {0xEC54, "microphone-slash", false},
    {0xEC8F, "caret-up-down", false},
    {0xED14, "qr-code", false},
    {0xED1A, "eye-slash", false},
    {0xEDE1, "tray-arrow-up", false},
    {0xEF3C, "eyedropper", false},
    {0xF012, "file-zip", false},
};

// Family names as the font database reports them. An empty one means not loaded or failed, and
// build() then finds no glyph in that weight.
QString regular;
QString fill;

QString loadFont(const QString& path)
{
    // On the heap because the mapped path must outlive this function: destroying the QFile would
    // unmap the bytes the font still reads.
    auto* file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return {};
    }
    int id = -1;
    if (uchar* mapped = file->map(0, file->size())) {
        // The database keeps pointing into the mapping: the file stays open for good.
        id = QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), static_cast<qsizetype>(file->size())));
    } else {
        // Without a mapping the font gets its own copy of the bytes, so the file can be deleted at
        // once.
        const QByteArray bytes = file->readAll();
        delete file;
        id = QFontDatabase::addApplicationFontFromData(bytes);
    }
    // A rejected font leaves the id at -1, which has no families, so that failure also ends in an
    // empty string.
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

// Byte-wise over the shorter length, the shorter name first on a common prefix.
bool nameBefore(const PhosphorRow& row, QByteArrayView key)
{
    // "pen" and "pencil-simple" agree over three bytes, so the length decides and "pen" comes
    // first. "arrow-u-up-left" comes before "arrow-up", since '-' is a smaller byte than 'p'.
    const auto shorter = static_cast<size_t>(std::min<qsizetype>(row.length, key.size()));
    const int order = std::memcmp(row.name, key.data(), shorter);
    return order != 0 ? order < 0 : row.length < key.size();
}

// Both failures, an unknown name and a font that did not load, give a default Glyph whose found is
// false.
Glyph build(const std::optional<PhosphorRow>& row, bool filled)
{
    if (!row)
        return {};
    // The weights do not stand in for each other: if just the fill font is missing, filled icons
    // are not found while regular ones still are.
    const QString& family = filled ? fill : regular;
    if (family.isEmpty())
        return {};
    const char32_t code = row->code;
    return {QString::fromUcs4(&code, 1), family, true};
}

} // namespace

void loadPhosphorFonts()
{
    // The regular family alone marks the work as done, so repeated calls are cheap once it has
    // loaded, and a call after it failed tries again.
    if (!regular.isEmpty())
        return;
    regular = loadFont(QStringLiteral(":/fonts/Phosphor.ttf"));
    fill = loadFont(QStringLiteral(":/fonts/Phosphor-Fill.ttf"));
    if (regular.isEmpty() || fill.isEmpty())
        qWarning("Quillet: the Phosphor icon fonts did not load; the system icon font draws the icons");
}

QString regularFamily()
{
    return regular;
}

QString fillFamily()
{
    return fill;
}

std::optional<PhosphorRow> phosphorCode(QByteArrayView name)
{
    const auto* end = std::end(phosphorRows);
    const auto* row = std::lower_bound(std::begin(phosphorRows), end, name, nameBefore);
    // The search stops at the first row not before the name, which may be the end or merely a
    // longer name with the same beginning. The end is ruled out before the row is read, and equal
    // lengths are required before the bytes are compared.
    if (row == end || row->length != name.size() || std::memcmp(row->name, name.data(), name.size()) != 0)
        return std::nullopt;
    return *row;
}

Glyph glyphByName(const QString& name, bool filled)
{
    // The Latin-1 copy lives until the end of this statement, and the row comes back by value,
    // pointing into the static table, so nothing refers to the copy afterwards.
    return build(phosphorCode(name.toLatin1()), filled);
}

Glyph glyphFor(const QString& reference)
{
    // "ph-fill:star" loses its 8-character prefix and looks up "star" in the fill font; "ph:star"
    // loses 3 and uses the regular one.
    if (reference.startsWith(QLatin1String("ph-fill:")))
        return glyphByName(reference.mid(8), true);
    if (reference.startsWith(QLatin1String("ph:")))
        return glyphByName(reference.mid(3), false);
    // Past the prefixes just one UTF-16 unit is accepted, so an empty string or a bare name such
    // as "star" finds nothing.
    if (reference.size() != 1)
        return {};
    const char16_t code = reference.at(0).unicode();
    const auto* end = std::end(nativeRows);
    const auto* row = std::lower_bound(
        std::begin(nativeRows), end, code, [](const NativeRow& r, char16_t c) { return r.code < c; });
    if (row == end || row->code != code)
        return {};
    // The character's own code is dropped here: 0xE8D9 becomes "star", filled, and is drawn with
    // the code point Phosphor gives that name.
    return build(phosphorCode(QByteArrayView(row->name)), row->filled);
}

int phosphorRowCount()
{
    return static_cast<int>(std::size(phosphorRows));
}

int nativeRowCount()
{
    return static_cast<int>(std::size(nativeRows));
}

} // namespace qx::icons
