// GSettings in this process's memory (GSETTINGS_BACKEND=memory).
#include "qx/platform/desktop_settings.h"
#include "qx/platform/window_style.h"

#include <gtest/gtest.h>

#include <poll.h>

using namespace qx::platform;

namespace {

// Gives the change up to 10 s to arrive. poll returns 1 when the descriptor has something to
// report, 0 after the timeout and -1 on failure; in the last two cases takeChange is not asked at
// all.
bool changeSeen(DesktopSettingsWatch& watch)
{
    pollfd fd{watch.descriptor(), POLLIN, 0};
    return ::poll(&fd, 1, 10000) == 1 && watch.takeChange();
}

// Sets a switch's setting to the other value, so it changes whatever came before.
void flip(DesktopSetting setting)
{
    // value() throws if the switch cannot be read. A failed ASSERT leaves only this helper, so the
    // calling test still goes on.
    ASSERT_EQ(writeDesktopBool(setting, !readDesktopBool(setting).value()), 0u);
}

} // namespace

TEST(DesktopSettings, ReadsAndWritesTheSettingsOfTheSwitches)
{
    // Of two different values at least one differs from what was set before, so a write that does
    // nothing cannot pass.
    for (const char* scheme : {"prefer-dark", "default"}) {
        EXPECT_EQ(writeDesktopString(DesktopSetting::ColorScheme, scheme), 0u);
        EXPECT_EQ(readDesktopString(DesktopSetting::ColorScheme), scheme);
    }
    for (const DesktopSetting setting : {DesktopSetting::HighContrast, DesktopSetting::ShowHiddenFiles}) {
        for (const bool on : {true, false}) {
            EXPECT_EQ(writeDesktopBool(setting, on), 0u);
            EXPECT_EQ(readDesktopBool(setting), on);
        }
        EXPECT_EQ(readDesktopString(setting), std::nullopt); // not a text
    }
}

TEST(DesktopSettings, RefusesValuesTheKeyDoesNotTake)
{
    // The settings live as long as the process, so the value depends on which tests ran before; it
    // is kept here rather than assumed.
    const auto before = readDesktopString(DesktopSetting::ColorScheme);
    ASSERT_TRUE(before);
    EXPECT_EQ(writeDesktopString(DesktopSetting::ColorScheme, "prefer-purple"), error::invalidParameter);
    // The mismatch is refused both ways: a switch value for the text setting, and the text "true"
    // for a switch.
    EXPECT_EQ(writeDesktopBool(DesktopSetting::ColorScheme, true), error::invalidParameter);
    EXPECT_EQ(writeDesktopString(DesktopSetting::ShowHiddenFiles, "true"), error::invalidParameter);
    EXPECT_EQ(readDesktopString(DesktopSetting::ColorScheme), before);
}

TEST(DesktopSettings, AWatchTellsChangesOfItsOwnSettingsOnly)
{
    // Starts as 1 so that the 0 checked below must have been written by open.
    ErrorCode error = 1;
    auto theme = DesktopSettingsWatch::open({DesktopSetting::ColorScheme, DesktopSetting::HighContrast}, &error);
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(error, 0u);
    auto hidden = DesktopSettingsWatch::open({DesktopSetting::ShowHiddenFiles});
    ASSERT_NE(hidden, nullptr);
    // Opening a watch leaves no change waiting, so whatever is seen later comes from the writes
    // below.
    EXPECT_FALSE(theme->takeChange());

    // Picks a value other than the present one: "prefer-light" becomes "default", everything else
    // "prefer-light". Writing the same value again would be no change, and changeSeen would wait
    // out its 10 s.
    const bool light = readDesktopString(DesktopSetting::ColorScheme) == "prefer-light";
    ASSERT_EQ(writeDesktopString(DesktopSetting::ColorScheme, light ? "default" : "prefer-light"), 0u);
    EXPECT_TRUE(changeSeen(*theme));
    // The call in changeSeen used the change up; a second one has nothing left to tell.
    EXPECT_FALSE(theme->takeChange());
    flip(DesktopSetting::HighContrast);
    EXPECT_TRUE(changeSeen(*theme));
    EXPECT_FALSE(hidden->takeChange());

    flip(DesktopSetting::ShowHiddenFiles);
    EXPECT_TRUE(changeSeen(*hidden));
    EXPECT_FALSE(theme->takeChange());
}

// The kit's menus follow GNOME's high contrast, black on white or, when the
// desktop prefers dark, white on black.
TEST(DesktopSettings, HighContrastAndItsColoursFollowTheDesktop)
{
    for (const bool on : {true, false}) {
        ASSERT_EQ(writeDesktopBool(DesktopSetting::HighContrast, on), 0u);
        EXPECT_EQ(highContrast(), on);
    }
    // The loop above ends with high contrast off, so the colours must be available, and follow the
    // scheme, even then.
    for (const char* scheme : {"prefer-dark", "default"}) {
        SCOPED_TRACE(scheme);
        ASSERT_EQ(writeDesktopString(DesktopSetting::ColorScheme, scheme), 0u);
        const HighContrastColors colours = highContrastColors();
        const bool dark = std::string(scheme) == "prefer-dark";
        EXPECT_EQ(colours.window, dark ? 0xFF000000u : 0xFFFFFFFFu);
        EXPECT_EQ(colours.windowText, dark ? 0xFFFFFFFFu : 0xFF000000u);
        EXPECT_EQ(colours.highlightText, colours.window);
    }
}

TEST(DesktopSettings, AChangePutBackBeforeItIsTakenIsNoChange)
{
    auto watch = DesktopSettingsWatch::open({DesktopSetting::ShowHiddenFiles});
    ASSERT_NE(watch, nullptr);
    // Two flips lead back to the start, for example false, true, false. The descriptor still wakes
    // the poll, but takeChange has to answer by the value and not by the signals. That is why poll
    // is called here directly: changeSeen would not tell a missing wake-up from a change that was
    // put back.
    flip(DesktopSetting::ShowHiddenFiles);
    flip(DesktopSetting::ShowHiddenFiles);
    pollfd fd{watch->descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&fd, 1, 10000), 1);
    EXPECT_FALSE(watch->takeChange());
    // The third flip does leave another value, which shows that the watch still works after the
    // wake-up without a change.
    flip(DesktopSetting::ShowHiddenFiles);
    EXPECT_TRUE(changeSeen(*watch));
}

TEST(DesktopSettings, SeveralSettingsAreWrittenInOrderUntilOneFails)
{
    const std::vector<DesktopSetting> hidden
        = {DesktopSetting::ShowHiddenFilesGtk4, DesktopSetting::ShowHiddenFiles, DesktopSetting::NemoShowHiddenFiles};
    std::size_t written = 0;
    // Sets all three to false first, so that a true found later can only come from the second
    // write.
    ASSERT_EQ(writeDesktopBools(hidden, false, &written), 0u);
    EXPECT_EQ(written, hidden.size());
    // The colour scheme takes no switch value: the write ends there.
    EXPECT_EQ(writeDesktopBools({hidden[0], DesktopSetting::ColorScheme, hidden[1]}, true, &written),
        error::invalidParameter);
    // The count falls from 3 to 1: the first setting was written, the second refused and the third
    // never reached, so hidden[1] still reads false.
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(readDesktopBool(hidden[0]), true);
    EXPECT_EQ(readDesktopBool(hidden[1]), false);
}
