#pragma once

// The QML and widget windows of a plug-in process as it shows them, read from
// inside the process, and a check that every text and control of a window fits.
//
// Use:
//   qx::testsupport::WindowProbe probe;
//   auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
//   probe.addTo(options.environment);            // before the process starts
//   ... start the host with {"locale", "en"}, show the window ...
//   auto window = probe.waitSettled("OcrPanel"); // by QML type, title or objectName, once placed
//   ASSERT_TRUE(window);
//   EXPECT_EQ(qx::testsupport::fitProblems(*window), std::vector<std::string>{});
//   QPoint at = window->screenCenter("copyAllWords"); // where to click through XTest
//
// The probe is a small library the process loads through LD_PRELOAD; it only
// reports (item geometry, texts, whether a text is elided) and never acts on a
// window, so clicks and keys stay the test's own, through the X server. The
// titles of the windows are those of the process's language. Link
// quillet_window_probe; the library is built with it.

#include <QtCore/QPoint>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qx::testsupport {

struct ProbeItem {
    QStringList
        types; // the item's own QML type or class first ("FlatButton", …, "QQuickItem"; "QLineEdit", …, "QWidget")
    QString name; // objectName
    QString text; // texts only
    int parent = -1; // index in the window's items; -1 for the content item
    QRectF rect; // in window coordinates
    double opacity = 1; // with its ancestors'
    bool enabled = true;
    bool clip = false;
    bool activeFocus = false; // the keyboard focus is on it or inside it
    bool isText = false;
    bool truncated = false; // an elided or line-limited text
    double contentWidth = 0, contentHeight = 0; // texts and flickables; 0 when the item has none
    int halign = 0, valign = 0; // texts: Qt alignment flags
    QString color, selectionColor, selectedTextColor; // texts: "#AARRGGBB", empty when the item has none
    int current = -1; // the item's "current" (a tab strip's chosen tab); -1 when it has none
    bool flickable = false;
    double contentX = 0, contentY = 0; // flickables

    bool is(const QString& type) const { return types.contains(type); }
};

struct ProbeWindow {
    QString title, name;
    QString type; // the window's QML type ("OcrPanel") or class ("QFileDialog"), the same in every language
    QRect geometry; // on the screen
    std::vector<ProbeItem> items; // visible items, parents before their children

    // The first item with that objectName; nullptr when none is shown.
    const ProbeItem* find(const QString& objectName) const;
    // The first text item showing exactly that text; nullptr when none is shown.
    const ProbeItem* findText(const QString& text) const;
    // An item's centre on the screen.
    QPoint screenCenter(const ProbeItem& item) const;
    // The centre of the named item on the screen; (-1, -1) when it is not shown.
    QPoint screenCenter(const QString& objectName) const;
    // Whether `inner` lies within `outer`'s subtree.
    bool descends(const ProbeItem& inner, const ProbeItem& outer) const;
    // Whether this is the window asked for by QML type, title or objectName.
    bool is(const QString& which) const { return type == which || title == which || name == which; }
};

class WindowProbe {
public:
    WindowProbe();
    ~WindowProbe();
    WindowProbe(const WindowProbe&) = delete;
    WindowProbe& operator=(const WindowProbe&) = delete;

    // Adds LD_PRELOAD and the probe's socket to a process's environment.
    void addTo(std::map<std::string, std::string>& environment) const;
    // The process's shown windows now; empty while it does not answer.
    std::vector<ProbeWindow> windows() const;
    // A shown window by QML type, title or objectName, waiting until it shows
    // and `ready` (when given) holds for it; the test's own Qt events keep
    // running meanwhile.
    std::optional<ProbeWindow> waitWindow(const QString& which,
        std::chrono::milliseconds timeout = std::chrono::seconds(30),
        const std::function<bool(const ProbeWindow&)>& ready = {}) const;
    // As waitWindow, returning once two looks in a row find the window at the
    // same place and size: a window that is still being placed is not used.
    std::optional<ProbeWindow> waitSettled(const QString& which,
        std::chrono::milliseconds timeout = std::chrono::seconds(30),
        const std::function<bool(const ProbeWindow&)>& ready = {}) const;
    // Whether such a window is shown now.
    bool shown(const QString& which) const;

private:
    std::string folder_, socket_;
};

// What does not fit in a shown window, one line each; empty when all fits:
// - every visible text and control (buttons, toggles, key boxes, fields, mouse
//   areas) lies inside the window and inside every clipping ancestor, and a
//   text's drawn lines lie there too;
// - a text on a button, key box or field stays on its face;
// - no text is elided, unless its objectName or its text is in `mayElide`.
// Items in scrolled content are held only to their scrolling view's sides;
// invisible, transparent or empty items are passed over.
std::vector<std::string> fitProblems(const ProbeWindow& window, const std::set<QString>& mayElide = {});

} // namespace qx::testsupport
