#include "capture/recording/key_stream.h"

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
