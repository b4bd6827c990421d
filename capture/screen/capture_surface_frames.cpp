/*
 * Turns the messages of the capture-surface pipe into bytes and back. Outgoing payloads are built
 * with a Writer and wrapped by frame(). Incoming bytes gather in a buffer the caller keeps, from
 * which takeFrame cuts one frame at a time for the parse functions to decode. Each parser checks
 * the payload size before it reads that far, because Reader checks nothing, and answers malformed
 * input with an empty optional or an error value. The rest maps Windows virtual keys to Qt keys
 * and computes the keys of cursor bitmaps.
 */
#include "capture/screen/capture_surface_frames.h"

#include <QtCore/qnamespace.h>

#include <array>
#include <cstring>

namespace qx::capsurface {

namespace {

// Appends integers low byte first on any machine and without padding, so the order of the put
// calls is the wire layout.
class Writer {
public:
    // The argument's type sets the width on the wire, which is why callers cast explicitly.
    template <typename T> Writer& put(T value)
    {
        using U = std::make_unsigned_t<T>;
        // Unsigned bits make the right shift fill with zeros: an int32 of -2 goes out as FE FF FF
        // FF.
        auto bits = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bytes.append(static_cast<char>(bits & 0xff));
            bits = static_cast<U>(bits >> 8);
        }
        return *this;
    }
    QByteArray bytes;
};

// Reads fields in wire order without bounds checks, so the caller must have checked the size. It
// keeps a reference, so the byte array has to outlive it.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : bytes_(bytes)
    {
    }
    template <typename T> T get()
    {
        using U = std::make_unsigned_t<T>;
        U bits = 0;
        // The bytes 34 12 give 0x1234. Widening to U before the shift is what lets the upper bytes
        // of a 64-bit value survive.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |= static_cast<U>(static_cast<U>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i));
        at_ += sizeof(T);
        return static_cast<T>(bits);
    }
    // Counts UTF-16 units, not bytes, and moves the position on by twice that number.
    QString text(std::size_t units)
    {
        QString s(static_cast<qsizetype>(units), Qt::Uninitialized);
        for (std::size_t i = 0; i < units; ++i)
            s[static_cast<qsizetype>(i)] = QChar(get<std::uint16_t>());
        return s;
    }

private:
    const QByteArray& bytes_;
    qsizetype at_ = 0;
};

} // namespace

// NeedMore and Bad leave both arguments untouched, so after NeedMore the caller can append bytes
// and try again. The buffer may hold several frames, one of which is taken per call.
Take takeFrame(QByteArray& buffer, Frame& out)
{
    if (static_cast<std::size_t>(buffer.size()) < headerSize)
        return Take::NeedMore;
    Reader header(buffer);
    const auto type = header.get<std::uint16_t>();
    const auto reserved = header.get<std::uint16_t>();
    const auto length = header.get<std::uint32_t>();
    // Judged from the header alone, so a bad length is refused at once instead of being waited
    // for. A length of exactly maxPayload still passes.
    if (reserved != 0 || length > maxPayload)
        return Take::Bad;
    if (static_cast<std::uint64_t>(buffer.size()) < headerSize + std::uint64_t(length))
        return Take::NeedMore;
    out.type = type;
    out.payload = buffer.mid(headerSize, length);
    // Has to follow the copy of the payload. With a length of 14 it removes 22 bytes, and the next
    // header then starts at index 0.
    buffer.remove(0, static_cast<qsizetype>(headerSize + length));
    return Take::Frame;
}

// The length counts the payload without the header, so a Close with no payload is 04 00 and six
// zero bytes.
QByteArray frame(MessageType type, const QByteArray& payload)
{
    Writer w;
    w.put(static_cast<std::uint16_t>(type)).put(std::uint16_t(0)).put(static_cast<std::uint32_t>(payload.size()));
    return w.bytes + payload;
}

// Takes 8 bytes plus 24 per target, so 56 for two. The reply must name as many surfaces as there
// are targets here.
QByteArray initPayload(std::uint32_t active, const std::vector<InitTarget>& targets)
{
    Writer w;
    w.put(active).put(static_cast<std::uint32_t>(targets.size()));
    for (const InitTarget& t : targets)
        w.put(t.window)
            .put(std::int32_t(t.rect.x()))
            .put(std::int32_t(t.rect.y()))
            .put(std::int32_t(t.rect.width()))
            .put(std::int32_t(t.rect.height()));
    return w.bytes;
}

// Same 21-byte layout as a bitmap payload; the first byte, 0 here and 1 there, tells them apart.
QByteArray cursorShapePayload(int shape)
{
    Writer w;
    w.put(std::uint8_t(0)).put(std::int32_t(shape)).put(std::uint64_t(0));
    for (int i = 0; i < 4; ++i)
        w.put(std::uint16_t(0));
    return w.bytes;
}

