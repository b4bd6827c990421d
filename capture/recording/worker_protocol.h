#pragma once

#include "capture/recording/click_stream.h"
#include "capture/recording/key_stream.h"

#include <QFont>
#include <QJsonObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The records of the recording worker protocol: what the plug-in asks of a
// worker process and what the worker reports back, one JSON object a line.
namespace qx::capture::recording {

struct Control {
    std::atomic<std::uint8_t> paused{0};
    std::atomic<std::uint8_t> stop{0};
    std::atomic<std::uint8_t> discard{0};
    // In the worker: the plug-in went away during a recording. The take is
    // finished and left under its temporary name, for the plug-in's next
    // start to name.
    std::atomic<std::uint8_t> abandoned{0};
};

struct Options {
    QRect region;
    QString path;
    QString temporary;
    std::int32_t fps = 30;
    std::int32_t quality = 80;
    std::int32_t scale = 1;
    bool systemAudio = false;
    bool microphone = false;
    bool cursor = true;
    bool clickHighlights = false;
    bool cursorTrail = false;
    double pointerScale = 1.0;
    std::shared_ptr<ClickStream> clickStream;
    std::uint8_t keys = 0;
    bool mouse = false;
    std::uint8_t keysPlace = 0;
    std::array<QString, 6> words{QStringLiteral("Space"), QStringLiteral("Left click"), QStringLiteral("Right click"),
        QStringLiteral("Middle click"), QStringLiteral("Back button"), QStringLiteral("Forward button")};
    std::vector<keycaps::Hotkey> hotkeys;
    std::int64_t doubleTap = 5'000'000;
    std::shared_ptr<KeyStream> keyStream;
    QFont font;
    double outputScale = 1.0;
    bool software = false;
    // The X window (the recording panel) filled out of every recorded picture,
    // with the override-redirect windows transient for it; 0 for none.
    std::uint32_t keptOut = 0;
};

struct Progress {
    std::int64_t elapsed = 0;
    std::int64_t bytes = 0;
    std::int64_t frames = 0;
    QString encoder;
    bool hardware = false;
    std::int32_t percent = -1;
    QString stage;
    QString screen;
    QString rate;
    std::int32_t scale = 1;
    QString refused;
    QString timing;
};

struct Result : Progress {
    QString path;
    QString error;
};

struct WorkerProgram {
    QString program;
    QStringList arguments;
    std::int32_t timeoutMs = 10000;
};

// The largest pixel doubling H.264 level 5.2 allows for the region at the rate.
int allowedOutputScale(QSize region, int fps);
// The frame rate to tell the user when the recording fell short of `fps`; 0 otherwise.
int achievedFrameRate(std::int64_t frames, std::int64_t elapsedMs, int fps);

// The recording options a record request carries, with the defaults for
// what is missing or of another type. The streams are left null.
Options optionsFromRequest(const QJsonObject& request);

// The first key of a request whose number lies outside its field's range, or
// whose path holds a NUL character; empty when the request can be taken.
QString refusedRequestKey(const QJsonObject& request);

QJsonObject progressToJson(const Progress& progress);
Progress progressFromJson(const QJsonObject& line);

} // namespace qx::capture::recording
