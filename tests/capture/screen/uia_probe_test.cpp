// The accessibility probe against a stand-in tree: the walk's choice of the
// nested controls under a point within its three limits, the probe thread's
// newest-request rule and cancelling, and what the controller takes from an
// answer.

#include "capture/screen/uia_probe.h"
#include "capture/screen/uia_questions.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace qx::capture;
using qx::platform::automation::Element;
using qx::platform::automation::Provider;
using qx::platform::automation::Rect;
using std::chrono::steady_clock;

namespace {

// Made on the first call and shared by the tests that need an event loop, since a process may hold
// only one application object. QCoreApplication keeps references to argc and argv, so they are
// static as well.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "uia_probe_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// What a FakeElement reports. An empty `rect` stands for bounds that could not be read, and
// `childrenFail` for a child query that fails, which is not the same as having no children.
struct Node {
    std::optional<Rect> rect;
    std::optional<bool> offscreen = false;
    bool childrenFail = false;
    std::vector<Node> children;
};

// Fills Node by position, so the order of Node's fields must stay as it is.
Node node(int x, int y, int w, int h, std::vector<Node> children = {})
{
    return Node{Rect{x, y, w, h}, false, false, std::move(children)};
}

// A stand-in tree; every children() query moves the fake clock on by `stepMs`.
struct Tree {
    Node root;
    int stepMs = 0;
    // Only children() moves this on, so the walk's time limit does not depend on how fast the
    // machine is.
    steady_clock::time_point now = steady_clock::time_point(std::chrono::seconds(1000));
    // The returned clock reads this Tree through `this`; the tree must stay alive and in place
    // while a walk uses it.
    UiaProbe::Clock clock()
    {
        return [this] { return now; };
    }
};

// Wraps one Node by reference. The elements belong to whoever asked for them, but the nodes stay
// the tree's, so the Tree must outlive each element made from it.
class FakeElement : public Element {
public:
    FakeElement(Tree& tree, const Node& node)
        : tree_(tree)
        , node_(node)
    {
    }
    std::optional<Rect> bounds() override { return node_.rect; }
    std::optional<bool> offscreen() override { return node_.offscreen; }
    std::optional<std::vector<std::unique_ptr<Element>>> children() override
    {
        // The time is charged before the failure check, so a failing query costs as much as one
        // that succeeds.
        tree_.now += std::chrono::milliseconds(tree_.stepMs);
        if (node_.childrenFail)
            return std::nullopt;
        std::vector<std::unique_ptr<Element>> list;
        for (const Node& child : node_.children)
            list.push_back(std::make_unique<FakeElement>(tree_, child));
        return list;
    }

private:
    Tree& tree_;
    const Node& node_;
};

// The deadline is counted from the tree's own time, so a tree with `stepMs` of 0 never reaches it
// and only the other limits can stop the walk.
QList<QRect> walk(Tree& tree, QPoint point)
{
    FakeElement root(tree, tree.root);
    return UiaProbe::collect(root, point, tree.now + std::chrono::milliseconds(UiaProbe::budgetMs), tree.clock());
}

TEST(UiaProbeWalk, TakesTheNestedControlsThatHoldThePoint)
{
    // At (70, 30) this control of 100 x 100 would be smaller than the 200 x 100 one that is
    // expected, so the second check below fails if off-screen elements are not left out.
    Node hidden = node(20, 20, 100, 100);
    hidden.offscreen = true;
    Node unreadable;
    unreadable.rect.reset();
    Tree tree{node(0, 0, 800, 600,
        {node(0, 0, 400, 300, {node(10, 10, 200, 100, {node(20, 20, 50, 30)}), node(300, 0, 50, 50)}), hidden,
            unreadable, node(500, 0, 100, 100)})};
    EXPECT_EQ(walk(tree, {30, 30}), (QList<QRect>{{0, 0, 400, 300}, {10, 10, 200, 100}, {20, 20, 50, 30}}));
    // Right and bottom edges are outside.
    EXPECT_EQ(walk(tree, {70, 30}), (QList<QRect>{{0, 0, 400, 300}, {10, 10, 200, 100}}));
    // Only the root holds this point, and the root is never part of the answer.
    EXPECT_EQ(walk(tree, {700, 500}), QList<QRect>());
}

TEST(UiaProbeWalk, PrefersTheSmallestControlThenTheLongerChain)
{
    // Two overlapping siblings: the smaller one wins wherever it is in the list.
    Tree siblings{node(0, 0, 800, 600, {node(0, 0, 100, 100), node(0, 0, 300, 300)})};
    // The last child is looked at first, so the 300 x 300 control is found and then has to give
    // way to the 100 x 100 one.
    EXPECT_EQ(walk(siblings, {5, 5}), (QList<QRect>{{0, 0, 100, 100}}));
    // Controls under 8 x 8 do not count for the area; the longer chain wins a tie.
    Tree tiny{node(0, 0, 800, 600, {node(0, 0, 100, 100, {node(0, 0, 4, 4)})})};
    EXPECT_EQ(walk(tiny, {1, 1}), (QList<QRect>{{0, 0, 100, 100}, {0, 0, 4, 4}}));
    // A failing child query ends only its own branch.
    Node failing = node(0, 0, 50, 50);
    // Its bounds can still be read, so the control itself stays in the chain; only what lies below
    // it is lost.
    failing.childrenFail = true;
    Tree broken{node(0, 0, 800, 600, {node(0, 0, 200, 200, {failing})})};
    EXPECT_EQ(walk(broken, {1, 1}), (QList<QRect>{{0, 0, 200, 200}, {0, 0, 50, 50}}));
}

TEST(UiaProbeWalk, StopsAtTheElementBudgetTheDepthAndTheDeadline)
{
    // Children are examined from the last: the first one is the 401st of 401.
    const auto flat = [](int count) {
        Node root = node(0, 0, 5000, 5000);
        // The only child that holds (1, 1); the others start at (100, 100) and merely use up the
        // budget before it.
        root.children.push_back(node(0, 0, 10, 10));
        for (int i = 1; i < count; ++i)
            root.children.push_back(node(100, 100, 10, 10));
        return Tree{root};
    };
    Tree within = flat(UiaProbe::elementBudget);
    // The root does not count against the budget: with exactly elementBudget children the last one
    // examined is still reached.
    EXPECT_EQ(walk(within, {1, 1}).size(), 1);
    Tree beyond = flat(UiaProbe::elementBudget + 1);
    EXPECT_TRUE(walk(beyond, {1, 1}).isEmpty());

    // Nests `depth` controls, each one pixel larger than the one inside it: depth 40 runs from
    // 1039 x 1039 down to 1000 x 1000, inside a root of 5000 x 5000. The deeper control is thus
    // the smaller one, and only a limit can keep the walk from going all the way down.
    const auto chain = [](int depth) {
        Node inner = node(0, 0, 1000, 1000);
        for (int i = 1; i < depth; ++i)
            inner = node(0, 0, 1000 + i, 1000 + i, {inner});
        return Tree{node(0, 0, 5000, 5000, {inner})};
    };
    Tree deep = chain(40);
    EXPECT_EQ(walk(deep, {1, 1}).size(), UiaProbe::maxDepth);

    // 10 ms a level: the levels queried by 150 ms are walked, no further.
    Tree slow = chain(40);
    slow.stepMs = 10;
    // The root's query ends at 10 ms and gives the first control; the fifteenth ends at 150 ms and
    // gives the last one that counts.
    EXPECT_EQ(walk(slow, {1, 1}).size(), 15);
}

// A provider whose tree is one window of one button, opened only when the
// test lets it, counting the windows it was asked about.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    // This counter and the flag below are written while the probe's thread works and read by the
    // test, hence atomic.
    std::atomic<int> walks = 0;
    // Set by the provider's destructor. Tests wait for it before their Gate goes out of scope,
    // since the provider holds a reference to the Gate.
    std::atomic<bool> providerGone = false;
    Tree tree{node(0, 0, 400, 300, {node(10, 10, 80, 24)})};

