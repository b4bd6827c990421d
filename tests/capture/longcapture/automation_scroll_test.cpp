// The accessibility scroll method against a tree of the test's own.
#include "capture/longcapture/automation_scroll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx::capture::scroll {
namespace {

using platform::ErrorCode;
using platform::automation::Element;
using platform::automation::Provider;
using platform::automation::Rect;
using platform::automation::Scroller;
using platform::automation::ScrollPosition;
namespace error = platform::error;

constexpr std::uint32_t pid = 4242;
// The fake childAt answers for exactly these coordinates, so a search gets below the window's
// element only if it passes the point on unchanged.
const QPoint point(150, 120);

// What a scroll bar shows and what was asked of it.
struct Bar {
    ScrollPosition at{error::success, 30, 20};
    ErrorCode setAnswer = error::success;
    // A failing call is not added to steps, so the count stays put and later calls fail as well.
    // The default -1 never matches, since a size is not negative.
    int failingStep = -1; // the small step that fails, counted from 0
    std::vector<double> setTo;
    std::vector<int> steps;
};

// Writes through a reference to the test's Bar, so the record of what was asked survives the
// scroller. The Bar must outlive it.
class FakeScroller : public Scroller {
public:
    explicit FakeScroller(Bar& bar)
        : bar_(bar)
    {
    }
    // Stays at the scripted place whatever setPercent was told, so a second step in the same test
    // starts from the same percent again.
    ScrollPosition position() override { return bar_.at; }
    ErrorCode setPercent(double percent) override
    {
        // Recorded before the answer is given, so a refused percent still counts in setTo.
        bar_.setTo.push_back(percent);
        return bar_.setAnswer;
    }
    ErrorCode smallStep(int sign) override
    {
        if (int(bar_.steps.size()) == bar_.failingStep)
            return error::genFailure;
        bar_.steps.push_back(sign);
        return error::success;
    }

private:
    Bar& bar_;
};

// A chain of elements from the window down to the one under the point.
struct Tree {
    struct Node {
        // Qualified because the member hides the constant of the same name here.
        std::uint32_t pid = qx::capture::scroll::pid;
        bool verticalBar = false;
        bool horizontalBar = false;
    };
    std::vector<Node> chain; // [0] the window's element, back() the deepest
    std::string toolkit = "Qt";
    Bar bar;
    int childQuestions = 0;
};

// A place in the chain, by index. childAt and parent make a new element for the neighbouring
// index, and all of them refer to the one Tree, which must outlive them.
class FakeElement : public Element {
public:
    FakeElement(Tree& tree, size_t index)
        : tree_(tree)
        , index_(index)
    {
    }
    std::optional<Rect> bounds() override { return std::nullopt; }
    std::optional<bool> offscreen() override { return false; }
    // With no bounds and no child list to go by, childAt and parent are the ways left to move
    // through the tree.
    std::optional<std::vector<std::unique_ptr<Element>>> children() override { return std::nullopt; }
    std::unique_ptr<Element> childAt(int x, int y) override
    {
        // Counted before the check, so a question answered with null counts too, and a count of 0
        // means that childAt was not called at all.
        ++tree_.childQuestions;
        if (QPoint(x, y) != point || index_ + 1 >= tree_.chain.size())
            return nullptr;
        return std::make_unique<FakeElement>(tree_, index_ + 1);
    }
    std::unique_ptr<Element> parent() override
    {
        return index_ == 0 ? nullptr : std::make_unique<FakeElement>(tree_, index_ - 1);
    }
    std::optional<std::uint32_t> processId() override { return tree_.chain[index_].pid; }
    std::string toolkit() override { return tree_.toolkit; }
    std::unique_ptr<Scroller> scroller(bool horizontal) override
    {
        const Tree::Node& node = tree_.chain[index_];
        // Whichever element and axis is asked, the scroller writes to the same Bar. The record
        // cannot tell them apart, so a test does it by where it puts the bars.
        if (horizontal ? node.horizontalBar : node.verticalBar)
            return std::make_unique<FakeScroller>(tree_.bar);
        return nullptr;
    }

private:
    Tree& tree_;
    size_t index_;
};

class FakeProvider : public Provider {
public:
    explicit FakeProvider(Tree& tree)
        : tree_(tree)
    {
    }
    std::unique_ptr<Element> windowElement(std::uint64_t window) override
    {
        return window == 7 && !tree_.chain.empty() ? std::make_unique<FakeElement>(tree_, 0) : nullptr;
    }

private:
    Tree& tree_;
};

// A window whose element under the point lies `depth` elements below the
// window's, with a vertical scroll bar `barAbove` elements above that one.
Tree tree(int depth, int barAbove)
{
    Tree t;
    // tree(3, 1) makes four elements with the bar on chain[2], one above the deepest, chain[3]. A
    // barAbove outside 0..depth leaves the tree without a bar.
    t.chain.resize(size_t(depth) + 1);
    if (barAbove >= 0 && barAbove <= depth)
        t.chain[size_t(depth - barAbove)].verticalBar = true;
    return t;
}

// One capture target: state is kept from step to step, so a test that calls step twice sees what
// the first call left behind.
struct Steps {
    UiaState state;
    int connections = 0;
    AutomationSite site{point, 7, pid};
    bool provider = true;

