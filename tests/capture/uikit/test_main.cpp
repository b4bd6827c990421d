// One application for every case; the module's fonts are loaded once.
#include "capture/uikit/phosphor_icons.h"

#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    qx::icons::loadPhosphorFonts();
    return RUN_ALL_TESTS();
}
