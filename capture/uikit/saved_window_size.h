#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QTimer>

class QScreen;
class QWindow;

namespace qx {

// The size and maximized state the user gave a resizable window, kept in an
// ini file under a key ("<key>/Width", "<key>/Height", "<key>/Maximized").
class SavedWindowSize : public QObject {
    Q_OBJECT

public:
    SavedWindowSize(const QString& iniPath, const QString& key, QObject* parent = nullptr);
    ~SavedWindowSize() override;

    void attach(QWindow* window);
    // Sizes and centres the window on a screen (null: the one under the mouse).
    void place(QScreen* screen, bool maximizeOnFirstShow);
    // Back to the default size around the window's centre; forgets the saved size.
    void restoreDefaultSize();

    QSize currentSize() const { return current_; }
    QSize savedSize() const { return saved_; }
    bool maximized() const { return maximized_; }

    // The process-wide remember switch.
    static void setEnabled(bool on);
    static bool enabled();
    // wanted bounded by available less 40 each way, then grown to minimum bounded by available.
    static QSize fit(QSize wanted, QSize minimum, QSize available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void save();
    void forget();
    // A user's resize is one made while a pointer button is held (dragging the
    // frame, a size grip or the window manager's border); it ends once the
    // buttons are up. Other resizes, like the manager fitting the window to a
    // small screen, are not the user's and are not remembered.
    void resized(QSize oldSize);
    void watchLoop();
    void endLoop();
    void stateChanged(Qt::WindowState state);
    QString keyOf(const char* suffix) const;

    const QString iniPath_;
    const QString key_;
    QPointer<QWindow> window_;
    QSize default_;
    QSize saved_;
    QSize current_;
    bool maximized_ = false;
    bool placed_ = false;
    bool maximizeOnFirstShow_ = false;
    bool applying_ = false; // our own geometry changes are no user resize
    bool sizedInLoop_ = false;
    bool releaseSeen_ = false;
    QSize loopStart_;
    QTimer loopWatch_;
};

} // namespace qx
