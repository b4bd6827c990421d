#include <QGuiApplication>

#include <gtest/gtest.h>

// The shell's window, clipboard and font tests run with a real application on the test's X server.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
