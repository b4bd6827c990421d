#pragma once

#include "qx/platform/shell.h"

#include <QString>

namespace qx::platform {

// The desktop's own file dialog through the freedesktop portal
// (org.freedesktop.portal.FileChooser) on the session bus.
struct PortalPick {
    enum Outcome {
        Chosen, // path holds the chosen local path
        Cancelled, // the person cancelled, or the application began to quit
        Unavailable, // no portal's file chooser answered, or it could not show its dialog
    };
    Outcome outcome = Unavailable;
    QString path;
};

// Asks the portal for the request's dialog, over the owner, and waits in a
// nested event loop on the GUI thread for the person's answer.
PortalPick pickThroughPortal(const FileDialogRequest& request);

} // namespace qx::platform
