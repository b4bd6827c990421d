#pragma once

#include "qx/platform/errors.h"
#include "qx/platform/screen.h"

// The clothesline's controller: owns the picture store and the strip window,
// hangs pictures (their files written on a worker), decides when the line
// drops from the top edge of a screen and when it slides back up, and turns
// clicks, double clicks and the picture menu into the shell's hooks. GUI thread.

#include "capture/contracts/line_host_callbacks.h"
#include "capture/pins/line_host_timing.h"
#include "capture/pins/line_window.h"
#include "capture/stores/line_store.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qx::captureplugin {

class LineHost : public QObject {
    Q_OBJECT
public:
    using Callbacks = LineHostCallbacks;
    enum class KeyMode { None = 0, Ctrl = 1, Shift = 2 };
    enum class DoubleClick { Edit = 0, Pin = 1, Ocr = 2 };
    enum class ShowReason { Edge = 0, Hung = 1, Request = 2 };

    static constexpr int takeDownFadeMs = 160;
    static constexpr int heapTrimDelayMs = 1000; // after the window is hidden
    static constexpr int hungStayMs = 2000;
    static constexpr int requestStayMs = 6000;

    LineHost(const QString& folder, Callbacks callbacks, QObject* parent = nullptr);
    ~LineHost() override;

    // `done`, when set, learns whether the picture hangs on the line.
    void hang(const QImage& picture, const QByteArray& project, bool show, std::function<void(bool hung)> done = {});
    bool hide();
    void retract();
    void toggleAtCursor();
    void copy(std::uint64_t id);
    void edit(std::uint64_t id);
    void pinToScreen(std::uint64_t id);
    void readText(std::uint64_t id, const QRect& area);
    void menu(std::uint64_t id);
    void takeDown(std::uint64_t id);
    void configure(bool on, bool edge, bool peek, int count);
    void setKey(KeyMode mode);
    void setDoubleClick(DoubleClick action) { doubleClick_ = action; }
    bool isBusy() const { return busy_ || menuOpen_; }
    bool isOn() const { return on_; }
    bool isLineShown() const { return shown_; }
    int pollInterval() const;
    const capture::line::Store& store() const { return store_; }
    // How often the pointer was looked at, and how long that took in all (ns).
    std::uint64_t looks() const { return looks_; }
    std::int64_t lookTimeNs() const { return lookTimeNs_; }
    LineWindow& window() { return *window_; }
    // Called after every repaint of the strip; empty unless its owner sets it.
    std::function<void()> onPainted;

    // The pin's top-left for a picture of `size` shown from a line on `monitor` at scale s.
    static QPoint pinPoint(QSize size, const QRect& monitor, double s);
    // The entries of the picture menu for a picture that is kept or not.
    static std::vector<shell::MenuItem> menuEntries(bool kept);

private:
    void hangDone(
        const capture::line::Item& item, platform::ErrorCode written, bool show, const std::function<void(bool)>& done);
    void withPicture(std::uint64_t id, std::function<void(const QImage&, const QByteArray&)> then);
    void doubleClicked(std::uint64_t id);
    void save(std::uint64_t id, bool pdf);
    void chosen(int choice, std::uint64_t id, const QRect& area);
    void ensureLoaded();
    void refresh(std::uint64_t newId);
    void poll();
    void pollOnce();
    void updatePoll();
    void showOn(const QRect& monitor, double s, ShowReason reason);
    bool setMonitorAt(QPoint point);
    QRect areaUnderCursor() const;
    void touch();
    // The monitors as the screens' last change left them: reading them anew
    // costs a display connection and many round trips, too much for a tick.
    const std::vector<platform::screen::Monitor>& knownMonitors();

    capture::line::Store store_;
    Callbacks callbacks_;
    std::unique_ptr<LineWindow> window_;
    bool loaded_ = false;
    bool on_ = false, edge_ = false, peek_ = false;
    KeyMode key_ = KeyMode::None;
    DoubleClick doubleClick_ = DoubleClick::Edit;
    bool shown_ = false;
    bool requested_ = false;
    bool visited_ = false;
    std::int64_t deadline_ = 0;
    QRect monitor_;
    double s_ = 1;
    QPoint entryPoint_;
    QRect corridor_;
    bool corridorPending_ = false;
    capture::line::DwellTrigger dwell_;
    capture::line::LeaveTimer leave_;
    bool busy_ = false;
    bool menuOpen_ = false;
    QTimer pollTimer_;
    std::uint64_t looks_ = 0;
    std::int64_t lookTimeNs_ = 0;
    std::vector<platform::screen::Monitor> knownMonitors_;
    bool monitorsStale_ = true;
    bool hangsFailing_ = false; // since the last hang that was written
};

} // namespace qx::captureplugin
