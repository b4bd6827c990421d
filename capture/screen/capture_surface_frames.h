#pragma once

// The frames of the capture-surface pipe: little-endian, packed, text in
// UTF-16LE, each after an 8-byte header {type, reserved 0, payload length}.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qx::capsurface {

enum class MessageType : std::uint16_t {
    Init = 1,
    Cursor = 2,
    Caret = 3,
    Close = 4,
    InitReply = 101,
    Mouse = 102,
    Key = 103,
    ImeText = 104,
    Closed = 105,
};

enum class CloseReason : std::uint32_t {
    Requested = 0,
    Deactivated = 1,
    FullScreenGone = 2,
    Error = 3,
};

enum class MouseKind : std::uint8_t {
    Move = 0,
    Press = 1,
    Release = 2,
    DoubleClick = 3,
    Wheel = 4,
    HWheel = 5,
    Leave = 6
};

enum class ImeKind : std::uint8_t { Preedit = 0, Commit = 1, Clear = 2 };

inline constexpr std::size_t headerSize = 8;
inline constexpr std::uint32_t maxPayload = 0x40000;
inline constexpr std::uint32_t maxSurfaces = 16;
inline constexpr std::uint16_t maxTextUnits = 4096;
inline constexpr int maxCursorSide = 256;

struct Frame {
    std::uint16_t type = 0;
    QByteArray payload;
};

enum class Take { Frame, NeedMore, Bad };
// Cuts the first complete frame off `buffer`. Bad: a reserved field not 0 or
// a payload longer than maxPayload.
Take takeFrame(QByteArray& buffer, Frame& out);
QByteArray frame(MessageType type, const QByteArray& payload = {});

struct InitTarget {
    std::uint64_t window = 0;
    QRect rect;
};
QByteArray initPayload(std::uint32_t active, const std::vector<InitTarget>& targets);
QByteArray cursorShapePayload(int shape);
// `pixels` empty: the host shows what it keeps under `key`.
QByteArray cursorBitmapPayload(std::uint64_t key, int width, int height, int hotX, int hotY, const QByteArray& pixels);
QByteArray caretPayload(bool enabled, int target, const QRect& rect);

struct InitReply {
    bool valid = false;
    std::uint32_t error = 0; // the host's error, 31 when an invalid answer gives 0
    std::vector<std::uint64_t> surfaces;
};
InitReply parseInitReply(const QByteArray& payload, std::size_t targetCount);

struct MouseFrame {
    MouseKind kind = MouseKind::Move;
    std::uint8_t button = 0;
    std::uint8_t buttons = 0; // five low bits
    std::uint8_t modifiers = 0; // three low bits
    std::int32_t x = 0, y = 0;
    std::int16_t delta = 0;
};
std::optional<MouseFrame> parseMouse(const QByteArray& payload);

struct KeyFrame {
    bool down = false;
    bool autoRepeat = false;
    bool extended = false;
    std::uint8_t modifiers = 0;
    std::int32_t virtualKey = 0;
    std::int32_t scanCode = 0;
    QString text;
};
std::optional<KeyFrame> parseKey(const QByteArray& payload);

struct ImeFrame {
    ImeKind kind = ImeKind::Clear;
    std::int32_t cursor = 0;
    QString text;
};
std::optional<ImeFrame> parseIme(const QByteArray& payload);

// The reason of a Closed frame; Error for a malformed one.
std::uint32_t parseClosed(const QByteArray& payload);
QString closeReasonWord(std::uint32_t reason);

// The Qt key of a Windows virtual-key code.
int qtKeyFromVirtualKey(int virtualKey, bool extended, bool shift, const QString& text);

// The key under which the host keeps a cursor bitmap (never 0).
std::uint64_t cursorKey(int width, int height, int hotX, int hotY, const QByteArray& pixels);

} // namespace qx::capsurface
