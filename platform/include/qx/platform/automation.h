#pragma once

// The accessibility tree of other programs' windows: the screen rectangles
// of the controls they draw themselves, and the scrolling of their scroll
// containers. A provider and its elements are used on one thread; every call
// is bounded by the provider's time-out.

#include "qx/platform/errors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx::platform::automation {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a scroll container stands on one axis.
struct ScrollPosition {
    ErrorCode error = error::success; // the reading failed: nothing else holds
    double percent = -1; // 0..100 of the scrollable range; -1 when the axis does not scroll
    double viewSize = -1; // the visible part in percent of the whole content; -1 when the tree does not tell
};

// The scrolling of one axis of a scroll container, done through its scroll bar.
class Scroller {
public:
    virtual ~Scroller() = default;
    virtual ScrollPosition position() = 0;
    // Scrolls to `percent` of the scrollable range (limited to 0..100).
    virtual ErrorCode setPercent(double percent) = 0;
    // One line forward (sign > 0) or backward, as far as the range allows.
    virtual ErrorCode smallStep(int sign) = 0;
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

    // The child under a desktop point; null when there is none or the query fails.
    virtual std::unique_ptr<Element> childAt(int /*x*/, int /*y*/) { return nullptr; }
    // Null at the top of the tree or when the query fails.
    virtual std::unique_ptr<Element> parent() { return nullptr; }
    // The process of the element's program; nothing when it cannot be read.
    virtual std::optional<std::uint32_t> processId() { return std::nullopt; }
    // The toolkit that draws the element ("Qt", "GTK", "Chromium", "Gecko"…); empty when unknown.
    virtual std::string toolkit() { return {}; }
    // The scrolling of the element's vertical axis (horizontal when asked)
    // when the element is a scroll container whose scroll bar for that axis
    // can move; null otherwise.
    virtual std::unique_ptr<Scroller> scroller(bool /*horizontal*/) { return nullptr; }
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