    // The flag changes under the mutex, so a waiter cannot test it, miss the notification and
    // sleep on. The gate never closes again: later waits return at once.
    void let()
    {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        // The predicate covers a let() that came before this wait as well as spurious wake-ups.
        opened.wait(lock, [&] { return open; });
    }
};

class GatedProvider : public Provider {
public:
    explicit GatedProvider(Gate& gate)
        : gate_(gate)
    {
    }
    ~GatedProvider() override { gate_.providerGone = true; }
    // Holds the walk until the gate is open, then counts it, even for a window without an element.
    // Only window 7 has one; any other number gives null.
    std::unique_ptr<Element> windowElement(std::uint64_t window) override
    {
        gate_.wait();
        ++gate_.walks;
        return window == 7 ? std::make_unique<FakeElement>(gate_.tree, gate_.tree.root) : nullptr;
    }

private:
    Gate& gate_;
};

TEST(UiaProbeThread, WalksOnlyTheNewestRequest)
{
    app();
    Gate gate;
    QObject target;
    QList<UiaProbe::Answer> answers;
    // The provider is made on the thread, behind the gate: both asks land before the first walk.
    auto probe = UiaProbe::start(
        &target, [&](const UiaProbe::Answer& a) { answers.append(a); },
        [&gate]() -> std::unique_ptr<Provider> {
            gate.wait();
            return std::make_unique<GatedProvider>(gate);
        });
    ASSERT_TRUE(probe);
    // Window 9 has no element, so if this older request were the one walked, the answer would be
    // not ok and the checks on window and rectangles would fail.
    probe->ask(9, {20, 20});
    probe->ask(7, {20, 20});
    gate.let();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 5000));
    // One more round of events, so that a second answer already waiting would be counted by the
    // next check.
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(gate.walks, 1);
    EXPECT_EQ(answers[0].window, 7u);
    EXPECT_TRUE(answers[0].ok);
    // The window's own 400 x 300 rectangle is the root and is left out; the button covers x 10 to
    // 89 and y 10 to 33 and so holds (20, 20).
    EXPECT_EQ(answers[0].rects, (QList<QRect>{{10, 10, 80, 24}}));

    // A window without an element answers not ok, with nothing.
    probe->ask(9, {20, 20});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 5000));
    EXPECT_FALSE(answers[1].ok);
    EXPECT_TRUE(answers[1].rects.isEmpty());
    // The probe's thread outlives it: the gate it holds must outlive the thread.
    probe.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.providerGone.load(); }, 5000));
}

