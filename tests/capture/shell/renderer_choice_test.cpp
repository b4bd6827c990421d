/*
 * Runs chooseRenderer over a table of settings, giving it a probe that returns a prepared answer
 * and notes that it was called. Each row checks the choice, whether the probe was consulted and a
 * piece of the reason text.
 */
#include "capture/shell/renderer_choice.h"

#include <gtest/gtest.h>

using namespace qx::captureplugin;

TEST(RendererChoice, TheSettingDecidesAndOnlyAutomaticAsksTheDisplay)
{
    struct Case {
        const char* setting;
        // What the probe would answer. In the rows with an explicit setting it is the opposite of
        // the expected result, so a choice that followed the probe there would fail.
        bool guessSoftware;
        bool software;
        bool asked;
        const char* reasonHas;
    } cases[] = {
        {"software", false, true, false, "appearance"},
        {" Software ", false, true, false, "appearance"},
        {"opengl", true, false, false, "\"opengl\""},
        {"d3d11", true, false, false, "\"d3d11\""},
        {"", true, true, true, "no render node"},
        {"auto", true, true, true, "no render node"},
        {"", false, false, true, "renderD128"},
        {"AUTO", false, false, true, "renderD128"},
    };
    for (const Case& c : cases) {
        bool asked = false;
        const RendererChoice choice = chooseRenderer(QString::fromUtf8(c.setting), [&] {
            asked = true;
            return c.guessSoftware ? qx::platform::GlRasteriser{true, "no render node"}
                                   : qx::platform::GlRasteriser{false, "renderD128 opens"};
        });
        EXPECT_EQ(choice.software, c.software) << c.setting;
        EXPECT_EQ(asked, c.asked) << c.setting;
        EXPECT_TRUE(choice.reason.contains(QString::fromUtf8(c.reasonHas))) << c.setting << ": " << choice.reason.toStdString();
    }
}
