#pragma once

// A window program of the test's own, started with its accessibility on, so
// that it registers on the session bus the test set up (SessionBus). The
// program prints its window id once the window is shown and ends when its
// standard input closes (runShown in accessible_program_run.h).

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace qx::testsupport {

class AccessibleProgram {
public:
    AccessibleProgram(const QString& path, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(path, arguments);
        if (process_.waitForReadyRead(10000))
            window_ = process_.readLine().trimmed().toULongLong();
    }
    ~AccessibleProgram()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    AccessibleProgram(const AccessibleProgram&) = delete;
    AccessibleProgram& operator=(const AccessibleProgram&) = delete;

    // The shown window's X id; 0 when the program never told it.
    std::uint64_t window() const { return window_; }

private:
    QProcess process_;
    std::uint64_t window_ = 0;
};

} // namespace qx::testsupport
