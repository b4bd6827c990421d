/*
 * Checks which item ids the annotation model reports while something is being drawn or typed. Four
 * queries are compared together after each step of a gesture, so an id that turns up under the
 * wrong query fails as well. The tests drive the model directly through the fixture, without a
 * window.
 */
#include "model_fixture.h"

#include "capture/annotation/hit_testing.h"

using namespace qx::capture;
using namespace qx::capture::annot;
using namespace qx::capture::testing;

namespace {

struct CanvasQueries : ::testing::Test, ModelFixture {
    void SetUp() override { capture(); }

    // An empty optional means that the query has to name no item.
    void expectIds(std::optional<std::uint32_t> drawn, std::optional<std::uint32_t> brush,
        std::optional<std::uint32_t> text, std::optional<std::uint32_t> number, const char* when)
    {
        EXPECT_EQ(model.drawnItemId(), drawn) << when;
        EXPECT_EQ(model.brushPreviewId(), brush) << when;
        EXPECT_EQ(model.editedTextId(), text) << when;
        EXPECT_EQ(model.editedNumberId(), number) << when;
    }
};

} // namespace

TEST_F(CanvasQueries, NameTheDrawnItemOnlyOnceItIsApplied)
{
    expectIds({}, {}, {}, {}, "idle");
    tool(Kind::Pen);
    press(QPoint(20, 20));
    expectIds({}, {}, {}, {}, "pressed, nothing drawn yet");
    model.pointerDrag(QPoint(60, 20), 0);
    const std::uint32_t pen = last().id;
    expectIds(pen, {}, {}, {}, "drawing a pen");
    model.released(QPoint(60, 20));
    expectIds({}, {}, {}, {}, "released");

    tool(Kind::Redact);
    model.setPanel({{QStringLiteral("shape"), QStringLiteral("brush")}});
    press(QPoint(100, 100));
    model.pointerDrag(QPoint(150, 100), 0);
    // The brushed redaction is expected at the front of the list, ahead of the pen stroke drawn
    // earlier.
    const std::uint32_t brush = model.document().items.first().id;
    expectIds(brush, brush, {}, {}, "brushing a redaction");
    model.released(QPoint(150, 100));
}

TEST_F(CanvasQueries, NameTheTextOrTheBadgeBeingTyped)
{
    tool(Kind::Text);
    click(QPoint(50, 50));
    expectIds({}, {}, {}, {}, "a new text has no item yet");
    model.commitText(QStringLiteral("words"));
    const Item text = last();
    model.editText(text, floorPoint(text.points.first()));
    expectIds({}, {}, text.id, {}, "retyping a text");
    model.commitText(QStringLiteral("other words"));

    tool(Kind::Number);
    click(QPoint(200, 200));
    // Unlike a new text, a badge is an item as soon as it is clicked, so its id is known before
    // its note is typed.
    const Item badge = last();
    ASSERT_EQ(badge.kind, Kind::Number);
    model.editNote(badge, QPoint(-1, -1));
    expectIds({}, {}, {}, badge.id, "typing a badge's note");
}
