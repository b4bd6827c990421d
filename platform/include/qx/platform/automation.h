#pragma once

// The accessibility tree of other programs' windows: the screen rectangles
// of the controls they draw themselves. A provider and its elements are used
// on one thread; every call is bounded by the provider's time-out.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qx::platform::automation {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class Element {
public:
    virtual ~Element() = default;
    // Desktop pixels; nothing when it cannot be read.
    virtual std::optional<Rect> bounds() = 0;
    // Not shown on the screen; nothing when the state cannot be read.
    virtual std::optional<bool> offscreen() = 0;
    // The element's children in order; nothing when the query fails.
    virtual std::optional<std::vector<std::unique_ptr<Element>>> children() = 0;
};

class Provider {
public:
    virtual ~Provider() = default;
    // The element of a top-level window (an X window id); null when the
    // window's program offers none.
    virtual std::unique_ptr<Element> windowElement(std::uint64_t window) = 0;
};

// The desktop's provider, each call given up after `timeoutMs`; null when no
// accessibility bus answers.
std::unique_ptr<Provider> connectProvider(int timeoutMs);

} // namespace qx::platform::automation
