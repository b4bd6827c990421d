// The media back end linked into the program: always there.
#include "qx/platform/media_backend.h"

namespace qx::platform::media {

bool loadBackend(std::string*)
{
    return true;
}

} // namespace qx::platform::media