    StepResult step(Tree& t, double amount, int sign, bool sideways = false)
    {
        const AutomationSource source{[&]() -> std::unique_ptr<Provider> {
                                          // Counts the attempt even when no provider comes back,
                                          // so a repeated try after a failure would show.
                                          ++connections;
                                          return provider ? std::make_unique<FakeProvider>(t) : nullptr;
                                      },
            [&] { return site; }};
        return automationStep(state, source, sideways, amount, sign);
    }
};

TEST(AutomationScroll, FindsTheNearestScrollContainerAroundThePoint)
{
    const struct {
        int depth;
        int barAbove;
        bool sideways;
        int status;
    } cases[] = {
        {3, 0, false, Ok}, // the element under the point scrolls itself
        {3, 2, false, Ok}, {45, 39, false, Ok}, // the 40th element of the walk up
        {45, 40, false, NoScrollPattern}, // the 41st is not asked
        {3, 2, true, NoScrollPattern}, // no horizontal bar for a sideways capture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", bar " << c.barAbove << " above");
        Tree t = tree(c.depth, c.barAbove);
        Steps run;
        EXPECT_EQ(run.step(t, 0.2, +1, c.sideways).status, c.status);
        EXPECT_TRUE(run.state.searched);
    }

    // The point lies on chain[3]. The vertical bar is taken off chain[2] and a horizontal one put
    // on chain[1], so a sideways step has to pass chain[2] and go two up. It then asks for 30 +
    // 0.2 * 20 = 34 percent.
    Tree t = tree(3, 1);
    t.chain[1].horizontalBar = true;
    t.chain[2].verticalBar = false;
    Steps run;
    EXPECT_EQ(run.step(t, 0.2, +1, true).status, Ok);
    EXPECT_EQ(t.bar.setTo, (std::vector<double>{34}));
}

TEST(AutomationScroll, AnswersNoScrollPatternWithoutAUsableTree)
{
    enum Fault { NoProvider, NoWindow, NoProcess, NoElement, Chromium, Gecko, OtherProcess };
    for (Fault fault : {NoProvider, NoWindow, NoProcess, NoElement, Chromium, Gecko, OtherProcess}) {
        SCOPED_TRACE(testing::Message() << "fault " << fault);
        // The tree has a usable bar one above the point, so the fault alone accounts for the
        // answer.
        Tree t = tree(3, 1);
        Steps run;
        switch (fault) {
        case NoProvider:
            run.provider = false;
            break;
        case NoWindow:
            run.site.window = 0;
            break;
        case NoProcess:
            run.site.processId = 0;
            break;
        case NoElement:
            // A window number that is not zero, but one the provider has no element for.
            run.site.window = 8;
            break;
        case Chromium:
        case Gecko:
            t.toolkit = fault == Chromium ? "Chromium" : "Gecko";
            break;
        case OtherProcess:
            // Just the element under the point belongs to another process; the bar's element above
            // it keeps the right one and must still not be used.
            t.chain.back().pid = pid + 1;
            break;
        }
        EXPECT_EQ(run.step(t, 0.2, +1).status, NoScrollPattern);
        if (fault == Chromium || fault == Gecko) {
            EXPECT_EQ(t.childQuestions, 0); // a browser's page is never walked
        }
        // The search runs once for the target's life.
        EXPECT_EQ(run.step(t, 0.2, +1).status, NoScrollPattern);
        EXPECT_EQ(run.connections, 1);
        EXPECT_TRUE(t.bar.setTo.empty() && t.bar.steps.empty());
    }
}

TEST(AutomationScroll, MovesByAFractionOfTheView)
{
    // The target is percent + direction * amount * viewSize, held to 0..100: 98 + 0.35 * 20 = 105
    // becomes 100. Of sign only the direction counts, so -5 moves from 100 to 96, not to 80. In
    // lines, amount * 8 comes to whole steps: 1.6 gives two, 2.8 three and 0.4 one.
    const struct {
        double percent;
        double viewSize;
        double amount;
        int sign;
        int status;
        std::vector<double> setTo;
        std::vector<int> steps;
    } cases[] = {
        {30, 20, 0.2, +1, Ok, {34}, {}}, {30, 20, 0.2, -1, Ok, {26}, {}}, {98, 20, 0.35, +1, Ok, {100}, {}},
        {30, 20, 0.0, +1, Ok, {30.2}, {}}, // at least a hundredth of the view
        {100, 20, 0.2, -5, Ok, {96}, {}}, {99.95, 20, 0.2, +1, AtEnd, {}, {}}, {0.05, 20, 0.2, -1, AtEnd, {}, {}},
        // Without a view size in 0..100, lines: eight to the view.
        {30, -1, 0.2, +1, Ok, {}, {1, 1}}, {30, 100, 0.2, +1, Ok, {}, {1, 1}}, {30, -1, 0.35, -1, Ok, {}, {-1, -1, -1}},
        {-1, -1, 0.05, +1, Ok, {}, {1}}, // no scroll position: never at an end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << " %, view " << c.viewSize << ", amount " << c.amount << " by "
                                        << c.sign);
        Tree t = tree(2, 1);
        t.bar.at = {error::success, c.percent, c.viewSize};
        Steps run;
        const StepResult result = run.step(t, c.amount, c.sign);
        EXPECT_EQ(result.method, UiAutomation);
        EXPECT_EQ(result.status, c.status);
        // The doubles are compared exactly, so arithmetic that rounds differently would fail here.
        EXPECT_EQ(t.bar.setTo, c.setTo);
        EXPECT_EQ(t.bar.steps, c.steps);
    }
}

