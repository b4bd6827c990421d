/*
 * Turns the pointer reported by the platform into pictures that a recording can draw. pictureAt
 * caches an animation per pointer serial; on a miss loadCursorAnimation tries the user's pointer
 * file for a system pointer and falls back to the reported image. File bytes pass through
 * readCursorFile, readIconDirectory, decodeIconImage and composeCursorPicture, and are then scaled
 * to the size fixed in the constructor. A failure at any of these stages shows as a null image or
 * an animation without frames, which is what callers test for. Frame choice depends on the time
 * passed in, counted from the first time an animation is shown.
 */
#include "capture/recording/cursor_pictures.h"

#include "capture/recording/theme_cursors.h"
#include "capture/settings/outside_file.h"
#include "qx/platform/registry.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace qx::capture::recording {

namespace {

constexpr std::int64_t second = 10'000'000;
constexpr std::int64_t fileLimit = 16 * 1024 * 1024;
constexpr const char* cursorsKey = "Control Panel\\Cursors";

// The first value is 1, which leaves 0 for a picture that was never filled in. The counter is
// shared by all CursorPictures objects, and being atomic it hands out distinct values across
// threads.
std::uint64_t nextSerial()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// The registry value name of each system pointer, with the theme names that stand for it.
struct SystemCursor {
    const char* valueName;
    std::vector<const char*> names;
};

// An entry's position is the index that systemCursorIndex returns and userCursorFile takes.
// arrow() asks for index 0, so Arrow must stay first.
const std::vector<SystemCursor>& systemCursors()
{
    static const std::vector<SystemCursor> table{
        {"Arrow", {"left_ptr", "default", "arrow", "top_left_arrow"}},
        {"IBeam", {"xterm", "text", "ibeam"}},
        {"Wait", {"watch", "wait"}},
        {"Crosshair", {"crosshair", "cross", "tcross"}},
        {"UpArrow", {"sb_up_arrow", "up-arrow", "center_ptr"}},
        {"SizeNWSE", {"bd_double_arrow", "nwse-resize", "size_fdiag"}},
        {"SizeNESW", {"fd_double_arrow", "nesw-resize", "size_bdiag"}},
        {"SizeWE", {"sb_h_double_arrow", "ew-resize", "col-resize", "size_hor"}},
        {"SizeNS", {"sb_v_double_arrow", "ns-resize", "row-resize", "size_ver"}},
        {"SizeAll", {"fleur", "move", "all-scroll", "size_all"}},
        {"No", {"not-allowed", "crossed_circle", "forbidden", "no-drop"}},
        {"Hand", {"hand2", "pointer", "pointing_hand", "hand1"}},
        {"AppStarting", {"progress", "left_ptr_watch", "half-busy"}},
        {"Help", {"question_arrow", "help", "whats_this"}},
        {"Pin", {"pin"}},
        {"Person", {"person"}},
    };
    return table;
}

// Reads little-endian. Out of range gives 0 instead of failing, so a truncated header yields zeros
// that the callers' range checks then reject. The top byte is widened before the shift because a
// value of 128 or more would not fit a signed int.
std::uint32_t u32(QByteArrayView data, qsizetype at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t u16(QByteArrayView data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// A jiffy is 1/60 second. The lower bound of 1 makes end times strictly increase and keeps the
// total, by which frameAt takes a remainder, above zero; 600 caps a step at ten seconds.
std::int64_t jiffies(std::uint32_t count)
{
    return std::clamp<std::int64_t>(count, 1, 600);
}

// The colour and mask bitmaps of one icon image (a bitmap or a PNG), as the
// pointer bitmaps hold them: a monochrome image has no colour bitmap and a
// mask of twice the height (AND above XOR).
bool decodeIconImage(QByteArrayView data, QImage* colour, QImage* mask)
{
    if (data.startsWith("\x89PNG")) {
        *colour = QImage::fromData(data).convertToFormat(QImage::Format_ARGB32);
        *mask = QImage();
        return !colour->isNull();
    }
    // These are the BITMAPINFOHEADER fields. The height counts the XOR and AND bitmaps together,
    // so a 32-pixel-high icon stores 64.
    const std::uint32_t header = u32(data, 0);
    const auto width = static_cast<std::int32_t>(u32(data, 4));
    const auto doubled = static_cast<std::int32_t>(u32(data, 8));
    const int bits = u16(data, 14);
    const std::uint32_t compression = u32(data, 16);
    // Reading width and height as signed turns huge values negative, so the lower bounds reject
    // them too. The upper bounds keep the size arithmetic below small, and only uncompressed data
    // is accepted.
    if (header < 40 || header > 1024 || width < 1 || width > 1024 || doubled < 2 || doubled > 2048 || compression != 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    const int height = doubled / 2;
    std::uint32_t colours = bits <= 8 ? u32(data, 32) : 0;
    // A count of 0 stands for a full palette, and so does one too large for the depth: at 4 bits
    // both become 16.
    if (bits <= 8 && (colours == 0 || colours > (1u << bits)))
        colours = 1u << bits;
    const qsizetype palette = header;
    const qsizetype xorStart = palette + colours * 4;
    // Rows are padded to whole 32-bit words: 33 pixels at 1 bit take 8 bytes, not 5.
    const qsizetype xorStride = ((static_cast<qsizetype>(width) * bits + 31) / 32) * 4;
    const qsizetype andStart = xorStart + xorStride * height;
    const qsizetype andStride = ((width + 31) / 32) * 4;
    // The AND bitmap comes last, so this one check covers the XOR rows as well. The unchecked byte
    // reads below depend on it.
    if (andStart + andStride * height > data.size())
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // The leftmost pixel is the highest bit of its byte.
    const auto bit = [&](qsizetype rowStart, int x) { return (bytes[rowStart + x / 8] >> (7 - x % 8)) & 1; };
    // Palette entries are stored blue, green, red, unused, so a little-endian read already has RGB
    // order once the fourth byte is masked off. An index past the palette gives opaque black.
    const auto paletteColour = [&](std::uint32_t index) {
        return index < colours ? (0xFF000000u | (u32(data, palette + index * 4) & 0xFFFFFFu)) : 0xFF000000u;
    };

    const bool monochrome = bits == 1;
    *mask = QImage(width, monochrome ? 2 * height : height, QImage::Format_ARGB32);
    *colour = monochrome ? QImage() : QImage(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up: y = 0 reads the last row of each bitmap.
        const qsizetype xorRow = xorStart + xorStride * (height - 1 - y);
        const qsizetype andRow = andStart + andStride * (height - 1 - y);
        auto* maskLine = reinterpret_cast<QRgb*>(mask->scanLine(y));
        for (int x = 0; x < width; ++x)
            maskLine[x] = bit(andRow, x) ? 0xFFFFFFFFu : 0xFF000000u;
        if (monochrome) {
            // The XOR bits go below the AND bits as plain black or white, without consulting the
            // palette. The colour image stays null, which is how composeCursorPicture recognises a
            // monochrome pointer.
            auto* lower = reinterpret_cast<QRgb*>(mask->scanLine(height + y));
            for (int x = 0; x < width; ++x)
                lower[x] = bit(xorRow, x) ? 0xFFFFFFFFu : 0xFF000000u;
            continue;
        }
        auto* line = reinterpret_cast<QRgb*>(colour->scanLine(y));
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = bytes + xorRow;
            switch (bits) {
            case 4:
                // Two pixels share a byte with the left one in the high half: x = 0 shifts by 4, x
                // = 1 by 0.
                line[x] = paletteColour((p[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
                break;
            case 8:
                line[x] = paletteColour(p[x]);
                break;
            case 24:
                line[x] = 0xFF000000u | (p[3 * x + 2] << 16) | (p[3 * x + 1] << 8) | p[3 * x];
                break;
            case 32:
                // Blue, green, red, alpha in memory is ARGB when read as a little-endian word, so
                // the stored alpha comes along.
                line[x] = u32(data, xorRow + 4 * x);
                break;
            }
        }
        // Bitmaps without alpha read back with alpha 0, as the screen's bitmaps do.
        if (bits != 32) {
            // composeCursorPicture takes any nonzero alpha as real transparency and then ignores
            // the mask. Leaving 0xFF here would turn the pointer into an opaque rectangle.
            for (int x = 0; x < width; ++x)
                line[x] &= 0xFFFFFFu;
        }
    }
    return true;
}

// The pixels are copied unchanged into a premultiplied image, so they must already be
// premultiplied. A size below 1 or too few pixels gives a null picture with serial 0.
CursorPicture pictureOfImage(const platform::cursor::CursorImage& cursor)
{
    CursorPicture picture;
    if (cursor.width < 1 || cursor.height < 1
        || cursor.argb.size() < static_cast<std::size_t>(cursor.width) * cursor.height)
        return picture;
    picture.image = QImage(cursor.width, cursor.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < cursor.height; ++y)
        std::copy_n(cursor.argb.data() + static_cast<std::size_t>(y) * cursor.width, cursor.width,
            reinterpret_cast<QRgb*>(picture.image.scanLine(y)));
    picture.hotSpot = QPoint(cursor.hotX, cursor.hotY);
    picture.serial = nextSerial();
    return picture;
}

// The user's pointer file of a system pointer, read whole; empty when there is none.
QByteArray userCursorFile(int index)
{
    const auto value = platform::readRegistryValue(
        platform::RegistryHive::CurrentUser, cursorsKey, systemCursors()[static_cast<std::size_t>(index)].valueName);
    if (!value || (value->kind != platform::RegistryKind::String && value->kind != platform::RegistryKind::ExpandString)
        || value->data.empty() || value->data.size() > 520)
        return {};
    QString name = QString::fromStdString(value->data);
    static const QRegularExpression variable(QStringLiteral("%([^%]+)%"));
    QString expanded;
    // `at` is the end of the last match, so the text between variables is copied as it stands.
    // With HOME set to /home/u, "%HOME%/a.cur" becomes "/home/u/a.cur"; a variable that is not set
    // keeps its percent signs.
    qsizetype at = 0;
    for (auto it = variable.globalMatch(name); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        expanded += name.mid(at, match.capturedStart() - at);
        const QByteArray key = match.captured(1).toLocal8Bit();
        expanded
            += qEnvironmentVariableIsSet(key.constData()) ? qEnvironmentVariable(key.constData()) : match.captured();
        at = match.capturedEnd();
    }
    expanded += name.mid(at);
    if (expanded.isEmpty() || expanded.size() > 260)
        return {};
    return readOutsideFile(expanded, fileLimit).value_or(QByteArray());
}

// A null picture gives no frames, so callers need only one test for failure. The end time merely
// keeps both vectors the same length, as frameAt returns a single frame without looking at it.
CursorAnimation stillAnimation(CursorPicture picture)
{
    CursorAnimation animation;
    if (picture.image.isNull())
        return animation;
    animation.frames.push_back(std::move(picture));
    animation.endTimes.push_back(second);
    return animation;
}

} // namespace

// The match is exact and case-sensitive, and an empty name gives -1.
int systemCursorIndex(const std::string& name)
{
    const auto& table = systemCursors();
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (const char* known : table[i].names) {
            if (name == known)
                return static_cast<int>(i);
        }
    }
    return -1;
}

// A missing, wrongly typed or out-of-range registry size leaves the base at 32. A base of 48 with
// a scale of 1.5 gives 72; the scale is held to 0.5..8 first.
CursorPictures::CursorPictures(double pointerScale)
{
    int base = 32;
    if (const auto value
        = platform::readRegistryValue(platform::RegistryHive::CurrentUser, cursorsKey, "CursorBaseSize")) {
        if (value->kind == platform::RegistryKind::Dword && value->number >= 16 && value->number <= 512)
            base = static_cast<int>(value->number);
    }
    cursorSize_ = std::max(1, static_cast<int>(std::lround(base * std::clamp(pointerScale, 0.5, 8.0))));
}

// The result points into the cached animations. A later call may clear that cache, so use or copy
// the picture before calling again.
const CursorPicture* CursorPictures::pictureAt(const platform::cursor::CursorImage& cursor, std::int64_t time)
{
    if (cursor.serial == 0)
        return nullptr;
    auto it = animations_.find(cursor.serial);
    if (it == animations_.end()) {
        // The whole cache goes at once, start times included, so an animation loaded again begins
        // at its first frame. The theme animations are kept in their own map and are not affected.
        if (animations_.size() >= 64)
            animations_.clear();
        it = animations_.emplace(cursor.serial, loadCursorAnimation(cursor, cursorSize_)).first;
    }
    CursorAnimation* shown = &it->second;
    // A still picture of a theme pointer may be one picture of the theme's
    // animation: that animation plays, one for every picture of the pointer.
    if (shown->frames.size() == 1 && !cursor.name.empty()) {
        auto themed = themed_.find(cursor.name);
        if (themed == themed_.end()) {
            CursorAnimation animation = themeAnimation(cursor);
            // Renumbering from the local counter keeps these serials distinct from those of all
            // other pictures made here.
            for (CursorPicture& frame : animation.frames)
                frame.serial = nextSerial();
            // An empty animation is stored as well, so a name the theme does not animate is looked
            // up only once.
            themed = themed_.emplace(cursor.name, std::move(animation)).first;
        }
        // Pointers with different serials but one name share this entry and its start time. The
        // animation therefore runs on when the serial changes instead of restarting.
        if (!themed->second.frames.empty())
            shown = &themed->second;
    }
    return frameAt(*shown, time);
}

const CursorPicture* CursorPictures::frameAt(CursorAnimation& animation, std::int64_t time)
{
    if (animation.frames.empty())
        return nullptr;
    if (animation.frames.size() == 1)
        return &animation.frames.front();
    // The clock starts when the animation is first shown, not when it is loaded; -1 marks it as
    // not yet shown.
    if (animation.startTime < 0)
        animation.startTime = time;
    // A time before the start counts as 0. With end times 1'000'000 and 3'000'000, an elapsed
    // 4'000'000 wraps to 1'000'000; upper_bound looks for an end strictly later and picks the
    // second frame, so a frame's end time already belongs to the next one.
    const std::int64_t t = std::max<std::int64_t>(0, time - animation.startTime) % animation.endTimes.back();
    const auto frame = std::upper_bound(animation.endTimes.begin(), animation.endTimes.end(), t);
    const auto index = std::min<std::size_t>(
        static_cast<std::size_t>(frame - animation.endTimes.begin()), animation.frames.size() - 1);
    return &animation.frames[index];
}

const CursorPicture* CursorPictures::arrow()
{
    if (!arrowLoaded_) {
        // Set before the read, so a missing or unusable file is not tried again on every call.
        arrowLoaded_ = true;
        const QByteArray file = userCursorFile(0);
        if (!file.isEmpty())
            arrow_ = readCursorFile(file, cursorSize_);
    }
    return arrow_.frames.empty() ? nullptr : &arrow_.frames.front();
}

// A pointer file that is absent or yields no frames is not an error: the reported image is used
// instead. Names outside the system table go straight to that image.
CursorAnimation loadCursorAnimation(const platform::cursor::CursorImage& cursor, int size)
{
    const int index = systemCursorIndex(cursor.name);
    if (index >= 0) {
        const QByteArray file = userCursorFile(index);
        if (!file.isEmpty()) {
            CursorAnimation animation = readCursorFile(file, size);
            if (!animation.frames.empty())
                return animation;
        }
    }
    CursorPicture picture = pictureOfImage(cursor);
    // System pointers are drawn at the user's size; others keep the size they come in.
    if (index >= 0)
        picture = scaledCursorPicture(picture, size);
    return stillAnimation(std::move(picture));
}

// Data without a RIFF header is read as a single icon directory. For an animation the chunks are
// collected first and the steps built afterwards, so the order of the chunks does not matter, and
// one bad step discards the whole animation.
CursorAnimation readCursorFile(QByteArrayView data, int size)
{
    if (!data.startsWith("RIFF"))
        return stillAnimation(readIconDirectory(data, size));
    CursorAnimation none;
    if (data.size() < 12 || data.sliced(8, 4) != QByteArrayView("ACON"))
        return none;
    std::uint32_t frameCount = 0, stepCount = 0, defaultRate = 0, flags = 0;
    QByteArrayView rates, sequence;
    std::vector<QByteArrayView> icons;
    // A chunk is a 4-byte id, a 4-byte length and a body padded to an even size: a length of 5
    // advances by 14. A length running past the data ends the walk but keeps what was already
    // visited.
    const auto walk = [](QByteArrayView chunks, auto&& visit) {
        qsizetype at = 0;
        while (at + 8 <= chunks.size()) {
            const std::uint32_t length = u32(chunks, at + 4);
            if (length > static_cast<std::uint64_t>(chunks.size() - at - 8))
                break;
            visit(chunks.sliced(at, 4), chunks.sliced(at + 8, length));
            at += 8 + static_cast<qsizetype>(length) + (length & 1);
        }
    };
    walk(data.sliced(12), [&](QByteArrayView id, QByteArrayView body) {
        if (id == QByteArrayView("anih") && body.size() >= 36) {
            frameCount = u32(body, 4);
            stepCount = u32(body, 8);
            defaultRate = u32(body, 28);
            flags = u32(body, 32);
        } else if (id == QByteArrayView("rate")) {
            rates = body;
        } else if (id == QByteArrayView("seq ")) {
            sequence = body;
        } else if (id == QByteArrayView("LIST") && body.startsWith("fram")) {
            walk(body.sliced(4), [&](QByteArrayView sub, QByteArrayView icon) {
                if (sub == QByteArrayView("icon"))
                    icons.push_back(icon);
            });
        }
    });
    const std::uint32_t steps = stepCount ? stepCount : frameCount;
    // Bit 0 of the flags says the frames are icon files rather than raw bitmaps, the only form
    // read here.
    if (!(flags & 1) || icons.empty() || steps < 1 || steps > 256)
        return none;
    // Each icon is decoded at most once, however many steps show it. Repeated steps get copies
    // with the same serial.
    std::vector<CursorPicture> decoded(icons.size());
    CursorAnimation animation;
    std::int64_t total = 0;
    for (std::uint32_t i = 0; i < steps; ++i) {
        // Steps that the sequence chunk does not cover show the icon of their own number.
        const std::uint32_t frame = sequence.size() >= (i + 1) * 4 ? u32(sequence, i * 4) : i;
        if (frame >= icons.size())
            return none;
        CursorPicture& picture = decoded[frame];
        if (picture.image.isNull()) {
            picture = readIconDirectory(icons[frame], size);
            if (picture.image.isNull())
                return none;
        }
        const std::uint32_t rate = rates.size() >= (i + 1) * 4 ? u32(rates, i * 4) : defaultRate;
        total += jiffies(rate);
        animation.frames.push_back(picture);
        // Each end time is computed from the running jiffy total, so rounding does not add up: one
        // jiffy ends at 166'666 ticks and three end at exactly 500'000.
        animation.endTimes.push_back(total * second / 60);
    }
    return animation;
}

CursorPicture readIconDirectory(QByteArrayView data, int size)
{
    const int type = u16(data, 2);
    const int count = u16(data, 4);
    // A directory has a 6-byte header, with type 1 for icons and 2 for cursors, followed by 16
    // bytes per entry. This size check covers the direct entry reads below.
    if (u16(data, 0) != 0 || (type != 1 && type != 2) || count < 1 || data.size() < 6 + 16 * count)
        return {};
    int chosen = -1;
    int chosenWidth = 0;
    for (int k = 0; k < count; ++k) {
        const auto* entry = reinterpret_cast<const unsigned char*>(data.data() + 6 + 16 * k);
        // The width is a single byte, in which 0 stands for 256.
        const int width = entry[0] ? entry[0] : 256;
        // Picks the smallest width not below `size`, or else the largest one, so that pictures are
        // shrunk rather than enlarged where possible. For size 40, widths 32, 48 and 64 give 48.
        // Among equal widths the first entry wins.
        const bool better = chosen < 0 || (width >= size && (chosenWidth < size || width < chosenWidth))
            || (width < size && chosenWidth < size && width > chosenWidth);
        if (better) {
            chosen = k;
            chosenWidth = width;
        }
    }
    const qsizetype entry = 6 + 16 * chosen;
    const std::uint32_t length = u32(data, entry + 8);
    // The length is compared with what remains after the offset; adding the two 32-bit values
    // instead could wrap around.
    const std::uint32_t offset = u32(data, entry + 12);
    if (length == 0 || offset >= static_cast<std::uint64_t>(data.size())
        || length > static_cast<std::uint64_t>(data.size()) - offset)
        return {};
    // Only cursor entries carry a hot spot. For an icon it is the centre, taking the image as
    // square.
    const QPoint hotSpot
        = type == 2 ? QPoint(u16(data, entry + 4), u16(data, entry + 6)) : QPoint(chosenWidth / 2, chosenWidth / 2);
    QImage colour, mask;
    if (!decodeIconImage(data.sliced(offset, length), &colour, &mask))
        return {};
    return scaledCursorPicture(composeCursorPicture(colour, mask, hotSpot), size);
}

// Without usable alpha, the two masks decide each pixel: AND 0 paints the XOR colour opaque, AND 1
// with XOR 0 is transparent, and AND 1 with any other XOR value inverts the screen. The inversion
// is recorded as full strength whatever the XOR colour.
CursorPicture composeCursorPicture(const QImage& colour, const QImage& mask, QPoint hotSpot)
{
    CursorPicture picture;
    const bool monochrome = colour.isNull();
    const QSize size = monochrome ? QSize(mask.width(), mask.height() / 2) : colour.size();
    if (size.isEmpty())
        return picture;
    // For a monochrome pointer this stays null with height 0, so the alpha scan is skipped and the
    // masks are used.
    const QImage rgb = monochrome ? QImage() : colour.convertToFormat(QImage::Format_ARGB32);
    bool alpha = false;
    for (int y = 0; y < rgb.height() && !alpha; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        alpha = std::any_of(line, line + rgb.width(), [](QRgb p) { return qAlpha(p) != 0; });
    }
    if (alpha) {
        picture.image = rgb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        const QImage m = mask.convertToFormat(QImage::Format_RGB32);
        // A monochrome mask must hold both halves. If a colour pointer's mask is missing or too
        // small, the AND bits count as 0 and the picture comes out fully opaque.
        const bool usable
            = !m.isNull() && m.width() >= size.width() && m.height() >= size.height() * (monochrome ? 2 : 1);
        picture.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        QImage invert(size, QImage::Format_Alpha8);
        invert.fill(0);
        bool inverts = false;
        for (int y = 0; y < size.height(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(picture.image.scanLine(y));
            uchar* inv = invert.scanLine(y);
            for (int x = 0; x < size.width(); ++x) {
                const bool andBit = usable && (m.pixel(x, y) & 0xFFFFFF) != 0;
                QRgb xorValue = 0;
                if (!monochrome)
                    xorValue = rgb.pixel(x, y) & 0xFFFFFF;
                else if (usable)
                    xorValue = (m.pixel(x, y + size.height()) & 0xFFFFFF) != 0 ? 0xFFFFFF : 0;
                if (!andBit) {
                    out[x] = 0xFF000000u | xorValue;
                } else {
                    out[x] = 0;
                    if (xorValue != 0) {
                        inv[x] = 255;
                        inverts = true;
                    }
                }
            }
        }
        // Left null when no pixel inverts, so a null mask means there is nothing to invert.
        if (inverts)
            picture.invertMask = invert;
    }
    picture.hotSpot = hotSpot;
    picture.serial = nextSerial();
    return picture;
}

// The width sets the factor for the height and hot spot too: 32x64 with hot spot (5, 7) scaled to
// 48 becomes 48x96 with (8, 11). A picture already that wide is returned with its old serial; a
// rescaled one gets a new serial.
CursorPicture scaledCursorPicture(const CursorPicture& picture, int width)
{
    if (picture.image.isNull() || picture.image.width() == width || width < 1)
        return picture;
    const double factor = static_cast<double>(width) / picture.image.width();
    const QSize size(std::max(1, static_cast<int>(std::lround(picture.image.width() * factor))),
        std::max(1, static_cast<int>(std::lround(picture.image.height() * factor))));
    CursorPicture scaled;
    scaled.image = picture.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!picture.invertMask.isNull())
        scaled.invertMask = picture.invertMask.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.hotSpot = QPoint(static_cast<int>(std::lround(picture.hotSpot.x() * factor)),
        static_cast<int>(std::lround(picture.hotSpot.y() * factor)));
    scaled.serial = nextSerial();
    return scaled;
}

} // namespace qx::capture::recording
