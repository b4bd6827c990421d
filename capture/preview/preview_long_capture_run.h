#pragma once

#include <QtCore/QDir>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <thread>

class QQuickItem;
class QQuickWindow;

namespace qx::capture {
class LongCapture;
}

// The state and the window sub-checks of the long-capture check: the panel,
// the preview window and the strips around the region, driven with real input.
namespace qx::captureplugin::preview::long_capture {

struct Run {
    QStringList arguments;
    int failures = 0;
    QDir out;
    double s = 1.0;
    bool fillTall = false;
    bool sideways = false;
    int viewport = 360;
    int W = 600;
    int startScroll = 0;
    int lowest = 0;
    int highest = 0;
    QRect region; // physical screen pixels
    QPoint clientOrigin; // the fixture's client point (0, 0), physical screen pixels
    int shadowMargin = 0; // 96-dpi pixels
    bool regularCopy = false;
    QString identity; // of the last regular copy, as the copy callback saw it
    QString keptIdentity; // the controller's own for its last shot
    bool exported = false;
    bool copied = false;
    bool editorOpened = false;
    bool saved = false;
    bool diagnosticsFailing = false; // the last copy of the diagnostics text was not written
    QImage result;
    bool leftOutOnShow = false;
    QImage header, body, footer; // upright
    QQuickWindow* fixture = nullptr;
    QImage previewPlaceShown; // the screen where the preview stood while shown
    std::jthread panelDrag; // the drag of "--drag-panel", while it runs

    bool has(const char* flag) const { return arguments.contains(QLatin1String(flag)); }
    void fail(const QString& text);
    void check(bool ok, const QString& text)
    {
        if (!ok)
            fail(text);
    }
    QImage solidPicture(double height, const QColor& colour) const;
    QImage orientPicture(const QImage& picture) const;
    // The fixture window's client area in physical screen pixels.
    QRect fixtureArea() const;
};

int rounded(double value);
QQuickItem* findBelow(QQuickWindow* window, const QString& name);

// The panel's sub-checks right after it was found: defaults, the left-out
// and square rules, placement, the buttons, the speed, the preview window.
void checkPanel(Run& r, capture::LongCapture& lc, QQuickWindow* panel, QSize* strip);
// "--preview-over": the preview shown over the region must be left out as it shows.
void previewOverRegion(Run& r, capture::LongCapture& lc);
// "--turn": the direction button clicked with real input.
void turnSideways(Run& r, const capture::LongCapture& lc, QQuickWindow* panel);
// "--drag-panel": a drag of the panel by its heading over the region and back,
// by real input on a thread of its own, while the page scrolls.
void startPanelDrag(Run& r, QQuickWindow* panel);
void endPanelDrag(Run& r, QQuickWindow* panel);
// The window shots of a scripted run: panel.png, preview.png, interface.png,
// and with "--preview-over" the drag of the preview by its heading.
void windowShots(Run& r, capture::LongCapture& lc, QQuickWindow* panel, QSize strip);
// After the capture ended: the windows released, and where the hidden preview was.
void checkReleased(Run& r, const capture::LongCapture& lc);
void checkHiddenPreview(Run& r, const capture::LongCapture& lc);

} // namespace qx::captureplugin::preview::long_capture
