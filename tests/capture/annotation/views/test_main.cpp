// One application on the tests' X server for every case, with the platform's
// font substitutes for the annotation font.
#include "qx/platform/fonts.h"

#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    qx::platform::installFontSubstitutes();
    return RUN_ALL_TESTS();
}
