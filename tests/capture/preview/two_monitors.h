#pragma once

// The main of a test program whose checks run over two monitors of different
// sizes on an X server of its own: 1280 x 720 on the left (the primary one)
// and 640 x 480 on its right.

#include "tests/capture/screen/x_display.h"

#include <gtest/gtest.h>

inline int runOnTwoMonitors(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    screen_test::PrivateServer server;
    server.SetUp();
    {
        screen_test::XDisplay display;
        display.setMonitor("left", QRect(0, 0, 1280, 720), true);
        display.setMonitor("right", QRect(1280, 0, 640, 480), false);
    }
    const int result = RUN_ALL_TESTS();
    server.TearDown();
    return result;
}