QByteArray cursorBitmapPayload(std::uint64_t key, int width, int height, int hotX, int hotY, const QByteArray& pixels)
{
    Writer w;
    w.put(std::uint8_t(1)).put(std::int32_t(0)).put(key);
    // Without pixels the key alone names the bitmap, so the size and hot spot go out as zeros.
    if (pixels.isEmpty())
        width = height = hotX = hotY = 0;
    w.put(std::uint16_t(width)).put(std::uint16_t(height)).put(std::uint16_t(hotX)).put(std::uint16_t(hotY));
    return w.bytes + pixels;
}

QByteArray caretPayload(bool enabled, int target, const QRect& rect)
{
    Writer w;
    w.put(std::uint8_t(enabled ? 1 : 0)).put(std::int32_t(target));
    w.put(std::int32_t(rect.x())).put(std::int32_t(rect.y())).put(std::int32_t(rect.width()));
    w.put(std::int32_t(rect.height()));
    return w.bytes;
}

// Expects ok, error, count and then 8 bytes per surface: 28 bytes for two targets. Surfaces are
// filled in only when the whole reply fits.
InitReply parseInitReply(const QByteArray& payload, std::size_t targetCount)
{
    InitReply reply;
    const auto size = static_cast<std::size_t>(payload.size());
    std::uint32_t ok = 0, count = 0;
    if (size >= 12) {
        Reader r(payload);
        ok = r.get<std::uint32_t>();
        reply.error = r.get<std::uint32_t>();
        count = r.get<std::uint32_t>();
        if (ok != 0 && count <= maxSurfaces && count == targetCount && size == 12 + 8 * std::size_t(count)) {
            for (std::uint32_t i = 0; i < count; ++i)
                reply.surfaces.push_back(r.get<std::uint64_t>());
            reply.valid = true;
            return reply;
        }
    }
    // Reached for every invalid reply, even one too short to read. An error the host did give is
    // kept, so an invalid reply never carries 0.
    if (reply.error == 0)
        reply.error = 31;
    return reply;
}

std::optional<MouseFrame> parseMouse(const QByteArray& payload)
{
    if (payload.size() != 14)
        return std::nullopt;
    Reader r(payload);
    MouseFrame m;
    const auto kind = r.get<std::uint8_t>();
    m.button = r.get<std::uint8_t>();
    // Unknown bits are dropped rather than refused: 0x21 becomes 0x01.
    m.buttons = r.get<std::uint8_t>() & 0x1f;
    m.modifiers = r.get<std::uint8_t>() & 0x07;
    m.x = r.get<std::int32_t>();
    m.y = r.get<std::int32_t>();
    m.delta = r.get<std::int16_t>();
    // Checked before the cast, so the enum only ever holds one of its named values.
    if (kind > 6 || m.button > 5)
        return std::nullopt;
    m.kind = static_cast<MouseKind>(kind);
    return m;
}

// Fixed part of 14 bytes: four flag bytes, two int32 and the text length in units.
std::optional<KeyFrame> parseKey(const QByteArray& payload)
{
    if (payload.size() < 14)
        return std::nullopt;
    Reader r(payload);
    KeyFrame k;
    k.down = r.get<std::uint8_t>() != 0;
    k.autoRepeat = r.get<std::uint8_t>() != 0;
    k.extended = r.get<std::uint8_t>() != 0;
    k.modifiers = r.get<std::uint8_t>() & 0x07;
    k.virtualKey = r.get<std::int32_t>();
    k.scanCode = r.get<std::int32_t>();
    const auto units = r.get<std::uint16_t>();
    // The size must match exactly before the text is read: two units need 18 bytes, and 17 or 19
    // are refused.
    if (units > maxTextUnits || payload.size() != 14 + 2 * qsizetype(units))
        return std::nullopt;
    k.text = r.text(units);
    return k;
}

// Fixed part of 7 bytes: kind, int32 cursor and text length; the text follows as in a key frame.
std::optional<ImeFrame> parseIme(const QByteArray& payload)
{
    if (payload.size() < 7)
        return std::nullopt;
    Reader r(payload);
    ImeFrame f;
    const auto kind = r.get<std::uint8_t>();
    f.cursor = r.get<std::int32_t>();
    const auto units = r.get<std::uint16_t>();
    if (kind > 2 || units > maxTextUnits || payload.size() != 7 + 2 * qsizetype(units))
        return std::nullopt;
    f.kind = static_cast<ImeKind>(kind);
    f.text = r.text(units);
    return f;
}

std::uint32_t parseClosed(const QByteArray& payload)
{
    const auto error = static_cast<std::uint32_t>(CloseReason::Error);
    if (payload.size() != 4)
        return error;
    const auto reason = Reader(payload).get<std::uint32_t>();
    // Reasons above 3 are folded into Error, so callers get a value that CloseReason names.
    return reason > error ? error : reason;
}

