/*
 * Paints small pages with QPainter, runs findSeparators on each and checks which vertical (down)
 * and horizontal (across) edges come back. Positions are compared with about a pixel of tolerance,
 * since a boundary lies between two pixel rows or columns. The pages mix edges that must be found
 * with strokes or shading that must not be.
 */
#include "capture/ocr/page_separators.h"

#include "ocr_fixture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

TEST(PageSeparators, FaintColourEdgesAndRulesPartAPageButLettersDoNot)
{
    test::ensureApplication();
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(QColor(243, 243, 243));
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, 150, 400), QColor(235, 235, 238)); // a navigation, 8 grey levels darker
    painter.fillRect(QRect(170, 200, 400, 1), QColor(200, 200, 200)); // a rule
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(180, 40, 400, 40), Qt::AlignLeft, "一二三 TTT 丁 The quick brown fox");
    painter.end();

    const Separators found = findSeparators(picture, 24);
    // ASSERT rather than EXPECT, because the lines below index the first element, which an empty
    // list doesn't have.
    ASSERT_EQ(found.down.size(), 1);
    EXPECT_NEAR(found.down[0].position, 150, 1);
    EXPECT_LE(found.down[0].from, 1);
    EXPECT_GE(found.down[0].to, 399);
    ASSERT_EQ(found.across.size(), 1); // the rule's two edges make one, the letters none
    EXPECT_NEAR(found.across[0].position, 200, 1);
    EXPECT_EQ(found.width, 600);

    // The tolerance doubles with the scale: 149 to 151 becomes 298 to 302.
    const Separators twice = found.scaled(2);
    EXPECT_NEAR(twice.down[0].position, 300, 2);
    EXPECT_EQ(twice.height, 800);
}

TEST(PageSeparators, FillsOfAnotherHueAndWindowSidesPastTheirTitleBarsAreEdges)
{
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(QColor(200, 200, 200));
    QPainter painter(&picture);
    // Red differs from the page by 30, yet weighted brightness is about 203 against 200, so a
    // comparison of grey alone would nearly miss this edge.
    painter.fillRect(QRect(0, 0, 150, 400), QColor(230, 190, 196)); // as bright as the page, redder
    painter.fillRect(QRect(250, 100, 300, 20), QColor(60, 60, 60)); // a title bar shorter than an edge
    painter.fillRect(QRect(250, 120, 300, 230), QColor(245, 245, 245));
    painter.fillRect(QRect(170, 380, 410, 1), QColor(150, 150, 150)); // a rule
    painter.end();

    const Separators found = findSeparators(picture, 24);
    const auto at = [](const std::vector<Separator>& edges, double position) {
        const auto e = std::find_if(
            edges.begin(), edges.end(), [&](const Separator& s) { return std::abs(s.position - position) <= 1; });
        return e == edges.end() ? std::optional<Separator>() : std::optional<Separator>(*e);
    };
    const std::optional<Separator> navigation = at(found.down, 150);
    ASSERT_TRUE(navigation);
    EXPECT_LE(navigation->from, 1);
    EXPECT_GE(navigation->to, 399);
    EXPECT_TRUE(navigation->fill);
    for (const double side : {250, 550}) {
        const std::optional<Separator> window = at(found.down, side);
        ASSERT_TRUE(window) << side;
        // The window's side flips contrast at y = 120: the title bar is darker than the page, the
        // body lighter. The body alone would start at 120, so a start by 101 needs both stretches
        // joined.
        EXPECT_LE(window->from, 101) << side;
        EXPECT_GE(window->to, 349) << side;
    }
    const std::optional<Separator> rule = at(found.across, 380);
    ASSERT_TRUE(rule);
    // The page has the same colour above and below the rule, unlike the two sides of the
    // navigation's edge.
    EXPECT_FALSE(rule->fill);
}

TEST(PageSeparators, ASoftShadowIsNoEdgeBesideTheBorderItFallsFrom)
{
    QImage picture(500, 300, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 7));
    // The layers overlap, so a pixel d outside the panel gets 13 - d of them: one at distance 12,
    // twelve at distance 1. Each darkens by at most about 7 levels, from 255 down to roughly 183
    // beside the border.
    for (int grown = 12; grown >= 1; --grown)
        painter.drawRect(QRect(100, 80, 300, 140).adjusted(-grown, -grown, grown, grown));
    painter.fillRect(QRect(100, 80, 300, 140), QColor(250, 250, 250));
    painter.end();

    const Separators found = findSeparators(picture, 24);
    // The shadow's outer rim, near 88 and 412, may count as an edge; its inner steps and the
    // panel's inside may not.
    for (const Separator& e : found.down)
        EXPECT_TRUE(
            std::abs(e.position - 100) <= 1 || std::abs(e.position - 400) <= 1 || e.position < 90 || e.position > 410)
            << e.position;
    // The loop above also passes on an empty list, so the right border must be found explicitly.
    EXPECT_TRUE(std::any_of(
        found.down.begin(), found.down.end(), [](const Separator& e) { return std::abs(e.position - 400) <= 1; }));
}

} // namespace
} // namespace qx::capture::ocr
