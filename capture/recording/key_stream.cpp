#include "capture/recording/key_stream.h"

#include <algorithm>

namespace qx::capture::keycaps {

namespace {
const char* const placeTexts[]
    = {"bottom-right", "bottom-center", "bottom-left", "top-left", "top-center", "top-right"};
}

int parseKeyPlace(const QString& text)
{
    for (int i = 0; i < 6; ++i) {
        if (text == QLatin1String(placeTexts[i]))
            return i;
    }
    return 0;
}

QString keyPlaceText(int place)
{
    return QLatin1String(place >= 0 && place < 6 ? placeTexts[place] : placeTexts[0]);
}

} // namespace qx::capture::keycaps

namespace qx::capture::recording {

void KeyStream::add(const KeyEvent& event)
{
    std::lock_guard lock(mutex_);
    if (event.time < startTime_)
        return;
    if (pending_.count == 64) {
        std::move(pending_.events.begin() + 1, pending_.events.end(), pending_.events.begin());
        --pending_.count;
    }
    pending_.events[static_cast<std::size_t>(pending_.count++)] = event;
}

void KeyStream::start(std::int64_t time)
{
    std::lock_guard lock(mutex_);
    pending_.count = 0;
    startTime_ = time;
}

KeyBatch KeyStream::snapshot()
{
    std::lock_guard lock(mutex_);
    KeyBatch batch = pending_;
    pending_.count = 0;
    return batch;
}

} // namespace qx::capture::recording
