#include <QGuiApplication>

#include <gtest/gtest.h>

// The settings window runs with a real application on the test's X server.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
