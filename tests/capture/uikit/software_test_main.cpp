// The kit's items under Qt Quick's software renderer.
#include "capture/uikit/phosphor_icons.h"

#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qx::icons::loadPhosphorFonts();
    return RUN_ALL_TESTS();
}
