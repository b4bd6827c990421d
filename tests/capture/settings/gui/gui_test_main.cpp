#include <QApplication>

#include <gtest/gtest.h>

// The settings' window and picker tests run with a real application on the
// test's X server; a widget one, as the pickers are widget dialogs.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
