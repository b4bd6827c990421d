#pragma once

#include <memory>

class QWindow;

// A window cut to what it draws (no compositing manager runs) takes the
// pointer only there: the X shape that bounds drawing bounds input as well.
// A catcher is an input-only window over the same area, stacked just above
// it, that hands every pointer event on to the window as the window's own,
// so it is handled as if the window had taken it (wheel, double clicks,
// crossing included) and shows the window's cursor.
namespace qx::platform {

class PointerCatcher {
public:
    explicit PointerCatcher(QWindow& target);
    ~PointerCatcher();
    PointerCatcher(const PointerCatcher&) = delete;
    PointerCatcher& operator=(const PointerCatcher&) = delete;

    // Maps the catcher over the target's area as the server has it, just
    // above the target's top-level window; called again, it follows the
    // target's place and restacks. False without a display or the input
    // extension, or while the target has no native window.
    bool cover();
    // Unmaps the catcher: the pointer reaches the target, or what lies
    // beneath it, again.
    void uncover();

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace qx::platform
