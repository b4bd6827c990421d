#pragma once

#include "qx/platform/pipe.h"

#include <string>
#include <string_view>

namespace qx::extract {

// Thumbnail mode: requests are read on this thread and served by three
// workers; answers carry the host's request id. A crash while serving a
// request is answered (status 2) before the process ends. Never returns.
[[noreturn]] void thumbnailMain(platform::NativeHandle channel);

// The test hook's suffix: "." and the variable's value when it holds 1 to
// 31 characters, else empty.
std::string hookSuffix(const char* variable);

// True when `path` is longer than `suffix` and ends with it, ASCII case ignored.
bool endsWithSuffix(std::string_view path, std::string_view suffix);

} // namespace qx::extract
