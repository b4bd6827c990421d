/*
 * Tests two small QML pieces: the icon chosen by a tool's kind number, and the hint that offers to
 * redact what a scan has found. The hint's test plays the scanner itself, then follows the result
 * from the model to the label and back through a tap.
 */
#include "view_fixture.h"

#include <gtest/gtest.h>

using namespace qx::capture;
using namespace qx::capture::annot;
using namespace qx::capture::testing;

namespace {

// The scan is put under the test's control before the capture starts, so that its result comes
// from answerScan().
struct HintView : ::testing::Test, ViewFixture {
    void SetUp() override
    {
        scanByHand();
        capture();
    }
};

} // namespace

TEST(ToolIcon, EachKindHasItsIcon)
{
    ViewFixture f;
    ASSERT_TRUE(f.show(R"(
import QtQuick
import Quillet
Row {
    Repeater {
        model: 12
        AnnotateToolIcon { required property int index; objectName: "icon"; kind: index - 1 }
    }
}
)"));
    // Twelve names for the kinds -1 to 10. The first and the last have no icon and must give an
    // empty name.
    const QStringList names{"", "square", "circle", "arrow-up-right", "line-segment", "pen", "highlighter", "text-t",
        "number-circle-one", "checkerboard", "vignette", ""};
    const QList<QQuickItem*> icons = f.all("icon");
    ASSERT_EQ(icons.size(), names.size());
    for (int i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(i - 1);
        EXPECT_EQ(icons[i]->property("iconName").toString(), names[i]);
        EXPECT_EQ(icons[i]->property("size").toDouble(), 18);
    }
}

TEST_F(HintView, ShowsWhatWasFoundAndRedactsItOnClick)
{
    ASSERT_TRUE(show(R"(
import QtQuick
import Quillet
Item { AnnotateSmartHint { objectName: "hint"; x: 10; y: 10; annot: previewAnnotation } }
)"));
    EXPECT_FALSE(shown("hint"));
    tool(Kind::Redact);
    ASSERT_TRUE(answerScan({lineAt(QRectF(10, 10, 200, 20), QStringLiteral("13812345678")),
        lineAt(QRectF(10, 50, 200, 20), QStringLiteral("alice@example.com"))}));
    ASSERT_EQ(model.smartFound(), 2);
    ASSERT_TRUE(waitUntil([this] { return shown("hint"); }));
    EXPECT_EQ(item("smartHintLabel")->property("text").toString(), QStringLiteral("发现 2 处 · 点此打码"));
    ASSERT_TRUE(tap("hint"));
    // A single tap redacts both finds, one item for each line.
    EXPECT_EQ(model.itemCount(), 2);
    EXPECT_EQ(model.undoLabel(), QStringLiteral("智能打码"));
}
