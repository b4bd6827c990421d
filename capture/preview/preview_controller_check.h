#pragma once

#include "capture/preview/preview_capture_state.h"

#include <QtQml/QQmlApplicationEngine>

#include <functional>
#include <memory>
#include <vector>

namespace qx::capture {
class Capture;
} // namespace qx::capture

// What the checks that drive the real capture controller share.
namespace qx::captureplugin::preview {

// Processes events in 5 ms turns while the condition is false, for `ms` at
// most; the condition's value at the end.
bool waitUntil(const std::function<bool()>& condition, int ms);

// The shown top-level windows with a capture screen, each with that screen and
// its session (null when it has none), in the order of the top-level windows.
std::vector<Overlay> shownOverlays();

// Makes `engine`, the module's engine, and on it the capture controller with
// its copies dropped: `trimmed` is set when it trims its memory and `shown`,
// when given, when its overlay shows.
std::unique_ptr<capture::Capture> quietCapture(
    std::unique_ptr<QQmlApplicationEngine>& engine, bool& trimmed, bool* shown = nullptr);

} // namespace qx::captureplugin::preview