TEST(UiaProbeThread, WithoutAProviderEveryAnswerIsAMiss)
{
    app();
    QObject target;
    QList<UiaProbe::Answer> answers;
    auto probe = UiaProbe::start(
        &target, [&](const UiaProbe::Answer& a) { answers.append(a); }, [] { return std::unique_ptr<Provider>(); });
    ASSERT_TRUE(probe);
    probe->ask(7, {1, 1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 5000));
    EXPECT_FALSE(answers[0].ok);
    EXPECT_TRUE(answers[0].rects.isEmpty());
    // The miss must also come within the walk's time budget, not after some longer wait for a
    // provider.
    EXPECT_LE(answers[0].elapsedMs, UiaProbe::budgetMs);
}

TEST(UiaProbeThread, ACancelledProbeDeliversNothingAndItsThreadEnds)
{
    app();
    Gate gate;
    QObject target;
    int answered = 0;
    // The provider itself is made without waiting here; the gate stops the thread only in
    // windowElement().
    auto probe = UiaProbe::start(
        &target, [&](const UiaProbe::Answer&) { ++answered; },
        [&gate]() -> std::unique_ptr<Provider> { return std::make_unique<GatedProvider>(gate); });
    ASSERT_TRUE(probe);
    probe->ask(7, {20, 20});
    // Must come before let(): while the gate is shut no walk can finish, so no answer can exist
    // yet when the probe is dropped.
    probe.reset();
    gate.let();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.providerGone.load(); }, 5000));
    // Delivers whatever the ended thread may have posted; without it a stray answer would go
    // unseen and the count would be 0 for the wrong reason.
    QCoreApplication::processEvents();
    EXPECT_EQ(answered, 0);
}