QString closeReasonWord(std::uint32_t reason)
{
    // Indexed by the CloseReason value, so the order must follow the enum.
    static const std::array<const char*, 4> words{"requested", "deactivated", "full-screen-gone", "error"};
    return reason < words.size() ? QString::fromLatin1(words[reason]) : QStringLiteral("other");
}

// Tries the fixed codes first and the typed text last; 0 means no key was found.
int qtKeyFromVirtualKey(int vk, bool extended, bool shift, const QString& text)
{
    struct Shifted {
        int vk, plain, withShift;
    };
    static constexpr Shifted punctuation[] = {
        {186, Qt::Key_Semicolon, Qt::Key_Colon},
        {187, Qt::Key_Equal, Qt::Key_Plus},
        {188, Qt::Key_Comma, Qt::Key_Less},
        {189, Qt::Key_Minus, Qt::Key_Underscore},
        {190, Qt::Key_Period, Qt::Key_Greater},
        {191, Qt::Key_Slash, Qt::Key_Question},
        {192, Qt::Key_QuoteLeft, Qt::Key_AsciiTilde},
        {219, Qt::Key_BracketLeft, Qt::Key_BraceLeft},
        {220, Qt::Key_Backslash, Qt::Key_Bar},
        {221, Qt::Key_BracketRight, Qt::Key_BraceRight},
        {222, Qt::Key_Apostrophe, Qt::Key_QuoteDbl},
    };
    // These codes ignore the text: 187 gives Key_Equal, or Key_Plus with shift, whatever character
    // was typed.
    for (const Shifted& p : punctuation)
        if (p.vk == vk)
            return shift ? p.withShift : p.plain;
    switch (vk) {
    case 8:
        return Qt::Key_Backspace;
    case 9:
        return shift ? Qt::Key_Backtab : Qt::Key_Tab;
    case 13:
        // Windows flags the keypad's Enter as extended, and Qt has a key of its own for it.
        return extended ? Qt::Key_Enter : Qt::Key_Return;
    case 16:
    case 160:
    case 161:
        return Qt::Key_Shift;
    case 17:
    case 162:
    case 163:
        return Qt::Key_Control;
    case 18:
    case 164:
    case 165:
        return Qt::Key_Alt;
    case 27:
        return Qt::Key_Escape;
    case 32:
        return Qt::Key_Space;
    case 33:
        return Qt::Key_PageUp;
    case 34:
        return Qt::Key_PageDown;
    case 35:
        return Qt::Key_End;
    case 36:
        return Qt::Key_Home;
    case 37:
        return Qt::Key_Left;
    case 38:
        return Qt::Key_Up;
    case 39:
        return Qt::Key_Right;
    case 40:
        return Qt::Key_Down;
    case 44:
        return Qt::Key_Print;
    case 45:
        return Qt::Key_Insert;
    case 46:
        return Qt::Key_Delete;
    case 93:
        return Qt::Key_Menu;
    case 106:
        return Qt::Key_Asterisk;
    case 107:
        return Qt::Key_Plus;
    case 109:
        return Qt::Key_Minus;
    case 110:
        return Qt::Key_Period;
    case 111:
        return Qt::Key_Slash;
    default:
        break;
    }
    // For digits and the letters A to Z the Windows code and the Qt key are the same number; 65 is
    // Key_A.
    if ((vk >= 48 && vk <= 57) || (vk >= 65 && vk <= 90))
        return vk;
    // Keypad digits: 100 gives Key_4.
    if (vk >= 96 && vk <= 105)
        return Qt::Key_0 + (vk - 96);
    // F1 to F24: 116 gives Key_F5.
    if (vk >= 112 && vk <= 135)
        return Qt::Key_F1 + (vk - 112);
    // Qt names printable keys by their upper-case character, so a typed é gives 0xC9, Key_Eacute.
    if (!text.isEmpty() && text.at(0).isPrint())
        return text.at(0).toUpper().unicode();
    return 0;
}

// Mixes byte by byte, so equal input gives the same key in every run, and the multiplication
// simply wraps at 64 bits.
std::uint64_t cursorKey(int width, int height, int hotX, int hotY, const QByteArray& pixels)
{
    std::uint64_t hash = 0x14650fb0739d0383ull;
    const auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    };
    // Size and hot spot count too, so the same pixels with another hot spot get a key of their
    // own. The low 16 bits suffice, as the payload sends no more.
    for (int v : {width, height, hotX, hotY}) {
        mix(static_cast<unsigned char>(v & 0xff));
        mix(static_cast<unsigned char>((v >> 8) & 0xff));
    }
    for (char c : pixels)
        mix(static_cast<unsigned char>(c));
    // Shape payloads carry 0 in the key field, so a bitmap must not use it.
    return hash == 0 ? 1 : hash;
}

} // namespace qx::capsurface
