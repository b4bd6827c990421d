// A hidden window's scene under the software renderer: the nodes of items
// deleted while it is hidden go when it is swept, and it draws what is left,
// and what comes, when it shows again.
#include "capture/uikit/hidden_scene.h"

#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGSimpleRectNode>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Nodes built and not yet deleted, shared by all boxes; each test sets it to 0 before making its
// window.
int liveNodes = 0;

class CountedNode : public QSGSimpleRectNode {
public:
    CountedNode(const QRectF& rect, const QColor& color)
        : QSGSimpleRectNode(rect, color)
    {
        ++liveNodes;
    }
    ~CountedNode() override { --liveNodes; }
};

// A filled box whose scene-graph node counts itself.
class CountedBox : public QQuickItem {
public:
    CountedBox(QQuickItem* parent, const QRectF& place, QColor color)
        : QQuickItem(parent)
        , color_(color)
    {
        // Without this flag the scene graph does not call `updatePaintNode`, and no node would be
        // counted.
        setFlag(ItemHasContents);
        setPosition(place.topLeft());
        setSize(place.size());
    }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override
    {
        // An existing node is handed back unchanged, so repaints leave the count alone and each
        // drawn box stands for one node.
        return old ? old : new CountedNode(boundingRect(), color_);
    }

private:
    QColor color_;
};

// Exposure alone does not mean a frame was drawn; a counted node proves that an item has reached
// the scene graph.
bool shownAndDrawn(QQuickWindow& window)
{
    window.show();
    return QTest::qWaitForWindowExposed(&window) && QTest::qWaitFor([&] { return liveNodes > 0; }, 5000);
}

QColor pixel(QQuickWindow& window, QPoint at)
{
    const QImage image = window.grabWindow();
    // The grabbed image is in device pixels: at a ratio of 2, (40, 40) in the window is read at
    // (80, 80).
    return image.pixelColor(at * image.devicePixelRatio());
}

} // namespace

TEST(HiddenScene, ItemsDeletedWhileHiddenLoseTheirNodesAndTheWindowDrawsAgain)
{
    liveNodes = 0;
    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(240, 80);
    std::vector<std::unique_ptr<CountedBox>> boxes;
    // The boxes span x 10 to 70, 90 to 150 and 170 to 230, so the pixels probed at 40, 120 and 200
    // are in their middles.
    for (int i = 0; i < 3; ++i)
        boxes.push_back(std::make_unique<CountedBox>(window.contentItem(), QRectF(10 + 80 * i, 10, 60, 60), Qt::blue));
    ASSERT_TRUE(shownAndDrawn(window));
    ASSERT_TRUE(QTest::qWaitFor([] { return liveNodes == 3; }, 5000));

    window.hide();
    boxes.erase(boxes.begin(), boxes.begin() + 2);
    // Pending events are handled first, so that the count of 3 is not just work still waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(liveNodes, 3) << "a hidden window keeps the nodes of deleted items until it is swept";
    EXPECT_TRUE(qx::uikit::sweepHiddenScene(&window));
    EXPECT_EQ(liveNodes, 1) << "the deleted items' nodes went";
    EXPECT_FALSE(window.isVisible()) << "the sweep does not show the window";

    // Takes the first deleted box's place in another colour, so a stale blue node there could not
    // pass for it.
    auto added = std::make_unique<CountedBox>(window.contentItem(), QRectF(10, 10, 60, 60), Qt::red);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(QTest::qWaitFor([] { return liveNodes == 2; }, 5000));
    EXPECT_EQ(pixel(window, {40, 40}), QColor(Qt::red)) << "an item added while hidden is drawn";
    EXPECT_EQ(pixel(window, {200, 40}), QColor(Qt::blue)) << "the item kept is drawn";
    EXPECT_EQ(pixel(window, {120, 40}), QColor(Qt::white)) << "a deleted item is not drawn";
}

TEST(HiddenScene, AShownWindowIsNotDrawnOffScreen)
{
    liveNodes = 0;
    QQuickWindow window;
    window.resize(100, 80);
    CountedBox box(window.contentItem(), QRectF(10, 10, 60, 60), Qt::blue);
    ASSERT_TRUE(shownAndDrawn(window));
    // The sweep is refused both for a visible window and for no window at all.
    EXPECT_FALSE(qx::uikit::sweepHiddenScene(&window));
    EXPECT_FALSE(qx::uikit::sweepHiddenScene(nullptr));
}
