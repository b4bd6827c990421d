#pragma once

// The event loop the long capture tests run on.

#include <QtCore/QCoreApplication>

#include <chrono>

namespace long_capture_test {

// The one application object of a test program.
inline QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "long_capture_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until `done` holds; false after `bound`.
template <typename Done> bool processUntil(Done done, std::chrono::seconds bound = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace long_capture_test
