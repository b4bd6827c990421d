#pragma once

#include "qx/platform/window.h"

#include <memory>

// Where the pointer is and the top-level window under it as the server
// stacks them, override-redirect windows included; under a window manager
// the client inside the frame. One connection of its own, for frequent reads.
namespace qx::platform {

class PointerWindowReader {
public:
    ~PointerWindowReader();
    PointerWindowReader(const PointerWindowReader&) = delete;
    PointerWindowReader& operator=(const PointerWindowReader&) = delete;

    // Null without a display.
    static std::unique_ptr<PointerWindowReader> open();

    // False when the server does not answer; `*window` is 0 over the bare root.
    bool read(int* x, int* y, WindowId* window);

private:
    PointerWindowReader();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform
