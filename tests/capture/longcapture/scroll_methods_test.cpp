#include "capture/longcapture/scroll_methods.h"

#include <gtest/gtest.h>

namespace qx::capture::scroll {
namespace {

std::vector<Method> kinds(const MethodList& list)
{
    std::vector<Method> out;
    for (const auto& e : list.entries())
        out.push_back(e.kind);
    return out;
}

TEST(ScrollNames, MethodsAndStatuses)
{
    EXPECT_EQ(methodName(PostWheel), "post wheel");
    EXPECT_EQ(methodName(SendWheel), "send wheel");
    EXPECT_EQ(methodName(UiAutomation), "ui automation");
    EXPECT_EQ(methodName(Manual), "manual");
    const std::pair<int, const char*> statuses[] = {{Ok, "ok"}, {AccessDenied, "access denied"},
        {NoWindow, "no window"}, {MouseOutside, "mouse outside"}, {KeysHeld, "keys held"},
        {NoScrollPattern, "no scroll pattern"}, {Failed, "failed"}, {AtEnd, "at end"}, {8, "code 8"}, {-1, "code -1"}};
    for (auto [status, name] : statuses)
        EXPECT_EQ(statusName(status), name);
}

TEST(MethodList, OrderAndManualOnly)
{
    MethodList list;
    list.init(false, false);
    EXPECT_EQ(kinds(list), (std::vector<Method>{PostWheel, SendWheel, UiAutomation}));
    EXPECT_EQ(list.current(), PostWheel);
    list.init(false, true);
    EXPECT_EQ(kinds(list), (std::vector<Method>{SendWheel, PostWheel, UiAutomation}));
    EXPECT_EQ(list.current(), SendWheel);
    list.init(true, false);
    EXPECT_EQ(list.current(), Manual);
    EXPECT_EQ(list.state(), MethodList::ManualOnly);
    list.react(Failed); // nothing while disabled
    EXPECT_EQ(list.currentIndex(), 0);
}

TEST(MethodList, IgnoredPostedWheelIsDroppedAtItsSecondStillStep)
{
    MethodList list;
    list.init(false, false);
    list.record(0, 1.0); // post wheel moved nothing: send wheel takes over at its first still step
    EXPECT_EQ(list.current(), SendWheel);
    list.record(0, 1.0);
    EXPECT_EQ(list.current(), UiAutomation);
    list.record(0, 1.0);
    EXPECT_EQ(list.current(), PostWheel);
    list.record(0, 1.0); // post wheel's second still step: dropped
    EXPECT_FALSE(list.entries()[0].enabled);
    EXPECT_EQ(list.current(), SendWheel);

    list.record(120, 1.0);
    EXPECT_TRUE(list.entries()[1].worked);
    EXPECT_DOUBLE_EQ(list.entries()[1].unitPixels, 120.0);
    EXPECT_EQ(list.entries()[2].failures, 0); // a movement clears every entry's count
    list.record(80, 0.5); // running mean of 120 and 160
    EXPECT_DOUBLE_EQ(list.entries()[1].unitPixels, 140.0);

    list.record(0, 1.0); // send wheel stays in the rotation: it worked
    EXPECT_TRUE(list.entries()[1].enabled);
    EXPECT_EQ(list.current(), UiAutomation);
    list.record(0, 1.0);
    EXPECT_EQ(list.current(), SendWheel);
    list.record(0, 1.0);
    EXPECT_FALSE(list.exhausted());
    EXPECT_EQ(list.current(), UiAutomation);
    list.record(0, 1.0); // ui automation dropped; the one that worked failed twice in a row: the page's end
    EXPECT_FALSE(list.entries()[2].enabled);
    EXPECT_TRUE(list.exhausted());
    EXPECT_EQ(list.current(), Manual);
    list.record(30, 1.0);
    EXPECT_TRUE(list.exhausted()); // never turns back until init
}

TEST(MethodList, NothingWorksWhenEveryMethodFailsTwice)
{
    MethodList list;
    list.init(false, false);
    for (int i = 0; i < 6; ++i)
        list.react(NoWindow);
    EXPECT_EQ(list.state(), MethodList::NothingWorks);
    EXPECT_EQ(list.current(), Manual);
    EXPECT_FALSE(list.exhausted());
}

TEST(MethodList, Reactions)
{
    MethodList list;
    list.init(false, false);
    list.react(Ok);
    list.react(KeysHeld);
    EXPECT_EQ(list.current(), PostWheel);
    EXPECT_EQ(list.entries()[0].failures, 0);

    list.react(AccessDenied);
    EXPECT_EQ(list.current(), Manual);
    EXPECT_EQ(list.state(), MethodList::ManualOnly);

    list.init(false, true);
    list.react(MouseOutside); // send wheel first: post wheel takes over, send wheel suspended
    EXPECT_TRUE(list.sendSuspended());
    EXPECT_EQ(list.current(), PostWheel);
    list.react(NoScrollPattern);
    EXPECT_FALSE(list.entries()[1].enabled);
    EXPECT_EQ(list.current(), UiAutomation);
    list.react(NoScrollPattern);
    EXPECT_EQ(list.current(), SendWheel);
    list.react(MouseOutside); // send wheel is the only one left
    EXPECT_EQ(list.state(), MethodList::MouseOutsideOnly);
    list.record(50, 1.0); // it moved the page again
    EXPECT_EQ(list.state(), MethodList::Normal);
    EXPECT_FALSE(list.sendSuspended());

    list.init(false, false);
    list.react(AtEnd); // never worked: counts as two failures
    EXPECT_EQ(list.entries()[0].failures, 2);
    EXPECT_EQ(list.current(), SendWheel);
    list.record(40, 1.0);
    list.react(AtEnd); // worked: the end of the page
    EXPECT_TRUE(list.exhausted());
}

} // namespace
} // namespace qx::capture::scroll
