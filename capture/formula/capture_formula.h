#pragma once

#include "capture/formula/formula_typesetter.h"

#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace qx::capture {

// Reads a formula from a picture on its own worker thread, follows the
// formula model's download through the host, converts the LaTeX for copying
// and exports it as a picture, typeset on a thread of its own (a copy or
// export asked while another waits replaces it). Lives on the GUI thread.
class CaptureFormula : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString latex READ latex NOTIFY changed)
    Q_PROPERTY(int round READ round NOTIFY changed)
    Q_PROPERTY(bool unsure READ unsure NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QImage picture READ picture NOTIFY changed)
    Q_PROPERTY(QString model READ model NOTIFY modelChanged)
    Q_PROPERTY(double progress READ progress NOTIFY modelChanged)
    Q_PROPERTY(QString modelSize READ modelSize NOTIFY modelChanged)
    Q_PROPERTY(QString modelStatus READ modelStatus NOTIFY modelChanged)
    Q_PROPERTY(QString format READ format WRITE setFormat NOTIFY formatChanged)

public:
    using ModelReply = std::function<void(const QJsonObject& result, const QString& error)>;
    using ModelTool = std::function<void(const QString& action, ModelReply reply)>;
    // The save-file picker: owner, title, suggested name, filter description
    // and extension; the chosen path, empty when cancelled.
    using SavePicker = std::function<QString(
        QWindow* owner, const QString& title, const QString& name, const QString& filter, const QString& extension)>;

    explicit CaptureFormula(QString appDir, QObject* parent = nullptr);
    ~CaptureFormula() override;

    // Asks the host's "formula_model" tool; assigned by the shell once.
    ModelTool modelTool;
    // The native save-file picker unless replaced.
    SavePicker savePicker;

    bool busy() const { return busy_; }
    QString latex() const { return latex_; }
    int round() const { return round_; }
    bool unsure() const { return unsure_; }
    QString message() const { return message_; }
    QImage picture() const { return picture_; }
    QString model() const { return model_; }
    double progress() const { return progress_; }
    QString modelSize() const { return modelSize_; }
    QString modelStatus() const { return modelStatus_; }
    QString format() const { return format_; }
    void setFormat(const QString& format);

    void read(const QImage& picture);
    void clear();
    void retryAfterInstall();
    // The formula component and the recognition runtime are both installed.
    bool modelAvailable() const;

    // How long the worker keeps an idle model (30 s unless changed).
    void setIdleRelease(std::chrono::milliseconds idle);

    Q_INVOKABLE void downloadModel();
    Q_INVOKABLE void cancelDownload();
    Q_INVOKABLE QString converted(const QString& latex, const QString& format) const;
    Q_INVOKABLE void copy(const QString& latex);
    Q_INVOKABLE void exportPicture(const QString& latex, const QString& how, QQuickWindow* owner);
    Q_INVOKABLE void close();

signals:
    void changed();
    void modelChanged();
    void formatChanged();
    void copyFormulaRequested(const QString& text, const QString& format, const QByteArray& look);
    void copyImageRequested(const QImage& image);
    void noticed(const QString& text, bool failed);
    void closeRequested();
    void modelUnloaded();

private:
    struct Job {
        int round = 0;
        QImage picture;
    };

    void startReading(const QImage& picture);
    void finishReading(int round, const QString& latex, bool unsure, const QString& error);
    void askModel(const QString& action);
    void modelReply(const QJsonObject& result, const QString& error);
    void work(std::stop_token stop);
    void copyPicture(const QImage& image);
    void savePicture(const QByteArray& bytes, bool svg, QQuickWindow* owner);

    const QString appDir_;
    bool busy_ = false;
    QString latex_;
    int round_ = 0;
    bool unsure_ = false;
    QString message_;
    QImage picture_;
    QImage waitingPicture_;
    QString model_ = QStringLiteral("ready");
    double progress_ = 0;
    QString modelSize_;
    QString modelStatus_;
    QString format_ = QStringLiteral("latex");
    QTimer pollTimer_;

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<Job> job_;
    std::chrono::milliseconds idleRelease_{30000};
    std::atomic_bool cancelFlag_{false};
    std::jthread worker_;
    formula::FormulaTypesetter typesetter_;
};

} // namespace qx::capture
