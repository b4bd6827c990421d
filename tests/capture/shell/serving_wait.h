#pragma once

// A wait for a condition in a test process that shows windows of its own:
// its events keep being served while the condition is polled.

#include "tests/host/plugin_process.h"

#include <QtCore/QCoreApplication>

#include <functional>
#include <thread>

namespace qx::testhost {

// The answer is the one that ended the wait: a condition that holds only a
// while is not asked again after it held.
inline bool waitServing(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // polls the condition
    }
    return true;
}

} // namespace qx::testhost
