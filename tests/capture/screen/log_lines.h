#pragma once

// The capture's log lines that begin with a prefix, gathered while an object
// of this class lives; every message still reaches the handler before it.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtMessageHandler>

#include <utility>

namespace capture_test {

class LogLines {
public:
    explicit LogLines(QString prefix)
        : prefix_(std::move(prefix))
    {
        current() = this;
        previous_ = qInstallMessageHandler(&LogLines::handle);
    }
    ~LogLines()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&mutex_);
        return lines_;
    }

private:
    static LogLines*& current()
    {
        static LogLines* instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        LogLines* self = current();
        if (!self)
            return;
        if (text.startsWith(self->prefix_)) {
            QMutexLocker lock(&self->mutex_);
            self->lines_ << text;
        }
        if (self->previous_)
            self->previous_(type, context, text);
    }

    QString prefix_;
    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QStringList lines_;
};

} // namespace capture_test
