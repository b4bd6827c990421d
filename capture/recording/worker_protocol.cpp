/*
 * Turns the JSON objects of the worker protocol into records and back, and works out two figures,
 * the output scale and the frame rate to report. The small readers at the top hand out a fallback
 * for a missing or wrongly typed value instead of failing. A request has to pass refusedRequestKey
 * before optionsFromRequest reads it, because the latter narrows numbers with plain casts.
 * Progress leaves the worker through progressToJson and is read by the supervisor through
 * progressFromJson.
 */
#include "capture/recording/worker_protocol.h"

#include <QJsonArray>

#include <cmath>

namespace qx::capture::recording {

namespace {

bool boolOf(const QJsonObject& o, const char* key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : fallback;
}

// Drops the fraction, so 29.97 gives 29. Text such as "30" is not a number here and gives the
// fallback.
std::int64_t integerOf(const QJsonObject& o, const char* key, std::int64_t fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? static_cast<std::int64_t>(v.toDouble()) : fallback;
}

double numberOf(const QJsonObject& o, const char* key, double fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : fallback;
}

QString stringOf(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

// A value that is no number passes: the readers put a fallback or zero in its place, so there is
// nothing to overflow.
bool inRange(const QJsonValue& v, double low, double high)
{
    return !v.isDouble() || (v.toDouble() >= low && v.toDouble() <= high);
}

constexpr double int32Low = -2147483648.0;
constexpr double int32High = 2147483647.0;

} // namespace

QString refusedRequestKey(const QJsonObject& request)
{
    // A NUL would cut a path short wherever it is taken as a C string.
    for (const char* key : {"path", "temporary", "input", "scratch"}) {
        if (stringOf(request, key).contains(QChar(0)))
            return QLatin1String(key);
    }
    for (const char* key : {"fps", "quality", "scale", "syntheticMs", "longest", "sourceScale"}) {
        if (!inRange(request.value(QLatin1String(key)), int32Low, int32High))
            return QLatin1String(key);
    }
    if (!inRange(request.value(QLatin1String("keptOut")), 0, 4294967295.0))
        return QStringLiteral("keptOut");
    // The field is a single byte: 256 would wrap to 0 when optionsFromRequest casts it.
    if (!inRange(request.value(QLatin1String("keys")), 0, 255))
        return QStringLiteral("keys");
    // Doubles below 2^63 in magnitude convert to a 64-bit integer.
    if (!inRange(request.value(QLatin1String("doubleTap")), -9223372036854774784.0, 9223372036854774784.0))
        return QStringLiteral("doubleTap");
    for (const QJsonValue& item : request.value(QLatin1String("region")).toArray()) {
        if (!inRange(item, int32Low, int32High))
            return QStringLiteral("region");
    }
    for (const QJsonValue& entry : request.value(QLatin1String("hotkeys")).toArray()) {
        const QJsonArray pair = entry.toArray();
        // Entries that are not pairs pass, as optionsFromRequest skips them. The bounds fit the
        // two casts there, to 8 and to 16 bits.
        if (pair.size() == 2 && (!inRange(pair[0], 0, 255) || !inRange(pair[1], 0, 65535)))
            return QStringLiteral("hotkeys");
    }
    return {};
}

int allowedOutputScale(QSize region, int fps)
{
    const std::int64_t width = region.width();
    const std::int64_t height = region.height();
    if (width > 2048 || height > 2048)
        return 1;
    // Sizes are counted in blocks of 16 by 16 pixels, rounded up, after doubling. 1920 by 1080
    // gives 240 by 135, or 32,400 blocks: at 60 frames a second that is 1,944,000 and the scale is
    // 2, while at 120 it is 3,888,000 and the scale stays 1.
    const std::int64_t blocks = ((2 * width + 15) / 16) * ((2 * height + 15) / 16);
    return blocks <= 36'864 && fps * blocks <= 2'073'600 ? 2 : 1;
}

int achievedFrameRate(std::int64_t frames, std::int64_t elapsedMs, int fps)
{
    if (elapsedMs < 2000 || fps <= 0)
        return 0;
    const double rate = static_cast<double>(frames) * 1000.0 / static_cast<double>(elapsedMs);
    // Up to a tenth below the wanted rate counts as reached. For 30, 140 frames in 5 seconds make
    // 28 and give 0, while 100 frames make 20 and give 20.
    if (rate >= 0.9 * fps)
        return 0;
    // At least 1, since 0 already means that there is nothing to tell, even when no frame came.
    return std::max(1, static_cast<int>(std::lround(rate)));
}

Options optionsFromRequest(const QJsonObject& request)
{
    Options o;
    o.path = stringOf(request, "path");
    o.temporary = stringOf(request, "temporary");
    const QJsonArray region = request.value(QLatin1String("region")).toArray();
    // The order is x, y, width, height; with another count the region stays empty.
    if (region.size() == 4)
        o.region = QRect(region[0].toInt(), region[1].toInt(), region[2].toInt(), region[3].toInt());
    o.fps = static_cast<std::int32_t>(integerOf(request, "fps", 30));
    o.quality = static_cast<std::int32_t>(integerOf(request, "quality", 80));
    o.scale = static_cast<std::int32_t>(integerOf(request, "scale", 1));
    o.cursor = boolOf(request, "cursor", false);
    o.systemAudio = boolOf(request, "systemAudio", false);
    o.microphone = boolOf(request, "microphone", false);
    o.clickHighlights = boolOf(request, "clickHighlights", false);
    o.cursorTrail = boolOf(request, "cursorTrail", false);
    o.pointerScale = numberOf(request, "pointerScale", 1.0);
    o.outputScale = numberOf(request, "outputScale", 1.0);
    const QJsonValue font = request.value(QLatin1String("font"));
    if (font.isString()) {
        QFont parsed;
        if (parsed.fromString(font.toString()))
            o.font = parsed;
    }
    // In a request this key holds a number; the control lines use the same key for a list of key
    // events.
    o.keys = static_cast<std::uint8_t>(integerOf(request, "keys", 0));
    o.mouse = boolOf(request, "mouse", false);
    o.keysPlace = static_cast<std::uint8_t>(keycaps::parseKeyPlace(stringOf(request, "keysPlace")));
    o.doubleTap = integerOf(request, "doubleTap", 5'000'000);
    o.keptOut = static_cast<std::uint32_t>(integerOf(request, "keptOut", 0));
    for (const QJsonValue& entry : request.value(QLatin1String("hotkeys")).toArray()) {
        const QJsonArray pair = entry.toArray();
        if (!entry.isArray() || pair.size() != 2)
            continue;
        o.hotkeys.push_back({static_cast<std::uint8_t>(pair[0].toInt()), static_cast<std::uint16_t>(pair[1].toInt())});
    }
    const QJsonArray words = request.value(QLatin1String("words")).toArray();
    // All six or none: a list of another length leaves the default words in place.
    if (words.size() == 6) {
        for (int i = 0; i < 6; ++i)
            o.words[static_cast<std::size_t>(i)] = words[i].toString();
    }
    o.software = boolOf(request, "software", false);
    return o;
}

QJsonObject progressToJson(const Progress& p)
{
    return QJsonObject{
        {QStringLiteral("elapsed"), static_cast<qint64>(p.elapsed)},
        {QStringLiteral("bytes"), static_cast<qint64>(p.bytes)},
        {QStringLiteral("frames"), static_cast<qint64>(p.frames)},
        {QStringLiteral("encoder"), p.encoder},
        {QStringLiteral("hardware"), p.hardware},
        {QStringLiteral("percent"), p.percent},
        {QStringLiteral("stage"), p.stage},
        {QStringLiteral("screen"), p.screen},
        {QStringLiteral("rate"), p.rate},
        {QStringLiteral("scale"), p.scale},
        {QStringLiteral("refused"), p.refused},
        {QStringLiteral("timing"), p.timing},
    };
}

Progress progressFromJson(const QJsonObject& line)
{
    Progress p;
    p.elapsed = integerOf(line, "elapsed", 0);
    p.bytes = integerOf(line, "bytes", 0);
    // The supervisor compares this with zero to decide whether a take is kept, so a negative count
    // is read as none.
    p.frames = std::max<std::int64_t>(0, integerOf(line, "frames", 0));
    p.encoder = stringOf(line, "encoder");
    p.hardware = boolOf(line, "hardware", false);
    p.percent = static_cast<std::int32_t>(integerOf(line, "percent", -1));
    p.stage = stringOf(line, "stage");
    p.screen = stringOf(line, "screen");
    p.rate = stringOf(line, "rate");
    p.scale = static_cast<std::int32_t>(integerOf(line, "scale", 1));
    p.refused = stringOf(line, "refused");
    p.timing = stringOf(line, "timing");
    return p;
}

} // namespace qx::capture::recording
