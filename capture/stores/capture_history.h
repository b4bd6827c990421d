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

#include <atomic>
#include <functional>
#include <memory>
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
    // A new folder is opened on the writer thread: closed to others, and the
    // ".part" folders of writes a killed process left go.
    void setFolder(const QString& folder);
    int limit() const { return limit_; }
    void setLimit(int n);
    // Called on the writer thread after each write job.
    void setCompletionHook(std::function<void()> hook) { hook_ = std::move(hook); }
    // Called on the writer thread with the Win32 error number when a shot
    // cannot be kept, once until one is kept again.
    void setFailureHook(std::function<void(unsigned error)> hook) { failedHook_ = std::move(hook); }
    // Shots are not kept: the last write failed, or the folder is not a folder.
    bool cannotKeep() const;

    void add(HistoryShot shot, const QString& replacedName);
    QStringList list() const;
    // Waits for the queued jobs.
    void wait();

    // The finished shots in a folder, newest first, without opening it.
    static QStringList shotNames(const QString& folder);
    static std::optional<HistoryShot> read(const QString& folder, const QString& name);
    static std::optional<HistoryEdit> historyEdit(const HistoryShot& shot);
    // Longer names first, equal lengths in descending order: newest first.
    static bool newerName(const QString& a, const QString& b);

private:
    void queue(std::function<void()> job);

    QString folder_;
    int limit_ = defaultLimit;
    std::function<void()> hook_;
    std::function<void(unsigned)> failedHook_;
    // The Win32 error number of the last write, 0 when it kept its shot.
    std::shared_ptr<std::atomic<unsigned>> failure_ = std::make_shared<std::atomic<unsigned>>(0);
    std::thread writer_;
};

} // namespace qx::capture
