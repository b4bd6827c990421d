#include "capture/screen/capture_session.h"

namespace qx::capture {

CaptureSession::CaptureSession(QObject* parent)
    : QObject(parent)
{
}

} // namespace qx::capture
