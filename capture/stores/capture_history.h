#pragma once

// The last few finished captures kept on disk as whole screens with their
// selection and annotations, one folder a shot under "capture-history",
// written into a ".part" folder and renamed when complete.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <thread>

namespace qx::capture {

struct HistoryScreen {
    QRect rect; // in the shot's global device pixels; its size is the picture's
    double dpr = 1.0;
    QImage picture;
};

struct HistoryShot {
    QString name;
    QList<HistoryScreen> screens;
    int screen = -1;
    QRect selection;
    bool spans = false;
    QByteArray doc;

    // Exactly as many screens as rectangles, each rectangle some screen's.
    bool sameScreens(const QList<QRect>& rects) const;
};

struct HistoryEdit {
    QImage picture;
    QByteArray project;
    QPoint origin;
};

class CaptureHistory {
public:
    static constexpr int defaultLimit = 10;

    CaptureHistory() = default;
    ~CaptureHistory();
    CaptureHistory(const CaptureHistory&) = delete;
    CaptureHistory& operator=(const CaptureHistory&) = delete;

    QString folder() const { return folder_; }
    void setFolder(const QString& folder) { folder_ = folder; }
    int limit() const { return limit_; }
    void setLimit(int n);
    // Called on the writer thread after each write job.
    void setCompletionHook(std::function<void()> hook) { hook_ = std::move(hook); }

    void add(HistoryShot shot, const QString& replacedName);
    QStringList list() const;
    // Waits for the queued jobs.
    void wait();

    static std::optional<HistoryShot> read(const QString& folder, const QString& name);
    static std::optional<HistoryEdit> historyEdit(const HistoryShot& shot);
    // Longer names first, equal lengths in descending order: newest first.
    static bool newerName(const QString& a, const QString& b);

private:
    void queue(std::function<void()> job);

    QString folder_;
    int limit_ = defaultLimit;
    std::function<void()> hook_;
    std::thread writer_;
};

} // namespace qx::capture
