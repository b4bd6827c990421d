// Runs the canvas tests in one QGuiApplication on the test's own X server,
// with the platform's font substitutes installed.
#include "qx/platform/fonts.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    qx::platform::installFontSubstitutes();
    return RUN_ALL_TESTS();
}
