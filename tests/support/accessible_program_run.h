#pragma once

// The program side of AccessibleProgram: shows the window, prints its id and
// runs until standard input closes.

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace qx::testsupport {

inline int runShown(QApplication& app, QWidget& window)
{
    window.show();
    std::printf("%llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] {
        char c = 0;
        if (read(STDIN_FILENO, &c, 1) <= 0)
            QCoreApplication::quit();
    });
    return app.exec();
}

} // namespace qx::testsupport
