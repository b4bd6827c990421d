#pragma once

// A live annotation model shown through the module's QML views in a window:
// the model is the context property "previewAnnotation", as the preview run
// gives it.

#include "model_fixture.h"
#include "quick_fixture.h"

#include <QtCore/QList>
#include <QtQuick/QQuickItem>

#include <functional>

namespace qx::capture::testing {

struct ViewFixture : ModelFixture {
    using ModelFixture::click;
    QuickFixture quick;

    ViewFixture();
    // Shows the QML text (imports included); false with the errors printed.
    bool show(const QByteArray& qml, QSize size = QSize(640, 360));

    // Items by object name anywhere under the root, delegates included.
    QList<QQuickItem*> all(const char* name) const;
    QQuickItem* item(const char* name) const;
    // The item exists and it and its ancestors are visible.
    bool shown(const char* name) const;

    QPoint centreOf(const QQuickItem* item) const;
    void clickAt(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    // Clicks the middle of a named item; false when it is not shown.
    bool tap(const char* name);
    // Types the characters one key at a time into the window.
    void type(const QString& text);
    // One-click redaction scans that the test answers: the hooks keep the last request.
    void scanByHand();
    // Answers the last scan request with the lines; false when none came.
    bool answerScan(const QList<RedactLine>& lines);
    std::function<void(RedactScan)> scanDone;
    QRect scanArea; // what the last scan request read, in picture pixels

    // Turns the wheel by angle (multiples of 120 for notches) over a named item.
    bool wheel(const char* name, int angle);
};

// A recognised line over the box (scan pixels).
RedactLine lineAt(const QRectF& box, const QString& text);

// Polls the event loop until the condition holds, at most ten seconds.
bool waitUntil(const std::function<bool()>& condition);

} // namespace qx::capture::testing
