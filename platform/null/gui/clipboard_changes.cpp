/*
 * Counts clipboard changes in an atomic that a signal handler raises, so other threads can read it
 * without touching QClipboard.
 */
#include "clipboard_changes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

#include <atomic>

namespace qx::platform::null {

namespace {

std::atomic<std::uint32_t> changes{0};
std::atomic<bool> watching{false};

// GUI thread.
void watch()
{
    // Several threads may queue this before it first runs; the exchange lets one of them connect.
    if (watching.exchange(true))
        return;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            ++changes;
    });
}

} // namespace

std::uint32_t clipboardChanges()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return 0;
    if (!watching) {
        // Moves 0 to 1 and leaves a count that is already higher alone.
        std::uint32_t none = 0;
        changes.compare_exchange_strong(none, 1);
        if (QThread::currentThread() == application->thread())
            watch();
        else
            QMetaObject::invokeMethod(application, &watch, Qt::QueuedConnection);
    }
    return changes;
}

} // namespace qx::platform::null
