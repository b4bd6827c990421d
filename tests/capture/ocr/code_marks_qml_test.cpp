// The overlay's QR code buttons, on a stand-in session.
#include "tests/capture/uikit/quick_fixture.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// The three marks are three cases on a 480 x 320 area: one with room to its right, one ending
// exactly at the right edge (420 + 60 = 480), and one starting at x 900, beyond the area. The
// session's readCode assigns a new array from concat, so root.read keeps the order of the calls.
constexpr char marksView[] = R"(
import QtQuick
import Quillet

Item {
    id: root
    property alias marks: marks
    property var read: []
    QtObject {
        id: session
        property var codeMarks: [
            {"x": 100, "y": 60, "width": 60, "height": 60, "text": "https://example.com/a", "link": true},
            {"x": 420, "y": 200, "width": 60, "height": 60, "text": "  plain\n text  ", "link": false},
            {"x": 900, "y": 60, "width": 60, "height": 60, "text": "elsewhere", "link": false}
        ]
        function readCode(index) { root.read = root.read.concat([index]) }
    }
    QtObject {
        id: screen
        property real scaleX: 1
        property real scaleY: 1
    }
    CaptureCodeMarks {
        id: marks
        session: session
        screenModel: screen
        area: Qt.rect(0, 0, 480, 320)
        shown: true
    }
}
)";

// A button starts 6 pixels right of its code and level with its top: 100 + 60 + 6 = 166. The
// second would start at 486, past the edge, so it is held back to 448.
TEST(CaptureCodeMarks, ButtonsStandBesideTheirCodesInsideTheScreen)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(marksView, QSize(480, 320))) << fixture.errors().toStdString();
    ASSERT_TRUE(fixture.waitForFrame());
    QList<QQuickItem*> buttons;
    // A std::function, since a lambda held in auto could not call itself by name. It gathers
    // hidden items too, so the button of the third code is counted below.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == u"captureCodeMark")
            buttons.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(fixture.root());
    ASSERT_EQ(buttons.size(), 3);
    // Outside the top-right corner of the first code.
    EXPECT_EQ(buttons[0]->position(), QPointF(166, 60));
    EXPECT_EQ(buttons[0]->property("tip").toString(), "二维码里的链接：https://example.com/a");
    // At the screen's right edge: inside it, 4 pixels from the edge.
    EXPECT_EQ(buttons[1]->position(), QPointF(480 - 28 - 4, 200));
    // Runs of white space, line breaks included, become one space in the tip, and the ends are
    // trimmed.
    EXPECT_EQ(buttons[1]->property("tip").toString(), "二维码：plain text");
    EXPECT_FALSE(buttons[2]->isVisible()) << "a code on another monitor";
    fixture.saveReview(QStringLiteral("code-marks"));

    // The session is told the mark's place in codeMarks, here 1, not its text.
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, centreOf(buttons[1]));
    EXPECT_EQ(fixture.root()->property("read").toList(), QVariantList({1}));

    // With shown false the buttons leave the item tree. Hiding them would not be enough to pass,
    // because collect finds invisible items as well.
    fixture.root()->property("marks").value<QObject*>()->setProperty("shown", false);
    buttons.clear();
    collect(fixture.root());
    EXPECT_TRUE(buttons.isEmpty());
}

} // namespace