TEST(AutomationScroll, ARefusedPercentTurnsToLinesForGoodAndFailuresCarryTheirError)
{
    Tree t = tree(2, 1);
    // The first step asks for a percent, is refused and makes up for it within the same call: 0.2
    // * 8 = 1.6, so two lines, and the status is still Ok.
    t.bar.setAnswer = error::notSupported;
    Steps run;
    EXPECT_EQ(run.step(t, 0.2, +1).status, Ok);
    EXPECT_EQ(t.bar.setTo.size(), 1u);
    EXPECT_EQ(t.bar.steps.size(), 2u);
    EXPECT_FALSE(run.state.usePercent);
    // The bar would now take a percent again; the step must go by usePercent in the state instead.
    t.bar.setAnswer = error::success;
    EXPECT_EQ(run.step(t, 0.2, +1).status, Ok);
    EXPECT_EQ(t.bar.setTo.size(), 1u); // not asked again
    EXPECT_EQ(t.bar.steps.size(), 4u);

    // Four lines are recorded so far and 0.35 asks for three more: the first makes five, the next
    // one fails.
    t.bar.failingStep = 5; // the second line of the next step
    StepResult failed = run.step(t, 0.35, +1);
    EXPECT_EQ(failed.status, Failed);
    EXPECT_EQ(failed.error, int(error::genFailure));
    EXPECT_EQ(t.bar.steps.size(), 5u); // nothing after the failure

    // A small step would still fail with genFailure, so the timeout shows that the position is
    // read first, even when scrolling by lines.
    t.bar.at.error = error::timeout;
    failed = run.step(t, 0.2, +1);
    EXPECT_EQ(failed.status, Failed);
    EXPECT_EQ(failed.error, int(error::timeout));
}

} // namespace
} // namespace qx::capture::scroll
