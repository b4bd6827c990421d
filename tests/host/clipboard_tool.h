#pragma once

#include "tests/host/stand_in_host.h"

namespace qx::testhost {

// The host's "clipboard_add_image": the raw picture file named by "file" goes
// onto the X clipboard, served by quillet-host-clipboard (beside this
// program) until another program takes the clipboard. Fails for a file that
// is no raw picture or without a display.
ToolAnswer putPictureOnClipboard(const json::Value& arguments);

} // namespace qx::testhost
