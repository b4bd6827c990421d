#pragma once

#include "capture/screen/capture.h"

#include <QtGui/QImage>

class QQuickWindow;
class QWindow;

// Conditions and callback bodies that the capture checks share.
namespace qx::captureplugin::preview {

// No session, countdown, running long capture or active recorder.
bool captureIdle(const capture::Capture& capture);

struct Overlay {
    QQuickWindow* window = nullptr;
    capture::CaptureSession* session = nullptr;
    capture::CaptureScreen* screen = nullptr;
};

// The first visible, active overlay window on the reference window's screen
// (any screen without a reference) whose screen holds a picture and whose
// session is active, stored in `found`; true when it has an active focus
// item. False, with `found` untouched, when no window qualifies.
bool overlayUp(const QWindow* reference, Overlay& found);

// Stands in for the capture's copy slot: keeps the last copied picture and
// counts the copies.
struct CopyCounter {
    QImage last;
    int count = 0;

    decltype(capture::Capture::Callbacks::copyShot) slot();
};

} // namespace qx::captureplugin::preview
