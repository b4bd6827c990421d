// The clothesline check's cards on a desktop: framed by a window manager,
// with and without a compositing manager, a card still goes into another
// program and the manager's frames take none of the clicks.
#include "tests/capture/preview/line_cards_run.h"
#include "tests/support/compositor.h"
#include "tests/support/window_manager.h"

#include <gtest/gtest.h>

#include <optional>

TEST(LineCardsOnADesktop, TheCardsHoldUnderAWindowManagerWithAndWithoutACompositor)
{
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with xcompmgr" : "without a compositor");
        const qx::testsupport::WindowManager manager;
        ASSERT_TRUE(manager.manages()) << manager.failure();
        std::optional<qx::testsupport::Compositor> compositor;
        if (composited) {
            compositor.emplace();
            ASSERT_TRUE(compositor->up());
        }
        line_cards::expectTheCardsHold();
    }
}