TEST(UiaQuestionsRules, WhichWindowsAreAsked)
{
    struct Case {
        const char* className;
        int children;
        bool asked;
    };
    // Browser classes are refused even without children. An ordinary class is asked only while it
    // has no child windows: qt_widgets passes with 0 and fails with 2. MozillaWindowClass and
    // XamlWindow are asked despite children, and the lower-case spelling shows that the name is
    // matched by case.
    const Case cases[] = {
        {"Chrome_WidgetWin_1", 0, false},
        {"CefBrowserWindow", 0, false},
        {"qt_widgets", 0, true},
        {"qt_widgets", 2, false},
        {"MozillaWindowClass", 3, true},
        {"mozillawindowclass", 3, false},
        {"XamlWindow", 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uiaFriendlyClass(QString::fromLatin1(c.className), c.children), c.asked) << c.className;
}

TEST(UiaQuestionsRules, ClipsAndDropsUnusableRectangles)
{
    const QRect window(100, 100, 400, 300);
    // In order: the window itself is dropped; the second is clipped to (100, 100) 80 x 40; the
    // third is only 7 wide and dropped; the fourth lies outside; the fifth clips to the same 80 x
    // 40 as the second and is dropped as a duplicate; the last is kept as it is.
    const QList<QRect> answer{
        window, {80, 90, 100, 50}, {110, 110, 7, 40}, {600, 600, 20, 20}, {90, 100, 90, 40}, {120, 120, 60, 30}};
    EXPECT_EQ(uiaCandidates(answer, window), (QList<QRect>{{100, 100, 80, 40}, {120, 120, 60, 30}}));
}

TEST(UiaQuestionsRules, SlowOrEmptyWindowsAreNoLongerAsked)
{
    UiaStats stats;
    EXPECT_TRUE(shouldAskUia(stats, 1));
    // Five quick but empty answers are still forgiven. After the answer with rectangles the count
    // starts again, and six empty ones in a row end the asking.
    for (int i = 0; i < 5; ++i)
        noteUiaAnswer(stats, 1, 5, 0);
    EXPECT_TRUE(shouldAskUia(stats, 1));
    noteUiaAnswer(stats, 1, 5, 2); // an answer with rectangles forgives the misses
    for (int i = 0; i < 6; ++i)
        noteUiaAnswer(stats, 1, 5, 0);
    EXPECT_FALSE(shouldAskUia(stats, 1));
    // Exactly 150 ms is still in time; a single answer of 151 ms is enough to stop, even though it
    // brought a rectangle. Window 2 is judged apart from window 1, which is already ruled out.
    noteUiaAnswer(stats, 2, 150, 1);
    EXPECT_TRUE(shouldAskUia(stats, 2));
    noteUiaAnswer(stats, 2, 151, 1);
    EXPECT_FALSE(shouldAskUia(stats, 2));
}

// Globals, because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList logged;
QtMessageHandler previous = nullptr;
// Keeps the lines under test out of the normal output and passes all others on to the handler that
// was there before.
void collectLines(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("Screen capture: AT-SPI")))
        logged << text;
    else
        previous(type, context, text);
}

class UiaQuestionsLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list outlives each test, so lines left from the one before would shift the indexes
        // checked here.
        logged.clear();
        previous = qInstallMessageHandler(collectLines);
    }
    void TearDown() override { qInstallMessageHandler(previous); }
};

TEST_F(UiaQuestionsLog, AnswersAreLoggedAndUsedWithinTheBudget)
{
    UiaQuestions questions;
    const QRect window(0, 0, 400, 300);
    UiaProbe::Answer answer{5, {20, 20}, {window, {10, 10, 80, 24}}, 12, true};
    EXPECT_EQ(questions.take(answer, window), (QList<QRect>{{10, 10, 80, 24}}));
    EXPECT_EQ(logged.value(0), QStringLiteral("Screen capture: AT-SPI gave 1 controls in 12 ms: 10,10 80x24"));

    // Only the window itself: nothing added, a miss, logged without a list.
    answer.rects = {window};
    EXPECT_TRUE(questions.take(answer, window).isEmpty());
    EXPECT_EQ(logged.value(1), QStringLiteral("Screen capture: AT-SPI gave 0 controls in 12 ms"));

    // 151 ms: logged over the budget, not used, and the window is not asked again.
    answer.rects = {{10, 10, 80, 24}};
    answer.elapsedMs = 151;
    EXPECT_TRUE(questions.take(answer, window).isEmpty());
    EXPECT_EQ(logged.value(2),
        QStringLiteral("Screen capture: AT-SPI gave 1 controls in 151 ms (over the budget: this window's child "
                       "windows only): 10,10 80x24"));
    // A class without child windows would normally be asked, so the refusal comes from the one
    // slow answer noted for window 5.
    EXPECT_FALSE(questions.shouldAsk({5, QStringLiteral("qt_widgets"), 0, false}));
}

TEST_F(UiaQuestionsLog, AfterFortyAnswersOnlySlowOnesAreLogged)
{
    UiaQuestions questions;
    const QRect window(0, 0, 400, 300);
    // Each answer comes from another window, and five more are given than are logged.
    for (int i = 0; i < UiaQuestions::loggedAnswers + 5; ++i)
        questions.take({std::uint64_t(100 + i), {1, 1}, {{10, 10, 50, 50}}, 3, true}, window);
    EXPECT_EQ(logged.size(), UiaQuestions::loggedAnswers);
    // At 200 ms this one is over the budget and gets its line although the quota is used up.
    questions.take({1, {1, 1}, {}, 200, true}, window);
    EXPECT_EQ(logged.size(), UiaQuestions::loggedAnswers + 1);
    // Starts the quota anew, so the quick answer after it is logged again.
    questions.clear();
    questions.take({2, {1, 1}, {}, 3, true}, window);
    EXPECT_EQ(logged.size(), UiaQuestions::loggedAnswers + 2);
}

TEST_F(UiaQuestionsLog, ABrowserIsSkippedAndLoggedOncePerCapture)
{
    UiaQuestions questions;
    const UiaQuestions::Window browser{9, QStringLiteral("Chrome_WidgetWin_1"), 0, true};
    EXPECT_FALSE(questions.shouldAsk(browser));
    EXPECT_FALSE(questions.shouldAsk(browser));
    EXPECT_EQ(logged,
        QStringList{QStringLiteral("Screen capture: AT-SPI skipped for a Chromium window (class "
                                   "Chrome_WidgetWin_1): its elements are read from the picture")});
    // Forgets that the skip was logged: the next refusal writes a second line, where the repeated
    // one above wrote none.
    questions.clear();
    EXPECT_FALSE(questions.shouldAsk(browser));
    EXPECT_EQ(logged.size(), 2);
    EXPECT_TRUE(questions.shouldAsk({3, QStringLiteral("qt_widgets"), 0, false}));
    EXPECT_FALSE(questions.shouldAsk({3, QStringLiteral("qt_widgets"), 1, false}));
}

} // namespace
