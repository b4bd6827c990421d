#pragma once

#include "capture/recording/raw_click_window.h"
#include "capture/recording/recorder.h"

#include <QtCore/QDir>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <memory>

class QEventLoop;
class QQuickWindow;

// The routines of the recording check that the recorder's hooks and the end
// of each take run.
namespace qx::captureplugin::preview {

// The click-window hook the check gives the recorder: a stream opens a new
// raw click window for it (false when its raw input is not registered), none
// closes the current one.
bool attachClicks(
    std::unique_ptr<capture::recording::RawClickWindow>& slot, std::shared_ptr<capture::recording::ClickStream> stream);

// The area and full-screen choices below `root` show `fullScreen`.
bool areaChecked(QObject* root, bool fullScreen);

// What the take-finished handler reads and writes of the recording check.
struct TakeState {
    bool passed = true;
    QQuickWindow* panel = nullptr;
    capture::Recorder* recorder = nullptr;
    QDir output;
    int takeCount = 0;
    bool done = false;
    QString firstFile;
    qint64 firstSize = 0;
    bool recordingSeen = false;
    int quality = 0;
    bool cursor = true;
    bool countdown = true;
    bool clickHighlights = false;
    bool fullScreen = false;
    QRect fullScreenRegion;
    QRect areaRegion;
    QEventLoop* loop = nullptr;
};

// Runs 200 ms after a take ended in Done or Failed: pictures, the recorder's
// texts, and after the first take the second one, from the finished panel.
void takeFinished(TakeState& state);

} // namespace qx::captureplugin::preview
